// The LV2 plug-in's controls as a host drives them: control ports that set the parameters, and a
// restored project whose ports, parameters and sound agree.

#include <gtest/gtest.h>

#include "HostedPlugins.h"

using namespace hosted;

namespace
{
/** The first sample from `from` onwards whose size is above a threshold, or -1. */
int firstAbove (const std::vector<float>& signal, int from, float threshold)
{
    for (auto i = (size_t) from; i < signal.size(); ++i)
        if (std::abs (signal[i]) > threshold)
            return (int) i;
    return -1;
}

/** The gear, blend and mode controls a host shows for the plug-in. */
struct Controls
{
    explicit Controls (juce::AudioPluginInstance& plugin)
        : gear (parameterNamed (plugin, "Gear")),
          blend (parameterNamed (plugin, "Blend")),
          mode (parameterNamed (plugin, "Insert or send"))
    {
    }

    bool found() const { return gear != nullptr && blend != nullptr && mode != nullptr; }

    juce::AudioProcessorParameter *gear, *blend, *mode;
};
} // namespace

TEST (HostedLv2, ControlsShowTheirDefaultsAndNamedValues)
{
    auto plugin = loadLv2();
    ASSERT_NE (plugin, nullptr);
    const Controls controls (*plugin);
    ASSERT_TRUE (controls.found());

    EXPECT_EQ (controls.gear->getCurrentValueAsText(), "N");
    EXPECT_EQ (controls.mode->getCurrentValueAsText(), "Insert");
    EXPECT_NEAR (controls.blend->getValue(), 0.5f, 1e-6f) << "blend starts at 50 of 0..100";
    EXPECT_EQ (controls.gear->getNumSteps(), 7);
    EXPECT_EQ (controls.gear->getText (1.0f, 16), "R");
}

// Each gear's first echo, written on the gear port: gear 1 is fixed, the others follow 120 BPM.
TEST (HostedLv2, TheGearPortSetsTheGear)
{
    auto plugin = loadLv2();
    ASSERT_NE (plugin, nullptr);
    const Controls controls (*plugin);
    ASSERT_TRUE (controls.found());

    struct Case
    {
        int gear;
        int firstEcho; // samples at 48 kHz, 120 BPM
    };

    const Case cases[] = { { 1, 5280 }, { 2, 12000 }, { 3, 24000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gear);
        const auto out = play (*plugin, 36000, 4800, [&] { setChoice (*controls.gear, c.gear, 7); });

        const auto echo = std::min ((unsigned) firstAbove (out[0], 4801, 1e-4f), (unsigned) firstAbove (out[1], 4801, 1e-4f));
        EXPECT_EQ ((int) echo - 4800, c.firstEcho);
    }
}

// Reopening a project: the host gives the saved state to a new instance. Its controls show the
// saved values, and it plays with them.
TEST (HostedLv2, ARestoredInstanceShowsAndPlaysItsSavedSettings)
{
    auto source = loadLv2();
    ASSERT_NE (source, nullptr);
    const Controls before (*source);
    ASSERT_TRUE (before.found());

    play (*source, blockSize, -1, [&]
    {
        setChoice (*before.gear, 3, 7);
        setChoice (*before.mode, 1, 2);
        before.blend->setValueNotifyingHost (0.7f);
    });

    juce::MemoryBlock state;
    source->getStateInformation (state);
    source.reset();

    auto restored = loadLv2();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    const Controls after (*restored);
    ASSERT_TRUE (after.found());

    EXPECT_EQ (after.gear->getCurrentValueAsText(), "3");
    EXPECT_EQ (after.mode->getCurrentValueAsText(), "Send");
    EXPECT_NEAR (after.blend->getValue(), 0.7f, 0.002f);

    // Send: the voice itself is gone; gear 3's quarter note comes back 24000 samples later.
    const auto out = play (*restored, 36000, 4800);
    EXPECT_LT (std::abs (out[0][4800]), 1e-6f) << "Send leaves the voice out";
    const auto echo = std::min ((unsigned) firstAbove (out[0], 4801, 1e-4f), (unsigned) firstAbove (out[1], 4801, 1e-4f));
    EXPECT_EQ ((int) echo - 4800, 24000);
}
