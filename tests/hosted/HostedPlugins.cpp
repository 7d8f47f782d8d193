/*
 * Runs a hosted plug-in offline: audio goes in as whole vectors, is cut into blocks for
 * processBlock, and comes back as vectors of the same length. play builds an impulse signal and
 * hands it to playInput, which prepares the plug-in, streams the blocks and releases it. The chunk
 * functions convert between the host's XML-wrapped state and the component's own bytes.
 */
#include "HostedPlugins.h"

namespace hosted
{
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;

    return nullptr;
}

void setChoice (juce::AudioProcessorParameter& p, int index, int count)
{
    p.beginChangeGesture();
    // Parameters take normalised values, so the index is scaled by the last index: 3 of 7 choices
    // gives 3 / 6 = 0.5. The count must be at least 2, or this divides by zero.
    p.setValueNotifyingHost ((float) index / (float) (count - 1));
    p.endChangeGesture();
}

Stereo playInput (juce::AudioPluginInstance& plugin, const Stereo& input, double bpm,
                  const std::function<void (int)>& beforeBlock)
{
    TempoHead head (bpm);
    // The plug-in holds a pointer to this local object, so it is cleared again before returning.
    plugin.setPlayHead (bpm > 0.0 ? &head : nullptr);
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    const auto length = (int) input[0].size();
    Stereo out { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        // The last block may be shorter: 1000 samples run as 512 and then 488.
        const auto n = std::min (blockSize, length - start);
        if (beforeBlock)
            beforeBlock (start);

        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        for (int ch = 0; ch < 2; ++ch)
            view.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);

        plugin.processBlock (view, midi);

        for (int ch = 0; ch < 2; ++ch)
            std::copy (view.getReadPointer (ch), view.getReadPointer (ch) + n, out[(size_t) ch].begin() + start);
    }

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return out;
}

juce::MemoryBlock componentChunk (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState, chunk;
    plugin.getStateInformation (hostState);

    // State that is not XML, or has no IComponent child, leaves the chunk empty.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());

    return chunk;
}

void setComponentChunk (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk)
{
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (wrapper, blob);
    plugin.setStateInformation (blob.getData(), (int) blob.getSize());
}

std::array<std::vector<float>, 2> play (juce::AudioPluginInstance& plugin, int length, int impulseAt,
                                        const std::function<void()>& settings)
{
    // Whole blocks, as the host runs them.
    const auto blocks = (length + blockSize - 1) / blockSize;
    // Rounding up makes the output longer than asked: 36000 samples become 71 blocks, or 36352.
    Stereo input { std::vector<float> ((size_t) (blocks * blockSize)), std::vector<float> ((size_t) (blocks * blockSize)) };
    if (impulseAt >= 0 && impulseAt < (int) input[0].size())
        input[0][(size_t) impulseAt] = input[1][(size_t) impulseAt] = 1.0f;

    return playInput (plugin, input, 0.0, [&settings] (int first) { if (first == 0 && settings) settings(); });
}
} // namespace hosted
