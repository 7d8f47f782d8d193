// Bad input, block lengths and sample rates.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corvane;
using namespace corvane::test;

// The two signals differ only at the bad positions, where one holds zeros and the other the bad
// value. Equal output to the last bit therefore means that a bad sample is treated just like
// silence, in later repeats too.
TEST (Robustness, NonFiniteInputLeavesNoTrace)
{
    // A run with bad samples must give exactly what a run with silence in their place gives:
    // nothing reaches the history, the lines, the follower or the output.
    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };
    const int badAt[] = { 3000, 3001, 20000, 30517 };

    for (int gear : { 0, 3, 4, 5 })
        for (float bad : badValues)
            for (bool send : { true, false })
            {
                SCOPED_TRACE ("gear index " + std::to_string (gear) + ", value " + std::to_string (bad)
                              + (send ? ", Send" : ", Insert"));
                Settings s;
                s.gear = gear;
                s.send = send;
                Signal clean (48000 * 3);
                clean.noise (0, 48000, 0.5f);
                clean.tone (24000, 24000, 440.0, 0.5f, s.sampleRate);
                Signal dirty = clean;
                for (int i : badAt)
                {
                    clean.left[(size_t) i] = clean.right[(size_t) i] = 0.0f;
                    dirty.left[(size_t) i] = dirty.right[(size_t) i] = bad;
                }

                // Separate rigs, because an engine carries its lines and levels from one run into
                // the next.
                Rig a (s), b (s);
                const auto expected = a.run (clean);
                const auto got = b.run (dirty);
                // Equality alone would not prove this, as an infinity present in both runs
                // compares equal.
                ASSERT_TRUE (allFinite (got));
                EXPECT_EQ (got.left, expected.left);
                EXPECT_EQ (got.right, expected.right);
            }
}

// The left side stays good while the right is infinite for 100 samples. Scaling never makes an
// infinity or NaN decay, so one caught in the feedback would still be there in the last second,
// nearly two seconds later.
TEST (Robustness, NonFiniteOnOneSideOnlyStaysFinite)
{
    Settings s;
    s.gear = 4;
    s.send = false;
    Rig rig (s);
    Signal in (48000 * 3);
    in.noise (0, 48000 * 3, 0.5f);
    for (int i = 1000; i < 1100; ++i)
        in.right[(size_t) i] = std::numeric_limits<float>::infinity();
    const auto out = rig.run (in);
    ASSERT_TRUE (allFinite (out));
    EXPECT_GT (rms (out.left, 48000 * 2, 48000 * 3), 0.1); // still echoing
}

// The same signal is cut into blocks of different lengths and must come out identical to the last
// bit, so nothing audible may depend on where a block begins or ends.
TEST (Robustness, OutputDoesNotDependOnTheBlockLength)
{
    for (int gear : { 1, 2, 3, 4, 5 })
    {
        SCOPED_TRACE ("gear index " + std::to_string (gear));
        Settings s;
        s.gear = gear;
        s.send = false;
        Signal in (48000 * 3);
        in.noise (1000, 30000, 0.4f);
        in.tone (60000, 20000, 330.0, 0.3f, s.sampleRate);

        Rig reference (s);
        const auto expected = reference.run (in, 512);
        // From single samples to the whole signal in one block; 37 and 8192 do not divide its
        // 144000 samples evenly.
        for (int block : { 1, 37, 8192, 48000 * 3 })
        {
            SCOPED_TRACE ("block " + std::to_string (block));
            Rig rig (s);
            const auto got = rig.run (in, block);
            EXPECT_EQ (got.left, expected.left);
            EXPECT_EQ (got.right, expected.right);
        }
    }
}

// A broad check with loose bounds across all rates and gears: the output is finite, not silent and
// does not run away.
TEST (Robustness, EverySampleRateRunsEveryGear)
{
    const double rates[] = { 8000, 22050, 44100, 48000, 96000, 192000, 384000 };
    for (double sr : rates)
        for (int gear = 0; gear < numGears; ++gear)
        {
            SCOPED_TRACE ("rate " + std::to_string (sr) + ", gear index " + std::to_string (gear));
            Settings s;
            s.sampleRate = sr;
            s.gear = gear;
            s.chunk = 333;
            Rig rig (s);
            // Lengths are in seconds, so the 0.3 s of noise is followed by 2.2 s for repeats at
            // every rate.
            const int length = (int) (2.5 * sr);
            Signal in ((size_t) length);
            in.noise (0, (int) (0.3 * sr), 0.5f);
            const auto out = rig.run (in, 1000);
            ASSERT_TRUE (allFinite (out));
            // The sides are added so that a gear whose repeats alternate between them passes
            // whichever side is louder.
            EXPECT_GT (rms (out.left, 0, length) + rms (out.right, 0, length), 1e-3);
            EXPECT_LT (peak (out.left, 0, length), 4.0);
        }
}

