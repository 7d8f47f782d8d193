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

/** The VST3 this build made. Null when it does not load. */
inline std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    return loadVst3 (juce::File (CORVANE_VST3_BUNDLE), sampleRate, blockSize);
}

/** The LV2 plug-in this build made. Null when it does not load. */
inline std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    return loadLv2 (juce::File (CORVANE_LV2_FOLDER), sampleRate, blockSize);
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name);

/** Sets a choice parameter to an index as one gesture, the way a host's list does. */
void setChoice (juce::AudioProcessorParameter& p, int index, int count);

/** Plays the plug-in as a host does: prepares it, applies `settings` (the host's automation or
    the user's clicks, which reach a running plug-in), then runs `length` samples of silence with
    a unit impulse on both inputs at `impulseAt` (none when negative). Returns both outputs. */
std::array<std::vector<float>, 2> play (juce::AudioPluginInstance& plugin, int length, int impulseAt = -1,
                                        const std::function<void()>& settings = {});
} // namespace hosted
