// Ducking measured on the engine's output: echoes sink under the voice by their gear's depth.

#include "EchoEngine.h"
#include "EngineRender.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace corvane;
using namespace corvanetest;

namespace
{
const double sr = 48000.0;
const double slowBpm = 40.0;  // release 0.4 s, well inside the shortest tempo-based delay

struct EchoWindow
{
    int from, to;
};

// A 60 ms burst at 0.1 s; its first echo, measured 10 to 50 ms into it; and, when `voiced`, a
// steady voice that starts 40 ms before that echo and lasts past it. Send mode: echoes only.
std::vector<float> echoUnderVoice (int gear, bool voiced, EchoWindow& window, int length)
{
    auto engine = makeEngine (sr, gear, slowBpm, true);
    const int delay = engine->voice (engine->currentVoiceSlot()).delay();
    const int burstAt = (int) (0.1 * sr);
    std::vector<float> input ((size_t) length, 0.0f);
    addBurst (input, burstAt, (int) (0.06 * sr), 300.0, 0.5, sr);
    if (voiced)
        addBurst (input, burstAt + delay - (int) (0.04 * sr), (int) (0.12 * sr), 1100.0, 0.5, sr);
    window = { burstAt + delay + (int) (0.01 * sr), burstAt + delay + (int) (0.05 * sr) };
    const auto out = render (*engine, input);
    std::vector<float> both (out.left);
    both.insert (both.end(), out.right.begin(), out.right.end());
    return both;
}
} // namespace

TEST (Ducking, EchoesSinkByTheirGearsDepthWhileTheVoiceIsPresent)
{
    struct Case { int gear; double depthDb; };
    for (const Case c : { Case { 0, 0.0 }, Case { 1, 4.0 }, Case { 2, 6.0 }, Case { 3, 8.0 }, Case { 4, 10.0 }, Case { 5, 8.0 } })
    {
        SCOPED_TRACE (testing::Message() << "gear index " << c.gear);
        const int length = (int) (3.4 * sr);
        EchoWindow w {};
        const auto gap = echoUnderVoice (c.gear, false, w, length);
        const auto voiced = echoUnderVoice (c.gear, true, w, length);

        // Both channels: left occupies [0, length), right [length, 2 length).
        const double gapRms = std::hypot (rms (gap, w.from, w.to), rms (gap, length + w.from, length + w.to));
        const double voicedRms = std::hypot (rms (voiced, w.from, w.to), rms (voiced, length + w.from, length + w.to));
        ASSERT_GT (gapRms, 0.005);
        EXPECT_NEAR (20.0 * std::log10 (voicedRms / gapRms), -c.depthDb, 0.1);
    }
}

TEST (Ducking, EchoesComeBackWithinOneEighthNoteOfTheVoiceStopping)
{
    // Gear "5" at 120 BPM (delay 1 s, release 0.25 s): the echo of a 0.4 s burst runs from 1.05 to
    // 1.45 s; a voice from 1.1 to 1.2 s ducks it by 10 dB, recovering linearly in dB once it stops.
    auto render120 = [] (bool voiced)
    {
        auto engine = makeEngine (sr, 4, 120.0, true);
        std::vector<float> input ((size_t) (1.6 * sr), 0.0f);
        addBurst (input, (int) (0.05 * sr), (int) (0.4 * sr), 300.0, 0.5, sr);
        if (voiced)
            addBurst (input, (int) (1.1 * sr), (int) (0.1 * sr), 1100.0, 0.5, sr, 0.001);
        return render (*engine, input);
    };
    const auto gap = render120 (false);
    const auto voiced = render120 (true);

    auto duckAround = [&] (double seconds)
    {
        const int a = (int) ((seconds - 0.004) * sr), b = (int) ((seconds + 0.004) * sr);
        const double g = std::hypot (rms (gap.left, a, b), rms (gap.right, a, b));
        const double v = std::hypot (rms (voiced.left, a, b), rms (voiced.right, a, b));
        return 20.0 * std::log10 (v / g);
    };
    EXPECT_NEAR (duckAround (1.15), -10.0, 0.15);
    EXPECT_NEAR (duckAround (1.2 + 0.125), -5.0, 0.15);
    EXPECT_NEAR (duckAround (1.2 + 0.2), -2.0, 0.15);
    EXPECT_NEAR (duckAround (1.05 + 0.02), 0.0, 0.01);
}

TEST (Ducking, DryVoiceIsNeverDucked)
{
    auto engine = makeEngine (sr, 3, 120.0, false, 0.0f);
    std::vector<float> input ((size_t) sr, 0.0f);
    addBurst (input, 1000, (int) (0.8 * sr), 220.0, 0.7, sr);
    float lowestEnvelope = 1.0f;
    const auto out = render (*engine, input, 512, [&] (int end)
    {
        if (end > (int) (0.1 * sr) && end < (int) (0.8 * sr))
            lowestEnvelope = std::min (lowestEnvelope, engine->voiceFollower().envelope);
    });
    EXPECT_GT (lowestEnvelope, 0.9f);
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (out.left[i], input[i]) << i;
        ASSERT_EQ (out.right[i], input[i]) << i;
    }
}

// A non-finite sample in the middle of a phrase enters the history and the follower as silence: the
// echoes stay finite and, sample for sample, equal those of the same phrase with a 0 in its place.
TEST (Ducking, NonFiniteInputLeavesEchoesAndDuckingAsForSilence)
{
    for (int gear : { 3, 5 })
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (testing::Message() << "gear index " << gear << ", sample " << bad);
            std::vector<float> input ((size_t) (2.0 * sr), 0.0f);
            addBurst (input, 1000, (int) (0.8 * sr), 220.0, 0.5, sr);
            const int at = (int) (0.4 * sr);
            input[(size_t) at] = 0.0f;

            auto clean = makeEngine (sr, gear, 120.0, true);
            const auto expected = render (*clean, input);

            input[(size_t) at] = bad;
            auto hit = makeEngine (sr, gear, 120.0, true);
            const auto got = render (*hit, input);

            for (size_t i = 0; i < input.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (got.left[i]) && std::isfinite (got.right[i])) << i;
                ASSERT_EQ (got.left[i], expected.left[i]) << i;
                ASSERT_EQ (got.right[i], expected.right[i]) << i;
            }
            EXPECT_EQ (hit->voiceFollower().envelope, clean->voiceFollower().envelope);
            EXPECT_EQ (hit->voiceFollower().peakDb, clean->voiceFollower().peakDb);
            EXPECT_GT (rms (got.left, (int) (0.6 * sr), (int) (1.2 * sr)), 0.01);
        }
}
