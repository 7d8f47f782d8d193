#include "PluginLoader.h"

#include <map>

namespace hosted
{
namespace
{
   #if JUCE_PLUGINHOST_LV2
    /** One LV2 host per folder, alive for the whole run: a host keeps the first bundle it finds
        under a URI, so bundles of the same plug-in in different folders are kept apart. */
    juce::LV2PluginFormat& lv2FormatFor (const juce::File& folder)
    {
        static std::map<juce::String, std::unique_ptr<juce::LV2PluginFormat>> formats;
        auto& format = formats[folder.getFullPathName()];
        if (format == nullptr)
            format = std::make_unique<juce::LV2PluginFormat>();
        return *format;
    }
   #endif

    std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format,
                                                            const juce::OwnedArray<juce::PluginDescription>& types,
                                                            double sampleRate, int blockSize)
    {
        if (types.isEmpty())
            return {};

        juce::String error;
        return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    }
} // namespace

juce::File vst3Binary (const juce::File& bundle)
{
   #if JUCE_WINDOWS
    return bundle.getChildFile ("Contents/x86_64-win/Corvane.vst3");
   #else
    return bundle.getChildFile ("Contents/" CORVANE_ARCH "-linux/Corvane.so");
   #endif
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundleOrFolder, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;

    // The framework's Windows host opens the binary inside a bundle, not the bundle folder itself
    // (and its folder scan finds that binary).
    const auto typesIn = [&] (const juce::String& bundleOrBinary)
    {
       #if JUCE_WINDOWS
        const juce::File file (bundleOrBinary);
        format.findAllTypesForFile (types, (file.isDirectory() ? vst3Binary (file) : file).getFullPathName());
       #else
        format.findAllTypesForFile (types, bundleOrBinary);
       #endif
    };

    if (bundleOrFolder.hasFileExtension (".vst3"))
        typesIn (bundleOrFolder.getFullPathName());
    else
        for (const auto& bundle : format.searchPathsForPlugins (juce::FileSearchPath (bundleOrFolder.getFullPathName()), true, false))
            if (juce::File (bundle).getFileName() == "Corvane.vst3")
                typesIn (bundle);

    return instantiate (format, types, sampleRate, blockSize);
}

#if JUCE_PLUGINHOST_LV2
std::unique_ptr<juce::AudioPluginInstance> loadLv2 (const juce::File& folder, double sampleRate, int blockSize)
{
    auto& format = lv2FormatFor (folder);
    juce::OwnedArray<juce::PluginDescription> types;

    for (const auto& uri : format.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), true, false))
        if (uri == "https://mirrowen.audio/plugins/corvane")
            format.findAllTypesForFile (types, uri);

    return instantiate (format, types, sampleRate, blockSize);
}
#endif
} // namespace hosted
