#pragma once

#include "PluginLoader.h"

#include <array>
#include <functional>
#include <vector>

/** The built bundles loaded through the framework's own plug-in hosting, and played as a host plays them. */
namespace hosted
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The bundle of the VST3 this build made. */
inline juce::File vst3Bundle() { return juce::File (CORVANE_VST3_BUNDLE); }

/** The VST3 this build made. Null when it does not load. */
inline std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    return loadVst3 (vst3Bundle(), sampleRate, blockSize);
}

#if JUCE_PLUGINHOST_LV2
/** The LV2 plug-in this build made. Null when it does not load. */
inline std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    return loadLv2 (juce::File (CORVANE_LV2_FOLDER), sampleRate, blockSize);
}
#endif

/** A plug-in format this build makes, as the tests that run on each of them take it. */
struct Format
{
    const char* name;
    std::unique_ptr<juce::AudioPluginInstance> (*load)();
};

inline void PrintTo (const Format& format, std::ostream* os) { *os << format.name; }

/** The formats this build makes that the framework's host here can load: the VST3, and the LV2
    where the framework hosts LV2 (not on Windows). */
inline std::vector<Format> hostedFormats()
{
    return {
        { "VST3", [] { return loadVst3(); } },
       #if JUCE_PLUGINHOST_LV2
        { "LV2", [] { return loadLv2(); } },
       #endif
    };
}

/** A transport that is playing at a tempo the test may change between blocks. */
struct TempoHead final : juce::AudioPlayHead
{
    explicit TempoHead (double bpmToUse = 120.0) : bpm (bpmToUse) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        return info;
    }

    double bpm;
};

using Stereo = std::array<std::vector<float>, 2>;

/** Plays `input` through the plug-in as a host does: prepares it with the play head at `bpm` (no
    play head when `bpm` is 0), then runs blocks of `blockSize` samples, calling `beforeBlock` with each block's first sample
    (the host's automation and the user's clicks reach a running plug-in between blocks). */
Stereo playInput (juce::AudioPluginInstance& plugin, const Stereo& input, double bpm,
                  const std::function<void (int firstSample)>& beforeBlock = {});

/** The state chunk of the plug-in's component (what a VST3 host saves in its project), as the
    framework's VST3 host holds it; and the way back. */
juce::MemoryBlock componentChunk (juce::AudioPluginInstance& plugin);
void setComponentChunk (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk);

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name);

/** Sets a choice parameter to an index as one gesture, the way a host's list does. */
void setChoice (juce::AudioProcessorParameter& p, int index, int count);

/** Plays the plug-in as a host does: prepares it, applies `settings` (the host's automation or
    the user's clicks, which reach a running plug-in), then runs `length` samples of silence with
    a unit impulse on both inputs at `impulseAt` (none when negative). Returns both outputs. */
std::array<std::vector<float>, 2> play (juce::AudioPluginInstance& plugin, int length, int impulseAt = -1,
                                        const std::function<void()>& settings = {});
} // namespace hosted
