// Gear "R" inside the echo engine: rising repeats bouncing between the sides, grain sizes, retirement.

#include "EchoEngine.h"
#include "EngineRender.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvane;
using namespace corvanetest;

namespace
{
// Gear indices count from 0, so this is the sixth gear; indices 0 to 4 are the ones the tests
// below expect to be unpitched.
constexpr int reverseGear = 5;
const double stepRatio = std::pow (2.0, 0.75 / 12.0);
} // namespace

TEST (ReverseGear, EachRepeatRisesThreeQuartersOfASemitoneAndSwapsSides)
{
    for (double sr : { 8000.0, 44100.0, 48000.0, 96000.0, 384000.0 })
    {
        SCOPED_TRACE (sr);
        const double bpm = 120.0;
        auto engine = makeEngine (sr, reverseGear, bpm, true);
        const int beat = (int) std::lround (60.0 / bpm * sr);
        // Every window below is placed by the beat, so a different delay ends the test here
        // instead of giving misleading measurements.
        ASSERT_EQ (engine->voice (0).delay(), beat);

        const double hz = 440.0;
        // At 120 BPM a beat is 0.5 s, so the 0.2 s repeats cannot overlap. The third ends near 1.8
        // s, inside the 2.1 s of input.
        const int from = (int) (0.1 * sr), length = (int) (0.2 * sr);
        std::vector<float> input ((size_t) (from + 4 * beat), 0.0f);
        addBurst (input, from, length, hz, 0.5, sr);
        const auto out = render (*engine, input);

        double previousLouder = 0.0;
        for (int k = 1; k <= 3; ++k)
        {
            SCOPED_TRACE (testing::Message() << "repeat " << k);
            // Inside the burst's k-th repeat, clear of its edges by the heads' reach on every pass.
            const int margin = (int) (k * 0.015 * sr);
            const int a = from + k * beat + margin, b = from + length + k * beat - margin;
            const double leftRms = rms (out.left, a, b), rightRms = rms (out.right, a, b);
            const bool leftLouder = leftRms > rightRms;
            EXPECT_EQ (leftLouder, k % 2 == 1) << "left " << leftRms << " right " << rightRms;
            // The quieter side need not be silent; a factor of 1.2 only rules out a near tie
            // deciding the side.
            EXPECT_GT (std::max (leftRms, rightRms), 1.2 * std::min (leftRms, rightRms));

            const auto& louder = leftLouder ? out.left : out.right;
            const double expected = hz * std::pow (stepRatio, k);
            // The band of 10 % either way also holds the previous repeat's pitch, 75 cents lower,
            // so a repeat that failed to rise would be found there and miss the 1 cent limit.
            const double measured = peakFrequency (louder, a, b, expected * 0.9, expected * 1.1, sr);
            EXPECT_NEAR (cents (measured / expected), 0.0, 1.0) << "measured " << measured << " Hz, expected " << expected;
            EXPECT_NEAR (cents (zeroCrossingFrequency (louder, a, b, sr) / expected), 0.0, 5.0);

            // Nothing is left at the frequency of the repeat before.
            const double residue = toneMagnitude (louder, a, b, hz * std::pow (stepRatio, k - 1), sr);
            EXPECT_LT (residue, 0.1 * toneMagnitude (louder, a, b, expected, sr));

            // No clicks: no step larger than the repeat's own steepest slope allows.
            const double amplitude = std::sqrt (2.0) * std::max (leftRms, rightRms);
            // A sine of amplitude A moves at most 2 pi f A / sr per sample, and A is the RMS times
            // the square root of 2. At 48 kHz the first repeat may step by about 0.078 A,
            // including the 30 % slack.
            EXPECT_LT (largestStep (louder, a, b), 1.3 * amplitude * 2.0 * M_PI * expected / sr);
            previousLouder = std::max (leftRms, rightRms);
        }
        EXPECT_GT (previousLouder, 0.0);
    }
}

