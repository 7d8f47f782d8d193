// Gear and tempo changes: old voices ring out, new input goes to the new voice, five slots at most.
#include "EngineTestSupport.h"
#include "../support/GearOnsets.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

TEST (VoiceChange, OldVoiceRingsOutAndNewInputGoesToTheNewGear)
{
    // Gear 3 (a quarter note, the right side a Haas time later) until 4096, then gear 4 (a dotted
    // eighth, left first).
    const auto quarter = gearOnsets (2), dotted = gearOnsets (3);
    auto runWithImpulseAt = [] (int at) {
        Settings s;
        s.gear = 2;
        Rig rig (s);
        Signal in (80000);
        in.impulse (at);
        return rig.run (in, 64, 2, [&] (int start) { if (start >= 4096) rig.engine->setGear (3); });
    };

    // Played before the change: repeats in gear 3, twice and more, on its own delay.
    const auto before = runWithImpulseAt (2000);
    EXPECT_EQ (firstAbove (before.left, 0), 2000 + quarter.left);
    EXPECT_EQ (firstAbove (before.right, 0), 2000 + quarter.right);
    const int second = 2000 + 2 * quarter.left, first = 2000 + quarter.left;
    EXPECT_GT (peak (before.left, second, second + 500), 0.1 * peak (before.left, first, first + 500));

    // Played after the change (past the 20 ms crossfade): gear 4 only; nothing where gear 3 would put it.
    const auto after = runWithImpulseAt (9000);
    EXPECT_EQ (firstAbove (after.left, 0), 9000 + dotted.left);
    EXPECT_EQ (firstAbove (after.right, 0), 9000 + dotted.right);
    const double echo = energy (after.left, 9000 + dotted.left, 9000 + dotted.left + 500);
    const int quarterWouldBe = 9000 + quarter.left;
    EXPECT_LT (energy (after.left, quarterWouldBe - 100, quarterWouldBe + 600) + energy (after.right, quarterWouldBe - 100, quarterWouldBe + 600),
               echo * 1e-10);
}

TEST (VoiceChange, InputDuringTheCrossfadeIsSplitBetweenTheGears)
{
    // An impulse 10 ms into a 20 ms change is heard in both gears at exactly half of what each
    // gear alone gives it.
    const int change = 4800, at = change + 480;
    auto response = [&] (int firstGear, int secondGear) {
        Rig rig (Settings {});
        rig.engine->setGear (firstGear);
        rig.engine->reset();
        Signal in (48000);
        in.impulse (at);
        return rig.run (in, 64, 2, [&] (int start) { if (start >= change) rig.engine->setGear (secondGear); });
    };

    const auto split = response (0, 2);
    const auto slapAlone = response (0, 0);
    const auto quarterAlone = response (2, 2);
    const int slap = at + gearOnsets (0).left, quarter = at + gearOnsets (2).left;
    for (int i = slap; i < slap + 200; ++i)
        EXPECT_NEAR (split.left[(size_t) i], 0.5f * slapAlone.left[(size_t) i], 1e-7f);
    for (int i = quarter; i < quarter + 200; ++i)
        EXPECT_NEAR (split.left[(size_t) i], 0.5f * quarterAlone.left[(size_t) i], 1e-7f);
    EXPECT_GT (peak (slapAlone.left, slap, slap + 200), 0.01);
    EXPECT_GT (peak (quarterAlone.left, quarter, quarter + 200), 0.01);
}

TEST (VoiceChange, FiveVoicesAtMostAndTheFifthStartFadesTheOldestOverTwentyMilliseconds)
{
    // Gear 1 plays a steady tone's slap; quick changes through 2, 3, 4, 5 (delays of 12000 and more,
    // so nothing else sounds yet). The fifth start fades gear 1's voice out over 20 ms (960 samples).
    auto run = [] (bool sixthStart) {
        Rig rig (Settings {});
        Signal in (48000);
        in.tone (0, 48000, 1000.0, 0.5f, 48000.0);
        const int t = 9600;
        int voicesAfterFifth = 0;
        auto out = rig.run (in, 64, 2, [&] (int start) {
            const int step = (start - t) / 64;
            if (start >= t && step < 4)
                rig.engine->setGear (1 + step);
            if (start == t + 256)
                voicesAfterFifth = rig.engine->activeVoiceCount();
            if (sixthStart && start == t + 256)
                rig.engine->setGear (5);
        });
        return std::make_pair (out, voicesAfterFifth);
    };

    const int fadeStart = 9600 + 192, fade = 960;
    const auto [out, voices] = run (false);
    EXPECT_EQ (voices, 5);
    const double level = peak (out.left, fadeStart - 480, fadeStart);
    EXPECT_NEAR (level, 0.5 * 0.1995, 0.01);
    EXPECT_NEAR (peak (out.left, fadeStart + fade / 2 - 24, fadeStart + fade / 2 + 24), level / 2, level * 0.06);
    EXPECT_GT (peak (out.left, fadeStart + fade - 48, fadeStart + fade), 0.0);
    EXPECT_EQ (peak (out.left, fadeStart + fade, 9600 + 12000), 0.0);
    EXPECT_EQ (peak (out.right, fadeStart + fade, 9600 + 12000), 0.0);
    EXPECT_GT (peak (out.left, 9600 + 12000, 9600 + 12200), 0.01); // gear 2 still rings

    // A sixth start within those 20 ms takes the fading voice at once, and the next oldest
    // (gear 2) fades instead: its echoes never come, gear 3's do.
    const auto [out6, voices6] = run (true);
    EXPECT_EQ (voices6, 5);
    EXPECT_GT (peak (out6.left, fadeStart, fadeStart + 64), 0.5 * level);
    EXPECT_EQ (peak (out6.left, 9600 + 256, 9600 + 12000 + 2000), 0.0);
    EXPECT_GT (peak (out6.left, 9600 + 64 + 24000, 9600 + 64 + 24200), 0.01);
}

