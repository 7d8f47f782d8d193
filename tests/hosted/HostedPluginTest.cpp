#include "PluginLoader.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    return hosted::loadVst3 (juce::File (CORVANE_VST3_BUNDLE), sampleRate, blockSize);
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    return hosted::loadLv2 (juce::File (CORVANE_LV2_FOLDER), sampleRate, blockSize);
}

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

/** Plays an impulse at `impulseAt` into the plug-in and returns the left output. */
std::vector<float> impulseResponse (juce::AudioPluginInstance& plugin, int impulseAt, int length)
{
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        buffer.clear();
        if (impulseAt >= start && impulseAt < start + blockSize)
            buffer.setSample (0, impulseAt - start, 1.0f), buffer.setSample (1, impulseAt - start, 1.0f);

        plugin.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    plugin.releaseResources();
    return left;
}

/** LV2 exchanges parameter values with the plug-in through its atom ports, during a run. */
void deliverParameterChanges (juce::AudioPluginInstance& plugin)
{
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    plugin.releaseResources();
}

using Loader = std::unique_ptr<juce::AudioPluginInstance> (*)();

struct Format
{
    const char* name;
    Loader load;
};

class HostedPlugin : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (HostedPlugin, LoadsWithItsIdentity)
{
    auto plugin = GetParam().load();
    ASSERT_NE (plugin, nullptr);

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Corvane");
    EXPECT_EQ (description.manufacturerName, "Mirrowen Audio");
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    if (juce::String (GetParam().name) == "VST3") // the LV2 host does not ask for a tail
        EXPECT_EQ (plugin->getTailLengthSeconds(), 12.0);
    EXPECT_NE (parameterNamed (*plugin, "Gear"), nullptr);
    EXPECT_NE (parameterNamed (*plugin, "Blend"), nullptr);
    EXPECT_NE (parameterNamed (*plugin, "Insert or send"), nullptr);
}

TEST_P (HostedPlugin, GearOneEchoesAnImpulseAfter110Milliseconds)
{
    auto plugin = GetParam().load();
    ASSERT_NE (plugin, nullptr);

    auto* gear = parameterNamed (*plugin, "Gear");
    ASSERT_NE (gear, nullptr);

    // N first: untouched.
    const auto dry = impulseResponse (*plugin, 4800, 16384);
    EXPECT_EQ (dry[4800], 1.0f);
    EXPECT_EQ (std::count_if (dry.begin(), dry.end(), [] (float x) { return x != 0.0f; }), 1);

    setChoice (*gear, 1, 7);
    const auto wet = impulseResponse (*plugin, 4800, 16384);
    const auto echoStart = 4800 + 5280;

    float before = 0.0f, around = 0.0f;
    for (int i = 4810; i < echoStart - 8; ++i)
        before = std::max (before, std::abs (wet[(size_t) i]));
    for (int i = echoStart - 8; i < echoStart + 200; ++i)
        around = std::max (around, std::abs (wet[(size_t) i]));

    EXPECT_LT (before, 1e-6f) << "nothing between the voice and its echo";
    EXPECT_GT (around, 0.01f) << "the slap arrives 5280 samples later";
}

