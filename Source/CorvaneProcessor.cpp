#include "CorvaneProcessor.h"

#include "Parameters.h"
#include "face/CorvaneEditor.h"

#include <cmath>

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

namespace
{
#if JUCE_USE_SSE_INTRINSICS
/** Denormals flushed to zero for a scope, as juce::ScopedNoDenormals does, but the control
    register is written only when the host has not flushed them already (most hosts do, for the
    whole audio thread): two writes of it cost as much as the rest of a short block's bookkeeping. */
class FlushDenormals
{
public:
    FlushDenormals() noexcept
    {
        if ((saved & flushBits) != flushBits)
        {
            _mm_setcsr (saved | flushBits);
            changed = true;
        }
    }

    ~FlushDenormals()
    {
        if (changed)
            _mm_setcsr (saved);
    }

private:
    static constexpr unsigned int flushBits = 0x8040; // flush to zero, denormals are zero
    const unsigned int saved = _mm_getcsr();
    bool changed = false;

    JUCE_DECLARE_NON_COPYABLE (FlushDenormals)
};
#else
using FlushDenormals = juce::ScopedNoDenormals;
#endif
} // namespace

CorvaneProcessor::CorvaneProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "STATE", createParameterLayout())
{
    gearValue = parameters.getRawParameterValue (corvane::ids::gear);
    blendValue = parameters.getRawParameterValue (corvane::ids::blend);
    modeValue = parameters.getRawParameterValue (corvane::ids::mode);
}

CorvaneProcessor::~CorvaneProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout CorvaneProcessor::createParameterLayout()
{
    return corvane::createParameterLayout();
}

bool CorvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto& in = layouts.getMainInputChannelSet();
    return in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
}

int CorvaneProcessor::mainInputChannels() const noexcept
{
    return juce::jmin (2, getMainBusNumInputChannels());
}

void CorvaneProcessor::refreshEngineSettings() noexcept
{
    const auto blend = blendValue->load (std::memory_order_relaxed);
    engine.setBlend (std::isfinite (blend) ? juce::jlimit (0.0f, 100.0f, blend) : 50.0f);
    engine.setSendMode (modeValue->load (std::memory_order_relaxed) > 0.5f);
}

void CorvaneProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto gear = corvane::engineGearFor (gearValue->load());
    engine.setGear (juce::jmax (gear, 0));
    refreshEngineSettings();

    const auto chunk = juce::jmax (maximumExpectedSamplesPerBlock, 64);
    engine.prepare (sampleRate, chunk);

    for (auto& scratch : dryScratch)
        scratch.assign ((size_t) chunk, 0.0f);

    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    bypassStep = (float) (1.0 / juce::jmax (rate * 0.025, 1.0));
    bypassMix = gear < 0 ? 1.0f : 0.0f;
    needsReset = gear < 0;

    setLatencySamples (0);
}

void CorvaneProcessor::passThrough (juce::AudioBuffer<float>& buffer)
{
    const auto n = buffer.getNumSamples();
    const auto inCh = mainInputChannels();

    if (buffer.getNumChannels() < 2 || inCh < 1)
    {
        buffer.clear();
        return;
    }

    if (inCh == 1 && n > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);
}

void CorvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const FlushDenormals flushDenormals;

    const auto n = buffer.getNumSamples();
    const auto inCh = mainInputChannels();

    if (buffer.getNumChannels() < 2 || inCh < 1)
    {
        buffer.clear();
        return;
    }

    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    const auto gear = corvane::engineGearFor (gearValue->load (std::memory_order_relaxed));
    const auto target = gear < 0 ? 1.0f : 0.0f;

    if (bypassMix >= 1.0f && target >= 1.0f)
    {
        passThrough (buffer);
        needsReset = true;
        return;
    }

    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                if (*bpm > 0.0 && std::isfinite (*bpm))
                    engine.setTempo (*bpm);

    if (gear >= 0)
        engine.setGear (gear);

    refreshEngineSettings();

    if (needsReset)
    {
        engine.reset();
        needsReset = false;
    }

    if (bypassMix <= 0.0f && target <= 0.0f)
        engine.process (buffer.getWritePointer (0), buffer.getWritePointer (1), inCh, n);
    else
        processCrossfade (buffer, inCh, target);
}

void CorvaneProcessor::processCrossfade (juce::AudioBuffer<float>& buffer, int numInputChannels, float target)
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto total = buffer.getNumSamples();
    const auto piece = (int) dryScratch[0].size();

    if (piece < 1)
        return;

    for (int start = 0; start < total; start += piece)
    {
        const auto k = juce::jmin (piece, total - start);
        auto* l = left + start;
        auto* r = right + start;
        auto* dryL = dryScratch[0].data();
        auto* dryR = dryScratch[1].data();

        std::copy (l, l + k, dryL);
        std::copy (numInputChannels < 2 ? l : r, (numInputChannels < 2 ? l : r) + k, dryR);

        engine.process (l, r, numInputChannels, k);

        for (int i = 0; i < k; ++i)
        {
            if (bypassMix < target)
                bypassMix = juce::jmin (target, bypassMix + bypassStep);
            else if (bypassMix > target)
                bypassMix = juce::jmax (target, bypassMix - bypassStep);

            // Once the fade has ended the rest is what the settled state gives: in N the input
            // itself (a copy keeps signed zeros and denormals, which the mix would flush or turn
            // into +0), engaged the engine's output as it stands.
            if (bypassMix >= 1.0f)
            {
                l[i] = dryL[i];
                r[i] = dryR[i];
            }
            else if (bypassMix > 0.0f)
            {
                l[i] = bypassMix * dryL[i] + (1.0f - bypassMix) * l[i];
                r[i] = bypassMix * dryR[i] + (1.0f - bypassMix) * r[i];
            }
        }
    }
}

void CorvaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const FlushDenormals flushDenormals;
    passThrough (buffer);
    needsReset = true;
}

juce::AudioProcessorEditor* CorvaneProcessor::createEditor()
{
    return new CorvaneEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CorvaneProcessor();
}
