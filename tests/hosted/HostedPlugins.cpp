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
    p.setValueNotifyingHost ((float) index / (float) (count - 1));
    p.endChangeGesture();
}
std::array<std::vector<float>, 2> play (juce::AudioPluginInstance& plugin, int length, int impulseAt,
                                        const std::function<void()>& settings)
{
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    if (settings)
        settings();

    std::array<std::vector<float>, 2> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        buffer.clear();
        if (impulseAt >= start && impulseAt < start + blockSize)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, impulseAt - start, 1.0f);

        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            out[(size_t) ch].insert (out[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
    }

    plugin.releaseResources();
    return out;
}
} // namespace hosted