TEST_P (HostedPlugin, StateRoundTripsThroughTheHost)
{
    auto source = GetParam().load();
    ASSERT_NE (source, nullptr);
    setChoice (*parameterNamed (*source, "Gear"), 4, 7);
    setChoice (*parameterNamed (*source, "Insert or send"), 1, 2);
    auto* blend = parameterNamed (*source, "Blend");
    blend->setValueNotifyingHost (0.3f);
    deliverParameterChanges (*source);

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto restored = GetParam().load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    deliverParameterChanges (*restored); // LV2 reports the restored values from its next run

    EXPECT_EQ (parameterNamed (*restored, "Gear")->getCurrentValueAsText(), "4");
    EXPECT_EQ (parameterNamed (*restored, "Insert or send")->getCurrentValueAsText(), "Send");
    EXPECT_NEAR (parameterNamed (*restored, "Blend")->getValue(), 0.3f, 0.002f);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin,
                          ::testing::Values (Format { "VST3", &loadVst3 }, Format { "LV2", &loadLv2 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (HostedVst3, DamagedStateChunksNeverCrashTheHost)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    setChoice (*parameterNamed (*plugin, "Gear"), 3, 7);

    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    ASSERT_NE (xml, nullptr);

    juce::MemoryBlock chunk;
    ASSERT_TRUE (chunk.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()));
    ASSERT_GT (chunk.getSize(), 40u);

    auto setChunk = [&plugin] (const juce::MemoryBlock& damaged)
    {
        juce::XmlElement wrapper ("VST3PluginState");
        wrapper.createNewChildElement ("IComponent")->addTextElement (damaged.toBase64Encoding());
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (wrapper, blob);
        plugin->setStateInformation (blob.getData(), (int) blob.getSize());
    };

    // Every byte of the trailer's length field (it sits just before the 15-byte marker at the end).
    const auto lengthField = chunk.getSize() - 15 - 8;
    for (size_t b = 0; b < 8; ++b)
    {
        for (const uint8_t value : { 0x01, 0x7f, 0x80, 0xff })
        {
            juce::MemoryBlock damaged (chunk);
            static_cast<uint8_t*> (damaged.getData())[lengthField + b] = value;
            setChunk (damaged);
        }
    }

    juce::Random random (20261215);

    for (int round = 0; round < 4000; ++round)
    {
        juce::MemoryBlock damaged (chunk);
        auto* bytes = static_cast<uint8_t*> (damaged.getData());
        const auto size = (int) damaged.getSize();

        // Mostly the trailer (its length field sits 8 + 15 bytes from the end), sometimes anywhere.
        const auto hits = 1 + random.nextInt (4);
        for (int h = 0; h < hits; ++h)
        {
            const auto at = random.nextInt (4) == 0 ? random.nextInt (size) : size - 1 - random.nextInt (40);
            bytes[at] = (uint8_t) random.nextInt (256);
        }
        if (random.nextInt (8) == 0)
            damaged.setSize ((size_t) random.nextInt (size), false);

        setChunk (damaged);
    }

    // Still alive and still answering.
    juce::MemoryBlock after;
    plugin->getStateInformation (after);
    EXPECT_GT (after.getSize(), 0u);
}

namespace
{
/** The statements of one subject in a Turtle file, up to its closing " ." line. */
juce::String turtleBlock (const juce::String& ttl, const juce::String& subject)
{
    const auto start = ttl.indexOf (subject + "\n");
    if (start < 0)
        return {};

    const auto end = ttl.indexOf (start, " .\n");
    return ttl.substring (start, end < 0 ? ttl.length() : end);
}

/** (label, value) of every scale point in a block, in order. */
std::vector<std::pair<juce::String, juce::String>> scalePoints (const juce::String& block)
{
    std::vector<std::pair<juce::String, juce::String>> points;
    for (auto at = block.indexOf ("rdfs:label \""); at >= 0; at = block.indexOf (at + 1, "rdfs:label \""))
    {
        const auto label = block.substring (at + 12).upToFirstOccurrenceOf ("\"", false, false);
        const auto valueAt = block.indexOf (at, "rdf:value ");
        if (valueAt < 0)
            continue;
        points.emplace_back (label, block.substring (valueAt + 10).upToFirstOccurrenceOf (" ", false, false).trim());
    }
    return points;
}
} // namespace

TEST (BuiltLv2Bundle, DescribesThePluginUnderItsOwnUriWithScalePointsInParameterUnits)
{
    const juce::File bundle (juce::String (CORVANE_LV2_FOLDER) + "/Corvane.lv2");
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    const auto dsp = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (manifest.contains ("<https://mirrowen.audio/plugins/corvane>\n\ta lv2:Plugin"));

    struct Case
    {
        const char* subject;
        std::vector<std::pair<juce::String, juce::String>> expected;
    };

    const Case cases[] = {
        { "plug:gear", { { "Gear", "" }, { "N", "0" }, { "1", "1" }, { "2", "2" }, { "3", "3" }, { "4", "4" }, { "5", "5" }, { "R", "6" } } },
        { "plug:mode", { { "Insert or send", "" }, { "Insert", "0" }, { "Send", "1" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.subject);
        const auto block = turtleBlock (dsp, c.subject);
        ASSERT_TRUE (block.contains ("lv2:minimum 0 ;")) << block;

        // The first label is the parameter's own name (it has no value of its own).
        auto points = scalePoints (block.fromFirstOccurrenceOf ("lv2:scalePoint", false, false));
        auto expected = c.expected;
        expected.erase (expected.begin());
        EXPECT_EQ (points, expected) << block;
    }
}