namespace
{
/** 4096 samples of plus and minus `amplitude` from 0.1 s, then silence; the index after the burst. */
Signal alternatingBurst (double sr, double seconds, float amplitude, int& burstEnd)
{
    Signal s ((size_t) (seconds * sr));
    const int from = (int) (0.1 * sr);
    for (int i = 0; i < 4096; ++i)
        s.left[(size_t) (from + i)] = s.right[(size_t) (from + i)] = (i & 1) ? -amplitude : amplitude;
    burstEnd = from + 4096;
    return s;
}
} // namespace

TEST (Robustness, HugeFiniteBurstsLeaveFiniteEchoesThatDieWithinTheTail)
{
    // Whatever a faulty source upstream sends, from the sample after the burst on the output is
    // finite, and the echoes fall 90 dB below full scale within the tail the host is told, at the
    // slowest tempo and the hottest blend.
    struct Case { float amplitude; int inputChannels; };
    const Case cases[] = { { 1e30f, 1 }, { 1e38f, 1 }, { std::numeric_limits<float>::max(), 1 }, { 1e38f, 2 } };
    for (int gear = 0; gear < numGears; ++gear)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "gear index " << gear << ", burst of " << c.amplitude
                                             << ", input channels " << c.inputChannels);
            Settings s;
            s.gear = gear;
            s.bpm = minTempo;
            s.blend = 100.0f;
            s.send = false;
            int burstEnd = 0;
            Rig rig (s);
            const auto out = rig.run (alternatingBurst (s.sampleRate, longestTailSeconds + 1.0, c.amplitude, burstEnd), 512, c.inputChannels);

            int nonFinite = 0, lastAudible = burstEnd;
            for (int i = burstEnd; i < out.size(); ++i)
            {
                const float l = out.left[(size_t) i], r = out.right[(size_t) i];
                if (! std::isfinite (l) || ! std::isfinite (r))
                    ++nonFinite;
                else if (std::max (std::abs (l), std::abs (r)) > 3.1623e-5f) // -90 dBFS
                    lastAudible = i;
            }
            EXPECT_EQ (nonFinite, 0) << "samples after the burst";
            EXPECT_LT ((lastAudible - burstEnd) / s.sampleRate, longestTailSeconds) << "seconds after the burst";
        }
}

TEST (Robustness, AfterAHugeBurstTheEchoesOfAPhraseAreDuckedAsWithout)
{
    // 1e30 held the follower's peak 600 dB up, minutes long (and for good at 384 kHz, where 3 dB/s
    // is below the peak's precision up there): a phrase sung half a minute later was not ducked.
    for (double sr : { 48000.0, 384000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string (sr));
        Settings s;
        s.sampleRate = sr;
        s.gear = 2; // "3": a 6 dB duck, quarter notes
        auto phraseEchoRms = [&] (float burst)
        {
            int burstEnd = 0;
            auto in = alternatingBurst (sr, 32.0, burst, burstEnd);
            const int phraseAt = (int) (30.0 * sr);
            in.tone (phraseAt, (int) (2.0 * sr), 440.0, 0.1f, sr);
            Rig rig (s);
            const auto out = rig.run (in, 512, 1);
            const int delay = rig.engine->voice (rig.engine->currentVoiceSlot()).delay();
            return rms (out.left, phraseAt + delay + (int) (0.1 * sr), phraseAt + (int) (2.0 * sr));
        };
        const double alone = phraseEchoRms (0.0f);
        ASSERT_GT (alone, 1e-3);
        EXPECT_NEAR (toDb (phraseEchoRms (1e30f) / alone), 0.0, 0.5);
    }
}

TEST (Robustness, LoudSignalsBelowTheBoundAreUntouched)
{
    // Gear "1" is linear and unducked: scaling its input by a power of two scales its output
    // exactly, for as long as the input is left as it came. Peaks up to 512 (54 dB above full
    // scale) must be.
    Settings s;
    s.gear = 0;
    s.send = false;
    Signal in (48000);
    in.noise (0, 20000, 0.6f);
    in.tone (0, 48000, 220.0, 0.4f, s.sampleRate); // to the end: no ringing down into flushed denormals
    Rig reference (s);
    const auto expected = reference.run (in);
    for (float scale : { 2.0f, 16.0f, 512.0f })
    {
        SCOPED_TRACE (testing::Message() << "scale " << scale);
        Signal loud = in;
        for (auto* side : { &loud.left, &loud.right })
            for (auto& x : *side)
                x *= scale;
        Rig rig (s);
        const auto got = rig.run (loud);
        for (int i = 0; i < got.size(); ++i)
        {
            ASSERT_EQ (got.left[(size_t) i], scale * expected.left[(size_t) i]) << i;
            ASSERT_EQ (got.right[(size_t) i], scale * expected.right[(size_t) i]) << i;
        }
    }
}
