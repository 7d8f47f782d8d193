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