TEST (VoiceChange, TempoMovesOverOnePercentRestartTheVoice)
{
    struct Case { int gear; double from, to; int delayAfter; bool restarts; };
    const Case cases[] = {
        { 2, 120.0, 122.0, 23607, true },   // 1.6 %
        { 2, 120.0, 121.0, 24000, false },  // 0.8 %: keeps its delay
        { 2, 120.0, 118.0, 24407, true },
        { 3, 120.0, 121.0, 18000, false },
        { 3, 120.0, 123.0, 17561, true },
        { 0, 120.0, 60.0, 5280, false },    // gear 1 never follows the tempo
        { 0, 120.0, 300.0, 5280, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("gear index " + std::to_string (c.gear) + ", " + std::to_string (c.from) + " -> " + std::to_string (c.to));
        Settings s;
        s.gear = c.gear;
        s.bpm = c.from;
        Rig rig (s);
        Signal in (size_t (10000 + c.delayAfter + 500));
        in.impulse (10000);
        const auto out = rig.run (in, 64, 2, [&] (int start) { if (start >= 4800) rig.engine->setTempo (c.to); });
        EXPECT_EQ (firstAbove (out.left, 0) - 10000, c.delayAfter);
        EXPECT_EQ (rig.engine->activeVoiceCount(), c.restarts ? 2 : 1);
    }
}

TEST (VoiceChange, ReleasedVoiceFreesItsSlotOnceSilent)
{
    Settings s;
    s.gear = 1;
    Rig rig (s);
    Signal in (48000 * 4);
    in.noise (0, 4800, 0.5f);
    rig.run (in, 512, 2, [&] (int start) { if (start >= 9600) rig.engine->setGear (0); });
    EXPECT_EQ (rig.engine->activeVoiceCount(), 1);
    EXPECT_EQ (rig.engine->voice (rig.engine->currentVoiceSlot()).gear(), 0);
}

TEST (VoiceChange, ResetSilencesEverything)
{
    Settings s;
    s.gear = 4;
    Rig rig (s);
    Signal in (48000 * 2);
    in.noise (0, 48000, 0.5f);
    rig.run (in);
    rig.engine->setGear (1);
    rig.engine->reset();
    EXPECT_EQ (rig.engine->activeVoiceCount(), 1);
    const auto out = rig.run (Signal (48000 * 3));
    EXPECT_EQ (peak (out.left, 0, out.size()), 0.0);
    EXPECT_EQ (peak (out.right, 0, out.size()), 0.0);
}

TEST (VoiceChange, NoClickWhenTheGearChangesUnderASteadyTone)
{
    // The largest step between neighbouring output samples across a change stays within what the
    // two gears give on their own: the new voice fades in and the old one out, nothing jumps.
    auto largestStep = [] (int firstGear, int secondGear) {
        Settings s;
        s.gear = firstGear;
        Rig rig (s);
        Signal in (48000 * 4);
        in.tone (0, in.size(), 440.0, 0.5f, s.sampleRate);
        const auto out = rig.run (in, 128, 2, [&] (int start) { if (start >= 48000 + 3000) rig.engine->setGear (secondGear); });
        double step = 0.0;
        for (size_t i = 48000; i < out.left.size(); ++i)
            step = std::max ({ step, (double) std::abs (out.left[i] - out.left[i - 1]),
                               (double) std::abs (out.right[i] - out.right[i - 1]) });
        return step;
    };

    const int pairs[][2] = { { 1, 2 }, { 2, 3 }, { 3, 4 }, { 0, 4 }, { 4, 0 } };
    for (const auto& p : pairs)
    {
        SCOPED_TRACE ("gear index " + std::to_string (p[0]) + " -> " + std::to_string (p[1]));
        const double bound = largestStep (p[0], p[0]) + largestStep (p[1], p[1]);
        EXPECT_LE (largestStep (p[0], p[1]), bound * 1.05);
    }
}