TEST (ReverseGear, GrainSizesFollowTheSampleRate)
{
    struct Case { double sr; int grain, search, match, stride; };
    // The lengths are fixed times, 80 ms, 12 ms and about 5.8 ms, rounded to whole samples: 44100
    // * 0.012 = 529.2 gives 529. The stride doubles at 96 kHz, which keeps match over stride near
    // 139, as at 48 kHz.
    for (const Case c : { Case { 44100.0, 3528, 529, 256, 2 }, Case { 48000.0, 3840, 576, 278, 2 }, Case { 96000.0, 7680, 1152, 557, 4 } })
    {
        SCOPED_TRACE (c.sr);
        auto engine = makeEngine (c.sr, reverseGear, 120.0, true);
        EXPECT_EQ (engine->voiceSizes().grainLength, c.grain);
        EXPECT_EQ (engine->voiceSizes().searchLength, c.search);
        EXPECT_EQ (engine->voiceSizes().matchLength, c.match);
        EXPECT_EQ (engine->voiceSizes().matchStride, c.stride);

        const auto& voice = engine->voice (engine->currentVoiceSlot());
        ASSERT_TRUE (voice.isPitched());
        for (int side = 0; side < 2; ++side)
        {
            const auto& s = voice.shifter (side);
            EXPECT_EQ (s.grain, c.grain);
            EXPECT_EQ (s.search, c.search);
            EXPECT_EQ (s.match, c.match);
            EXPECT_EQ (s.stride, c.stride);
            // The rate is read back from the shifter, so this checks the relation and not the rate
            // itself. At 48 kHz it is 24000 + 1920 * rate.
            EXPECT_DOUBLE_EQ (s.centreOffset, voice.delay() + c.grain * s.rate * 0.5);
        }
    }
}

TEST (ReverseGear, NewVoiceHeadsWaitAtTheCentreOffsetUntilTheLineHoldsSound)
{
    const double sr = 48000.0;
    auto engine = makeEngine (sr, reverseGear, 120.0, true);
    // 28800 samples, longer than the 24000 sample delay, so the heads have had a full delay in
    // which to drift. The comparison below is exact: they must not have moved at all.
    std::vector<float> silence ((size_t) (0.6 * sr), 0.0f);
    render (*engine, silence);
    const auto& voice = engine->voice (engine->currentVoiceSlot());
    for (int side = 0; side < 2; ++side)
    {
        const auto& s = voice.shifter (side);
        EXPECT_EQ (s.headOffset[0], s.centreOffset);
        EXPECT_EQ (s.headOffset[1], s.centreOffset);
    }
}

TEST (ReverseGear, GearsWithoutPitchNeverTouchTheirShifters)
{
    const double sr = 48000.0;
    // A default-constructed shifter is the reference, so the test holds whatever the defaults are.
    const PitchShifter untouched;
    for (int gear = 0; gear < 5; ++gear)
    {
        SCOPED_TRACE (gear);
        auto engine = makeEngine (sr, gear, 120.0, true);
        std::vector<float> input ((size_t) sr, 0.0f);
        // The burst puts real signal through the voice; silence alone could leave the heads still
        // even if the shifters were running.
        addBurst (input, 2000, 20000, 300.0, 0.5, sr);
        render (*engine, input);
        const auto& voice = engine->voice (engine->currentVoiceSlot());
        EXPECT_FALSE (voice.isPitched());
        for (int side = 0; side < 2; ++side)
        {
            const auto& s = voice.shifter (side);
            EXPECT_EQ (s.rate, untouched.rate);
            EXPECT_EQ (s.grain, untouched.grain);
            EXPECT_EQ (s.headOffset[0], untouched.headOffset[0]);
            EXPECT_EQ (s.headPhase[0], untouched.headPhase[0]);
            EXPECT_EQ (s.headPhase[1], untouched.headPhase[1]);
        }
    }
}

// A released pitched voice may still have sound within the heads' reach after its outputs fell
// silent, so it waits the search span and a grain longer than an unpitched voice.
TEST (ReverseGear, ReleasedVoiceRetiresAfterTheExtraSearchAndGrainOfSilence)
{
    for (double sr : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (sr);
        auto engine = makeEngine (sr, reverseGear, 120.0, true);
        std::vector<float> block (64, 0.0f), right (64, 0.0f);
        for (int i = 0; i < 40; ++i)
            engine->process (block.data(), right.data(), 1, (int) block.size());

        // Slot and sample position are taken before the gear change, so the loop below follows the
        // outgoing voice and the release time can be checked against the next sample due.
        const int slot = engine->currentVoiceSlot();
        const auto& voice = engine->voice (slot);
        const int64_t released = engine->nextSample();
        engine->setGear (2);

        int64_t processed = 0;
        float one = 0.0f, oneRight = 0.0f;
        // One sample per call makes the count exact to the sample. The cap of four seconds ends
        // the loop if the voice never retires.
        while (voice.isActive() && processed < 4 * (int64_t) sr)
        {
            engine->process (&one, &oneRight, 1, 1);
            ++processed;
        }

        EXPECT_EQ (voice.releasedAt(), released);
        // Release time and delay are read once the voice has retired, so retiring must leave both
        // intact.
        const int64_t unpitchedWait = 64 + voice.delay();
        // At 48 kHz the waits are 24064 + 576 + 3840 = 28480 samples, with the fade and two single
        // samples on top.
        const int64_t expected = engine->voiceSizes().fadeLength + 1 + unpitchedWait + engine->voiceSizes().searchLength + engine->voiceSizes().grainLength + 1;
        EXPECT_EQ (processed, expected);
    }
}
