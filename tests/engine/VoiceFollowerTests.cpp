// The follower that judges the voice's presence against the input's own decaying peak.

#include "VoiceFollower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace corvane;

namespace
{
VoiceFollower preparedFollower (double sr, double bpm)
{
    VoiceFollower f;
    f.prepare (sr);
    f.setTempo (bpm);
    return f;
}
} // namespace

TEST (VoiceFollower, SteadyToneHoldsTheEnvelopeNearOne)
{
    const double sr = 48000.0;
    for (double hz : { 90.0, 440.0, 2500.0 })
        for (double levelDb : { -50.0, -20.0, 0.0 })
        {
            auto f = preparedFollower (sr, 120.0);
            const double amplitude = std::pow (10.0, levelDb / 20.0);
            float lowest = 1.0f;
            for (int i = 0; i < (int) (2.0 * sr); ++i)
            {
                const float e = f.update ((float) (amplitude * std::sin (2.0 * M_PI * hz * i / sr)));
                // The first 50 ms are ten times the 5 ms attack, which leaves the envelope within
                // 0.01 % of its target; a lower value after that would be a sag between crests.
                if (i > (int) (0.05 * sr))
                    lowest = std::min (lowest, e);
            }
            EXPECT_GT (lowest, 0.97f) << hz << " Hz at " << levelDb << " dB";
            EXPECT_NEAR (f.peakDb, levelDb, 0.1) << hz << " Hz at " << levelDb << " dB";
        }
}

TEST (VoiceFollower, ReleaseLastsOneEighthNoteWithinLimits)
{
    // An eighth note lasts 30 / bpm seconds, held between 0.12 and 0.4: 120 BPM gives 0.25, 60
    // would give 0.5 and is cut to 0.4, 300 would give 0.1 and is raised to 0.12.
    struct Case { double bpm, seconds; };
    for (double sr : { 44100.0, 96000.0 })
        for (const Case c : { Case { 120.0, 0.25 }, Case { 60.0, 0.4 }, Case { 300.0, 0.12 }, Case { 20.0, 0.4 }, Case { 400.0, 0.12 } })
        {
            auto f = preparedFollower (sr, c.bpm);
            for (int i = 0; i < (int) (0.1 * sr); ++i)
                f.update (0.5f);
            // The attack only approaches 1, so the envelope is set there by hand to time the
            // release from full height.
            f.envelope = 1.0f;

            int samples = 0;
            while (f.update (0.0f) > 0.0f && samples < (int) sr)
                ++samples;
            // The update that returns 0 ends the loop uncounted, hence the + 1. An envelope that
            // never reached 0 would stop the loop after one second, longer than each expected
            // time.
            EXPECT_NEAR ((samples + 1) / sr, c.seconds, 0.001 * c.seconds + 2.0 / sr) << c.bpm << " BPM at " << sr;
        }
}

TEST (VoiceFollower, EnvelopeRisesWithFiveMillisecondAttack)
{
    const double sr = 48000.0;
    auto f = preparedFollower (sr, 120.0);
    for (int i = 0; i < (int) (0.005 * sr); ++i)
        f.update (0.5f);
    // A constant input sits at its own peak, so the target is 1; 240 updates are one time
    // constant, which brings the envelope to about 0.632.
    EXPECT_NEAR (f.envelope, 1.0 - std::exp (-1.0), 0.01);
}

// The held peak is a float stepped down every sample, so its rounding makes the fall a little
// steeper than 3 dB/s (about 1 % at 44.1 to 96 kHz).
TEST (VoiceFollower, PeakFallsThreeDecibelsPerSecondDownToTheFloor)
{
    for (double sr : { 44100.0, 48000.0, 96000.0 })
    {
        auto f = preparedFollower (sr, 120.0);
        f.update (1.0f);
        EXPECT_FLOAT_EQ (f.peakDb, 0.0f);

        // The floor is reached after 70 / 3 = 23.3 s, so seconds 24 to 30 check that the peak
        // stays there.
        for (int second = 1; second <= 30; ++second)
        {
            for (int i = 0; i < (int) sr; ++i)
                f.update (0.0f);
            const double expected = std::max (-3.0 * second, -70.0);
            EXPECT_NEAR (f.peakDb, expected, 0.02 * std::abs (expected)) << "after " << second << " s at " << sr;
        }
        EXPECT_EQ (f.peakDb, -70.0f);
    }
}

