#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, CORVANE_VST3_BUNDLE);

    if (types.isEmpty())
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

juce::LV2PluginFormat& lv2Format()
{
    static juce::LV2PluginFormat format;
    return format;
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    auto& format = lv2Format();
    juce::OwnedArray<juce::PluginDescription> types;

    for (const auto& uri : format.searchPathsForPlugins (juce::FileSearchPath (CORVANE_LV2_FOLDER), true, false))
        if (uri == "https://mirrowen.audio/plugins/corvane")
            format.findAllTypesForFile (types, uri);

    if (types.isEmpty())
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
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

/** LV2 delivers parameter changes through the plug-in's control port in its next run. */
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

        juce::XmlElement wrapper ("VST3PluginState");
        wrapper.createNewChildElement ("IComponent")->addTextElement (damaged.toBase64Encoding());
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (wrapper, blob);
        plugin->setStateInformation (blob.getData(), (int) blob.getSize());
    }

    // Still alive and still answering.
    juce::MemoryBlock after;
    plugin->getStateInformation (after);
    EXPECT_GT (after.getSize(), 0u);
}
