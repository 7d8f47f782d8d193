// Delay times measured as the onset of the first echo of an impulse (Send: the output is echoes only).
#include "EngineTestSupport.h"
#include "../support/GearOnsets.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
struct Onsets { int left, right; };

/** Onset of the first echo on each side, relative to an impulse well after the voice's fade-in. */
Onsets measureOnsets (Settings s, int expectedLongest)
{
    Rig rig (s);
    const int at = (int) std::lround (0.05 * s.sampleRate);
    Signal in (size_t (at + expectedLongest + 1000));
    in.impulse (at);
    const auto out = rig.run (in);
    const int l = firstAbove (out.left, 0);
    const int r = firstAbove (out.right, 0);
    return { l < 0 ? -1 : l - at, r < 0 ? -1 : r - at };
}
} // namespace

TEST (DelayTime, EachGearAt48kAnd120Bpm)
{
    struct Case { int gear; int left; int right; const char* what; };
    const Case cases[] = {
        { 0, 5280, 5280, "1: 110 ms slap on both sides" },
        { 1, 12000, 12000, "2: eighth note" },
        { 2, 24000, 24576, "3: quarter note, right 12 ms later" },
        { 3, 18000, 36000, "4: dotted eighth, left first, right one period later" },
        { 4, 48000, 48000, "5: half note" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Settings s;
        s.gear = c.gear;
        const auto o = measureOnsets (s, c.right);
        EXPECT_EQ (o.left, c.left);
        EXPECT_EQ (o.right, c.right);

        // The other tests' expectations come from the gear table through this helper: it gives these.
        EXPECT_EQ (gearOnsets (c.gear).left, c.left);
        EXPECT_EQ (gearOnsets (c.gear).right, c.right);
    }
}

TEST (DelayTime, FollowsTempoWithinFortyToThreeHundredBpm)
{
    struct Case { int gear; double bpm; int expected; };
    const Case cases[] = {
        { 0, 30.0, 5280 },  { 0, 60.0, 5280 },   { 0, 200.0, 5280 },  { 0, 400.0, 5280 }, // gear 1 is fixed
        { 4, 40.0, 144000 }, { 4, 20.0, 144000 },                                         // the longest delay, 3 s
        { 2, 300.0, 9600 },  { 2, 500.0, 9600 },  { 2, 90.0, 32000 },
        { 1, 40.0, 36000 },  { 1, 10.0, 36000 },  { 3, 300.0, 7200 },  { 3, 1000.0, 7200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("gear index " + std::to_string (c.gear) + " at " + std::to_string (c.bpm) + " BPM");
        Settings s;
        s.gear = c.gear;
        s.bpm = c.bpm;
        EXPECT_EQ (measureOnsets (s, c.expected).left, c.expected);
        EXPECT_EQ (gearOnsets (c.gear, c.bpm).left, c.expected);
    }
}

TEST (DelayTime, RightAtEverySampleRate)
{
    const double rates[] = { 8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };
    for (double sr : rates)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (sr));
        Settings s;
        s.sampleRate = sr;

        for (const int gear : { 0, 2, 3 })
        {
            s.gear = gear;
            const auto expected = gearOnsets (gear, 120.0, sr);
            const auto o = measureOnsets (s, expected.right);
            EXPECT_EQ (o.left, expected.left) << "gear index " << gear;
            EXPECT_EQ (o.right, expected.right) << "gear index " << gear;
        }
    }
}
