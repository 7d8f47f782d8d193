// Fuzz targets for the state the plug-in's own code reads: setStateInformation (where the VST3 and
// LV2 wrappers hand every state), the text checks in front of the XML parser and the base64
// decoder, and the Standalone's settings file as the Standalone reads it.
//
//   corvane_state_fuzz [--target processor|xml-text|base64|settings] [--runs N] [--seed S]
//   corvane_state_fuzz --corpus DIR      (the seeds, for the libFuzzer build)

#include "CorvaneProcessor.h"
#include "FuzzRun.h"
#include "StateHooks.h"
#include "StateText.h"

namespace
{
using fuzz::Blob;

juce::MemoryBlock stateOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    if (auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

Blob toBlob (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const char*> (block.getData());
    return { data, data + block.getSize() };
}

std::vector<Blob> hostileStates()
{
    std::vector<Blob> blobs;
    for (auto& c : hostile::packedStates())
        blobs.push_back (std::move (c.data));
    return blobs;
}

/** The processor's three values, as the host sees them. */
struct Values
{
    float gear, blend, mode;
    bool operator== (const Values& o) const { return gear == o.gear && blend == o.blend && mode == o.mode; }
};

class ProcessorTarget
{
public:
    ProcessorTarget()
    {
        set (3.0f, 61.0f, 1.0f);
        processor.getStateInformation (gearThree);
    }

    std::vector<Blob> seeds() const
    {
        auto blobs = hostileStates();
        blobs.push_back (toBlob (gearThree));
        blobs.push_back (toBlob (stateOf ("<STATE singerLevelDb=\"-12\"><PARAM id=\"gear\" value=\"5\"/><PARAM id=\"blend\" value=\"30\"/></STATE>")));
        return blobs;
    }

    /** An unreadable state changes nothing; any state leaves values in range that save and load
        back to themselves. */
    bool take (const void* data, size_t size)
    {
        set (2.0f, 40.0f, 0.0f);
        const auto before = values();

        processor.setStateInformation (data, (int) size);
        const auto after = values();

        if (corvane::readPackedXml (data, (int) size) == nullptr && ! (after == before))
            return false;

        for (const auto* id : { "gear", "blend", "mode" })
        {
            const auto range = processor.parameters.getParameterRange (id);
            const auto value = valueOf (id);
            if (! std::isfinite (value) || value < range.start || value > range.end)
                return false;
        }

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        set (0.0f, 0.0f, 0.0f);
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        return values() == after;
    }

    CorvaneProcessor processor;

private:
    juce::MemoryBlock gearThree;

    float valueOf (const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    Values values() { return { valueOf ("gear"), valueOf ("blend"), valueOf ("mode") }; }

    void set (float gear, float blend, float mode)
    {
        const std::pair<const char*, float> settings[] = { { "gear", gear }, { "blend", blend }, { "mode", mode } };
        for (const auto& [id, value] : settings)
        {
            auto* p = processor.parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }
    }
};

std::vector<Blob> hostileTexts()
{
    return { fuzz::toBlob (hostile::deepNesting (2000)), fuzz::toBlob (hostile::deepEntityNesting (2000)),
             fuzz::toBlob (hostile::endsInLeadByte (0xf0)), fuzz::toBlob (hostile::selfReferringEntity()),
             fuzz::toBlob (hostile::doublingEntities()),
             fuzz::toBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"a\" val=\"&lt;x&gt;&#10;\"/>\n"
                           "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\"/>\n  </VALUE>\n</PROPERTIES>\n") };
}

/** Whatever text the check lets through, the parser takes it (and a sanitizer sees how). */
bool takeXmlText (const Blob& input)
{
    if (! corvane::isParsableXml (input.data(), input.size(), corvane::XmlText::allowed))
        return true;

    if (auto xml = juce::parseXML (juce::String::fromUTF8 (input.data(), (int) input.size())))
        juce::ValueTree::fromXml (*xml);

    return true;
}

/** A base64 string is decoded only to the size it announces, and only when its characters hold it. */
bool takeBase64 (ProcessorTarget& processor, const Blob& input)
{
    const auto text = juce::String::fromUTF8 (input.data(), (int) input.size());
    juce::MemoryBlock decoded ("kept", 4);

    if (! corvane::readBase64 (text, decoded))
        return decoded == juce::MemoryBlock ("kept", 4);

    const auto announced = text.upToFirstOccurrenceOf (".", false, false).getLargeIntValue();
    if ((juce::int64) decoded.getSize() != announced || decoded.getSize() > (size_t) text.length())
        return false;

    return processor.take (decoded.getData(), decoded.getSize());
}

/** The Standalone's start: the settings file is set aside unless it is readable; the values the
    parser cannot take are dropped; the plug-in's state is decoded and loaded; saving the settings
    parses every value again. */
bool takeSettingsFile (ProcessorTarget& processor, const juce::File& file, const Blob& input)
{
    if (! file.replaceWithData (input.data(), input.size()))
        return false;

    if (! corvane::isReadableXmlFile (file))
        return true;

    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile settings (file, options);

    const auto keys = settings.getAllProperties().getAllKeys();
    for (const auto& key : keys)
        if (! isReadableSettingsValue (settings.getValue (key)))
            settings.removeValue (key);

    settings.getXmlValue ("audioSetup");

    juce::MemoryBlock state;
    if (corvane::readBase64 (settings.getValue ("filterState"), state) && ! processor.take (state.getData(), state.getSize()))
        return false;

    return settings.save();
}

std::vector<Blob> settingsSeeds (ProcessorTarget& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    processor.processor.getStateInformation (state);

    {
        file.deleteFile();
        juce::PropertiesFile::Options options;
        juce::PropertiesFile settings (file, options);
        settings.setValue ("audioSetup", juce::parseXML ("<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\"/>").get());
        settings.setValue ("filterState", state.toBase64Encoding());
        settings.setValue ("shouldMuteInput", true);
        settings.save();
    }

    juce::MemoryBlock written;
    file.loadFileAsData (written);

    auto seeds = hostileTexts();
    seeds.push_back (toBlob (written));
    seeds.push_back (fuzz::toBlob ("<PROPERTIES><VALUE name=\"filterState\" val=\"-1.AAAA\"/></PROPERTIES>"));
    seeds.push_back (fuzz::toBlob ("<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + hostile::repeated ("&lt;a&gt;", 3000) + "\"/></PROPERTIES>"));
    return seeds;
}
} // namespace

namespace
{
/** Every target of the plug-in's own readers, with what they share: one processor, one file. */
struct StateTargets
{
    StateTargets()
    {
        targets = {
            { "processor", [this] { return processor.seeds(); },
              [this] (const Blob& input) { return processor.take (input.data(), input.size()); } },
            { "xml-text", [this]
              {
                  auto seeds = hostileTexts();
                  for (auto& blob : processor.seeds())
                      if (blob.size() > 8)
                          seeds.emplace_back (blob.begin() + 8, blob.end());
                  return seeds;
              },
              takeXmlText },
            { "base64", [this]
              {
                  std::vector<Blob> seeds;
                  for (const auto& blob : processor.seeds())
                      seeds.push_back (fuzz::toBlob (juce::MemoryBlock (blob.data(), blob.size()).toBase64Encoding().toStdString()));
                  seeds.push_back (fuzz::toBlob ("-1.AAAA"));
                  return seeds;
              },
              [this] (const Blob& input) { return takeBase64 (processor, input); } },
            { "settings", [this] { return settingsSeeds (processor, settingsFile); },
              [this] (const Blob& input) { return takeSettingsFile (processor, settingsFile, input); } },
        };
    }

