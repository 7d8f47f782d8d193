// How long the echoes last once the input stops, against the tail the host is told.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvane;
using namespace corvane::test;

namespace
{
/** Seconds from the end of `input` (run then followed by silence) to the last output sample above
    -90 dBFS, at 40 BPM with the blend at its hottest. */
double ringOut (int gear, double sr, Signal input)
{
    Settings s;
    s.sampleRate = sr;
    s.gear = gear;
    s.bpm = minTempo;
    s.blend = 100.0f;
    s.send = false;
    const int inputEnd = input.size();
    const auto total = (size_t) inputEnd + (size_t) ((longestTailSeconds + 3.0) * sr);
    input.left.resize (total, 0.0f);
    input.right.resize (total, 0.0f);

    Rig rig (s);
    const auto out = rig.run (input);
    int last = inputEnd;
    for (int i = inputEnd; i < out.size(); ++i)
        if (std::max (std::abs (out.left[(size_t) i]), std::abs (out.right[(size_t) i])) > 3.1623e-5f)
            last = i;
    return (last - inputEnd) / sr;
}

Signal sine (double sr, double seconds, double hz, float amplitude = 1.0f)
{
    Signal s ((size_t) (seconds * sr));
    s.tone (0, s.size(), hz, amplitude, sr);
    return s;
}
} // namespace

TEST (Tail, TheSlowestEchoesFall90DbWithinTheReportedTail)
{
    // Gear "5" at 40 BPM: 3 s passes at feedback 0.68, a side that grows for the first passes.
    // The tones sit where its band-pass loses least per pass (the slowest cases found).
    struct Case { double sr, hz; float amplitude; };
    const Case cases[] = { { 8000.0, 925.0, 1.0f }, { 8000.0, 1090.0, 1.0f }, { 8000.0, 925.0, 4.0f },
                           { 48000.0, 1250.0, 1.0f }, { 96000.0, 1250.0, 1.0f } };
    double longest = 0.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + std::to_string (c.sr) + ", " + std::to_string (c.hz) + " Hz, amplitude " + std::to_string (c.amplitude));
        const double seconds = ringOut (4, c.sr, sine (c.sr, 3.0, c.hz, c.amplitude));
        EXPECT_LT (seconds, longestTailSeconds);
        longest = std::max (longest, seconds);
    }
    // Twelve seconds were told before, when these echoes were still at -40 dBFS 18 s on.
    EXPECT_GT (longest, longestTailSeconds - 6.0) << "the tail told is no longer than it needs to be";
}

TEST (Tail, EveryGearFalls90DbWithinTheReportedTail)
{
    for (int gear = 0; gear < numGears; ++gear)
    {
        SCOPED_TRACE ("gear index " + std::to_string (gear));
        Signal noise ((size_t) (48000 * 2));
        noise.noise (0, noise.size(), 1.0f, 5);
        EXPECT_LT (ringOut (gear, 48000.0, noise), longestTailSeconds);
        EXPECT_LT (ringOut (gear, 48000.0, sine (48000.0, 2.0, 1000.0)), longestTailSeconds);
    }
}
