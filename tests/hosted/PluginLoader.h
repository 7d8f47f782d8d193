#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace hosted
{
/** The plug-in binary inside a VST3 bundle, for this system. */
juce::File vst3Binary (const juce::File& bundle);

/** Loads Corvane's VST3 as a host does: from a .vst3 bundle, or by scanning a folder of them. */
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundleOrFolder,
                                                     double sampleRate = 48000.0, int blockSize = 512);

#if JUCE_PLUGINHOST_LV2
/** Loads Corvane's LV2 by its URI after scanning a folder of LV2 bundles. The framework's LV2
    host also scans ~/.lv2, /usr/lib/lv2 and /usr/local/lib/lv2, once per process. */
std::unique_ptr<juce::AudioPluginInstance> loadLv2 (const juce::File& folder,
                                                    double sampleRate = 48000.0, int blockSize = 512);
#endif
} // namespace hosted
