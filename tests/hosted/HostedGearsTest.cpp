// The gears as a host hears them through the built plug-in: where the first echoes land at the
// host's tempo, what N and a cold heater leave of the input, and the fade into and out of N.

#include <gtest/gtest.h>

#include "CaseNames.h"
#include "HostedPlugins.h"

#include <cmath>

namespace
{
using namespace hosted;

class HostedGears : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioProcessorParameter* gear = nullptr;
    juce::AudioProcessorParameter* blend = nullptr;
    juce::AudioProcessorParameter* mode = nullptr;

    void SetUp() override
    {
        plugin = GetParam().load();
        ASSERT_NE (plugin, nullptr);
        gear = parameterNamed (*plugin, "Gear");
        blend = parameterNamed (*plugin, "Blend");
        mode = parameterNamed (*plugin, "Insert or send");
        ASSERT_TRUE (gear != nullptr && blend != nullptr && mode != nullptr);
    }

    /** Sets the three parameters as a host's automation does. */
    void set (int gearIndex, float blendValue, int modeIndex)
    {
        setChoice (*gear, gearIndex, 7);
        blend->beginChangeGesture();
        blend->setValueNotifyingHost (blendValue / 100.0f);
        blend->endChangeGesture();
        setChoice (*mode, modeIndex, 2);
    }
};

Stereo silence (int length) { return { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) }; }

Stereo noise (int length)
{
    auto signal = silence (length);
    juce::Random random (20261215);
    for (auto& channel : signal)
        for (auto& x : channel)
            x = random.nextFloat() - 0.5f;
    return signal;
}

/** The first sample from `from` on that is not silent, or -1. */
int firstSound (const std::vector<float>& x, int from)
{
    for (auto i = (size_t) from; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}

} // namespace

// An impulse through Send (echoes only): the first sound on each side is the first echo.
TEST_P (HostedGears, FirstEchoesLandWhereTheGearPutsThemAtTheHostsTempo)
{
    struct Case
    {
        int gear;   // choice index: 1..5, 6 = R
        double bpm;
        int left, right;
        int early; // how far before its period a repeat may begin (the reverse gear's read heads reach ahead)
    };

    const Case cases[] = {
        { 1, 120.0, 5280, 5280, 0 },   // the slap, whatever the tempo
        { 1, 80.0, 5280, 5280, 0 },
        { 2, 120.0, 12000, 12000, 0 }, // an eighth note
        { 3, 120.0, 24000, 24576, 0 }, // a quarter note, the right side 12 ms later
        { 3, 96.0, 30000, 30576, 0 },  // ... at the host's tempo
        { 4, 120.0, 18000, 36000, 0 }, // a dotted eighth, left first, then right
        { 5, 120.0, 48000, 48000, 0 }, // a half note
        { 6, 120.0, 24000, 24000, 85 }, // R: quarter notes, the heads reaching half a grain of drift ahead (80 ms x 0.0443 / 2)
    };

    constexpr int impulseAt = 4800;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "gear choice " << c.gear << " at " << c.bpm << " BPM");
        auto input = silence (impulseAt + c.right + 2048);
        input[0][impulseAt] = input[1][impulseAt] = 1.0f;

        const auto out = playInput (*plugin, input, c.bpm, [&] (int first) { if (first == 0) set (c.gear, 50.0f, 1); });

        const auto left = firstSound (out[0], 0) - impulseAt;
        const auto right = firstSound (out[1], 0) - impulseAt;
        EXPECT_LE (left, c.left);
        EXPECT_GE (left, c.left - c.early);
        EXPECT_LE (right, c.right);
        EXPECT_GE (right, c.right - c.early);
    }
}

// N passes the input untouched, and so does a cold heater in Insert once its fade is over.
TEST_P (HostedGears, NAndAColdHeaterPassTheInputBitForBit)
{
    struct Case
    {
        const char* what;
        int gear;
        float blend;
        int settledAfter; // samples
    };

    const Case cases[] = {
        { "N", 0, 50.0f, 0 },
        { "gear 3, heater cold", 3, 0.0f, 1440 },   // the heater's 30 ms fade from the middle
        { "R, heater cold", 6, 0.0f, 1440 },
    };

    const auto input = noise (48000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = playInput (*plugin, input, 120.0, [&] (int first) { if (first == 0) set (c.gear, c.blend, 0); });

        for (int ch = 0; ch < 2; ++ch)
        {
            int differing = 0, firstDiffering = -1;
            for (int i = c.settledAfter; i < (int) input[0].size(); ++i)
                if (out[(size_t) ch][(size_t) i] != input[(size_t) ch][(size_t) i] && differing++ == 0)
                    firstDiffering = i;
            EXPECT_EQ (differing, 0) << "channel " << ch << ", first at sample " << firstDiffering;
        }
    }
}

// Into N and out of it again, the voice and the engine's output cross over 25 ms (1200 samples at
// 48 kHz): here the engine gives the echoes only (Send) of a steady input, which are silent before
// the first echo, so the output is the input's share of the mix.
TEST_P (HostedGears, EnteringAndLeavingNFadeOver25Milliseconds)
{
    constexpr int intoN = 4096, outOfN = 8192, fade = 1200;
    constexpr float level = 0.5f;

    auto input = silence (12288);
    for (auto& channel : input)
        std::fill (channel.begin(), channel.end(), level);

    const auto out = playInput (*plugin, input, 120.0, [&] (int first)
    {
        if (first == 0)
            set (3, 50.0f, 1);
        if (first == intoN)
            setChoice (*gear, 0, 7);
        if (first == outOfN)
            setChoice (*gear, 3, 7);
    });

    for (const auto& channel : out)
    {
        EXPECT_EQ (channel[intoN - 1], 0.0f) << "Send, before the first echo";

        for (int k = 0; k < fade; k += 100)
            EXPECT_NEAR (channel[(size_t) (intoN + k)], level * (float) (k + 1) / (float) fade, 1e-4f) << "into N, sample " << k;
        EXPECT_EQ (channel[intoN + fade], level) << "N reached after 25 ms";
        EXPECT_EQ (channel[outOfN - 1], level);

        for (int k = 0; k < fade; k += 100)
            EXPECT_NEAR (channel[(size_t) (outOfN + k)], level * (1.0f - (float) (k + 1) / (float) fade), 1e-4f) << "out of N, sample " << k;
        EXPECT_EQ (channel[outOfN + fade], 0.0f) << "the engine alone after 25 ms";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedGears, ::testing::ValuesIn (hostedFormats()),
                          casenames::by ([] (const Format& format) { return format.name; }));
