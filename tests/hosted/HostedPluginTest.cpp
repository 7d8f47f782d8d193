#include <gtest/gtest.h>

#include "CaseNames.h"
#include "HostedPlugins.h"

namespace
{
using namespace hosted;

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
        EXPECT_EQ (plugin->getTailLengthSeconds(), 90.0); // the slowest echoes: gear 5 at 40 BPM, blend 100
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
    const auto dry = play (*plugin, 16384, 4800)[0];
    EXPECT_EQ (dry[4800], 1.0f);
    EXPECT_EQ (std::count_if (dry.begin(), dry.end(), [] (float x) { return x != 0.0f; }), 1);

    const auto wet = play (*plugin, 16384, 4800, [gear] { setChoice (*gear, 1, 7); })[0];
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
    play (*source, blockSize, -1, [&source]
    {
        setChoice (*parameterNamed (*source, "Gear"), 4, 7);
        setChoice (*parameterNamed (*source, "Insert or send"), 1, 2);
        parameterNamed (*source, "Blend")->setValueNotifyingHost (0.3f);
    });

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto restored = GetParam().load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    play (*restored, blockSize);

    EXPECT_EQ (parameterNamed (*restored, "Gear")->getCurrentValueAsText(), "4");
    EXPECT_EQ (parameterNamed (*restored, "Insert or send")->getCurrentValueAsText(), "Send");
    EXPECT_NEAR (parameterNamed (*restored, "Blend")->getValue(), 0.3f, 0.002f);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::ValuesIn (hostedFormats()),
                          casenames::by ([] (const Format& format) { return format.name; }));

TEST (HostedVst3, DamagedStateChunksNeverCrashTheHost)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    setChoice (*parameterNamed (*plugin, "Gear"), 3, 7);

    const auto chunk = componentChunk (*plugin);
    ASSERT_GT (chunk.getSize(), 40u);

    auto setChunk = [&plugin] (const juce::MemoryBlock& damaged) { setComponentChunk (*plugin, damaged); };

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