    ~StateTargets() { settingsFile.deleteFile(); }

    ProcessorTarget processor;
    const juce::TemporaryFile temporary { ".settings" };
    const juce::File settingsFile = temporary.getFile();
    std::vector<fuzz::Target> targets;
};
} // namespace

#if CORVANE_LIBFUZZER
// libFuzzer's entry: the first byte picks the target, the rest is its input. A wrong answer aborts,
// as a sanitizer's report does.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Made once and never destroyed: libFuzzer ends the process with exit(), after the framework's
    // own statics are gone.
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    static auto* all = new StateTargets();
    juce::ignoreUnused (framework);

    if (size > 0 && ! all->targets[data[0] % all->targets.size()].run (Blob (data + 1, data + size)))
        std::abort();

    return 0;
}
#else
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    StateTargets all;

    // --corpus DIR writes every target's seeds there, as libFuzzer's build takes them.
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (juce::String (argv[i]) != "--corpus")
            continue;

        const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]));
        folder.createDirectory();
        for (size_t t = 0; t < all.targets.size(); ++t)
        {
            int n = 0;
            for (const auto& seed : all.targets[t].seeds())
            {
                juce::MemoryOutputStream out;
                out.writeByte ((char) t);
                out.write (seed.data(), seed.size());
                folder.getChildFile (juce::String (all.targets[t].name) + "-" + juce::String (n++)).replaceWithData (out.getData(), out.getDataSize());
            }
        }
        return 0;
    }

    return fuzz::runTargets (all.targets, argc, argv);
}
#endif