TEST (VoiceFollower, PhraseTwentyDecibelsUnderThePeakIsPartlyPresent)
{
    const double sr = 48000.0;
    auto f = preparedFollower (sr, 120.0);
    f.update (1.0f);
    f.update (0.1f);
    // Presence here is (30 - dB under the peak) / 18: 0.1 lies 20 dB under 1.0, which gives 10 /
    // 18 = 0.556.
    EXPECT_NEAR (f.presence, 10.0 / 18.0, 0.001);
    EXPECT_NEAR (f.presence, 0.556, 0.0005);

    // Held on, the phrase gains presence as the old peak decays: 3 dB/s is 1/6 of presence per second.
    for (int i = 0; i < (int) sr; ++i)
        f.update (0.1f);
    EXPECT_NEAR (f.presence, (10.0 + 3.0) / 18.0, 0.002);
    // The target climbs by 1/6 per second, so a 5 ms attack trails it by less than 0.001.
    EXPECT_NEAR (f.envelope, f.presence, 0.002);

    // 30 dB or more under the peak counts as absent, at or above the peak as fully present.
    auto g = preparedFollower (sr, 120.0);
    g.update (1.0f);
    g.update (0.03f);
    EXPECT_EQ (g.presence, 0.0f);
    g.update (1.0f);
    EXPECT_EQ (g.presence, 1.0f);
}

TEST (VoiceFollower, LevelInDecibelsMatchesTheLibraryLogarithm)
{
    double worst = 0.0;
    // Steps of 0.07 % cover -200 to +120 dB. The reference takes the same rounded float, so only
    // the error of the logarithm is measured.
    for (double x = 1.0e-10; x < 1.0e6; x *= 1.0007)
        worst = std::max (worst, std::abs ((double) VoiceFollower::level ((float) x) - 20.0 * std::log10 ((double) (float) x)));
    EXPECT_LT (worst, 2.0e-5);
    // Zero and tiny magnitudes end at -200 dB instead of minus infinity, and the sign is dropped.
    EXPECT_NEAR (VoiceFollower::level (0.0f), -200.0f, 1e-4);
    EXPECT_NEAR (VoiceFollower::level (-1.0e-20f), -200.0f, 1e-4);
    EXPECT_NEAR (VoiceFollower::level (-0.5f), -6.0206f, 1e-4);
}

TEST (VoiceFollower, EnvelopesFollowTheDescriptionSampleBySample)
{
    // The follower as described, one sample at a time with the library's logarithm, against the
    // engine's over blocks of several lengths: the peak, the presence and the envelope agree to
    // within what the fast logarithm's 2e-5 dB can move them.
    for (const double sr : { 44100.0, 8000.0, 96000.0 })
        for (const int blockLength : { 1, 32, 333 })
        {
            SCOPED_TRACE (testing::Message() << sr << " Hz, blocks of " << blockLength);
            auto follower = preparedFollower (sr, 96.0);
            std::vector<float> input ((size_t) (2.0 * sr)), envelopes (input.size());
            for (size_t i = 0; i < input.size(); ++i)
            {
                const double t = (double) i / sr;
                const double phrase = std::fmod (t, 0.7) < 0.4 ? 1.0 : 0.0;
                input[i] = (float) (phrase * 0.3 * std::sin (2.0 * M_PI * 210.0 * t) * (1.0 + 0.5 * std::sin (2.0 * M_PI * 3.0 * t)));
            }
            for (size_t start = 0; start < input.size(); start += (size_t) blockLength)
                follower.process (input.data() + start, envelopes.data() + start, (int) std::min<size_t> ((size_t) blockLength, input.size() - start));

            // In single precision, as the follower keeps its state.
            const float attack = (float) (1.0 - std::exp (-1.0 / (0.005 * sr)));
            const float release = (float) (1.0 / (std::clamp (30.0 / 96.0, 0.12, 0.4) * sr));
            const float decay = (float) (3.0 / sr);
            float peak = -70.0f, e = 0.0f, p = 0.0f;
            double worst = 0.0;
            for (size_t i = 0; i < input.size(); ++i)
            {
                const float level = (float) (20.0 * std::log10 (std::max (std::abs ((double) input[i]), 1.0e-10)));
                peak = std::max (std::max (level, -70.0f), peak - decay);
                p = std::clamp ((level - (peak - 30.0f)) / 18.0f, 0.0f, 1.0f);
                e = p > e ? e + (p - e) * attack : std::max (e - release, p);
                worst = std::max (worst, (double) std::abs (e - envelopes[i]));
            }
            EXPECT_LT (worst, 1.0e-4);
            EXPECT_NEAR (follower.peakDb, peak, 1.0e-3);
            EXPECT_NEAR (follower.presence, p, 1.0e-4);
        }
}
