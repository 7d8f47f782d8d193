#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <vector>

/** Loading the built bundles through the framework's own plug-in hosting, as a host would. */
namespace hosted
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The built VST3, or another bundle (an installed one). Null when it does not load. */
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::String& bundle = CORVANE_VST3_BUNDLE);

/** The plug-in from the LV2 bundles in a folder (the build's by default). Null when it does not load. */
std::unique_ptr<juce::AudioPluginInstance> loadLv2 (const juce::String& folder = CORVANE_LV2_FOLDER);

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name);

/** Sets a choice parameter to an index as one gesture, the way a host's list does. */
void setChoice (juce::AudioProcessorParameter& p, int index, int count);

/** Plays the plug-in as a host does: prepares it, applies `settings` (the host's automation or
    the user's clicks, which reach a running plug-in), then runs `length` samples of silence with
    a unit impulse on both inputs at `impulseAt` (none when negative). Returns both outputs. */
std::array<std::vector<float>, 2> play (juce::AudioPluginInstance& plugin, int length, int impulseAt = -1,
                                        const std::function<void()>& settings = {});
} // namespace hosted
