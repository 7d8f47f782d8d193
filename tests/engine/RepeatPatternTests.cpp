// What each gear's repeats look like: how many, on which side, how loud and how wide.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

TEST (RepeatPattern, GearOneGivesASingleRepeatOnBothSides)
{
    Rig rig (Settings {});
    Signal in (48000 * 2);
    in.impulse (2000);
    const auto out = rig.run (in);

    const int d = 5280;
    const double first = energy (out.left, 2000 + d, 2000 + d + 2000);
    EXPECT_GT (first, 1e-4);
    EXPECT_EQ (out.left, out.right);
    // Nothing one period later or ever after: 120 dB below the repeat.
    EXPECT_LT (energy (out.left, 2000 + 2 * d - 100, out.size()), first * 1e-12);
}

TEST (RepeatPattern, GearFourBouncesLeftThenRightEachTimesPointFourFive)
{
    // A tone burst in the pass band (the geometric centre of 350 Hz and 3 kHz); 60 BPM so that the
    // ducking has released long before each repeat.
    Settings s;
    s.gear = 3;
    s.bpm = 60.0;
    Rig rig (s);
    const int d = 36000, at = 2000, burst = 9600;
    Signal in (size_t (at + 5 * d + burst));
    in.tone (at, burst, 1025.0, 0.1f, s.sampleRate);
    const auto out = rig.run (in);

    double previous = 0.0;
    for (int r = 1; r <= 4; ++r)
    {
        SCOPED_TRACE ("repeat " + std::to_string (r));
        const int from = at + r * d + 4800, to = from + 2400;
        const bool leftSide = r % 2 == 1;
        const double loud = rms (leftSide ? out.left : out.right, from, to);
        const double quiet = rms (leftSide ? out.right : out.left, from, to);
        EXPECT_GT (loud, 1e-4);
        EXPECT_LT (quiet, loud * 1e-4) << "the other side must be silent";

        if (r > 1)
        {
            // 0.45 per pass before filtering; the two filters take less than 3 % here.
            EXPECT_LE (loud / previous, 0.45 * 1.001);
            EXPECT_GE (loud / previous, 0.45 * 0.97);
        }
        previous = loud;
    }
}

TEST (RepeatPattern, GearFiveGetsWiderWithEveryRepeat)
{
    Settings s;
    s.gear = 4;
    Rig rig (s);
    const int d = 48000, at = 2000, burst = 4800;
    Signal in (size_t (at + 5 * d + burst));
    in.tone (at, burst, 700.0, 0.1f, s.sampleRate);
    const auto out = rig.run (in);

    std::vector<float> mid (out.left.size()), side (out.left.size());
    for (size_t i = 0; i < mid.size(); ++i)
    {
        mid[i] = 0.5f * (out.left[i] + out.right[i]);
        side[i] = 0.5f * (out.left[i] - out.right[i]);
    }

    double previousWidth = 0.0;
    for (int r = 1; r <= 4; ++r)
    {
        SCOPED_TRACE ("repeat " + std::to_string (r));
        const int from = at + r * d, to = from + burst + 2400;
        const double width = energy (side, from, to) / energy (mid, from, to);
        EXPECT_GT (width, previousWidth * 1.2);
        previousWidth = width;
    }
    EXPECT_GT (previousWidth, 0.1);
}

TEST (RepeatPattern, FirstRepeatAtBlendFiftyIsTheGearsLevel)
{
    // A quiet 1 kHz burst (no saturation), measured where the ducking has released (40 BPM). The
    // level is the mean power of the two sides (the ping-pong split keeps it), the mid for gear 5
    // (its decorrelated side is added on top), corrected by the Butterworth band-pass gain at 1 kHz.
    struct Case { int gear; double levelDb; double highPass, lowPass; bool midOnly; };
    const Case cases[] = {
        { 0, -14.0, 200, 5000, false },
        { 1, -12.0, 250, 4500, false },
        { 2, -10.0, 300, 3500, false },
        { 3, -9.0, 350, 3000, false },
        { 4, -8.0, 400, 2000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("gear index " + std::to_string (c.gear));
        Settings s;
        s.gear = c.gear;
        s.bpm = 40.0;
        Rig rig (s);
        const int at = 2000, burst = 12000;
        const int d = delaySamplesFor (c.gear, 40.0, s.sampleRate);
        Signal in (size_t (at + d + burst + 100));
        in.tone (at, burst, 1000.0, 0.01f, s.sampleRate);
        const auto out = rig.run (in);

        const int from = at + d + 6000, to = from + 2400; // 50 whole periods
        const double inputRms = rms (in.left, at + 6000, at + 8400);
        double echoRms;
        if (c.midOnly)
        {
            std::vector<float> mid (out.left.size());
            for (size_t i = 0; i < mid.size(); ++i)
                mid[i] = 0.5f * (out.left[i] + out.right[i]);
            echoRms = rms (mid, from, to);
        }
        else
        {
            echoRms = std::sqrt (0.5 * (energy (out.left, from, to) + energy (out.right, from, to)) / (to - from));
        }

        const double expected = c.levelDb + toDb (butterworthBandGain (1000.0, c.highPass, c.lowPass));
        EXPECT_NEAR (toDb (echoRms / inputRms), expected, 0.05);
    }
}

TEST (RepeatPattern, CutOffsAboveTheNyquistRangeAreClampedAtLowRates)
{
    // At 8 kHz gear 1's 5 kHz low-pass is clamped to 3.6 kHz: the slap stays finite and at level.
    Settings s;
    s.sampleRate = 8000.0;
    Rig rig (s);
    const int d = 880, at = 800;
    Signal in (size_t (at + d + 4000));
    in.tone (at, 2400, 500.0, 0.01f, s.sampleRate);
    const auto out = rig.run (in);
    ASSERT_TRUE (allFinite (out));
    const double ratio = rms (out.left, at + d + 800, at + d + 2400) / rms (in.left, at + 800, at + 2400);
    EXPECT_NEAR (toDb (ratio), -14.0 + toDb (butterworthBandGain (500.0, 200.0, 3600.0)), 0.2);
}
