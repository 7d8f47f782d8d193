// The reverse gear's two-head granular pitch shifter, driven on its own over a plain delay line.

#include "PitchShifter.h"
#include "Dispatch.h"
#include "SearchOracle.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using namespace corvane;
using namespace corvanetest;
using corvane::test::plainReseed;

namespace
{
const double threeQuarterRatio = std::pow (2.0, 0.75 / 12.0);

struct GrainSizes
{
    int grain, search, match, stride;
};

// The lengths the echo engine hands every pitched voice.
GrainSizes grainSizesFor (double sr)
{
    return { std::max (2, (int) std::lround (0.08 * sr)), (int) std::lround (0.012 * sr),
             std::max (1, (int) std::lround (0.0058 * sr)), std::max (1, (int) std::lround (sr / 22050.0)) };
}

// A delay line written one sample at a time and read back through a shifter, as a pitched voice does.
struct ShiftedLine
{
    ShiftedLine (double sampleRate, int delay, int lineSize, int64_t start = 0)
        : sr (sampleRate), buffer ((size_t) lineSize, 0.0f), n (start)
    {
        view.samples = buffer.data();
        view.size = lineSize;
        view.startSample = start;
        const auto sizes = grainSizesFor (sr);
        shifter.setup (0.75, delay, sizes.grain, sizes.search, sizes.match, sizes.stride);
    }

    // Reads sample n through the shifter, then writes x(n) into the line.
    float step (float x)
    {
        const float y = shifter.read (view, n);
        buffer[(size_t) (n % view.size)] = x;
        ++n;
        return y;
    }

    double sr;
    std::vector<float> buffer;
    LineView view;
    PitchShifter shifter;
    int64_t n;
};

int lineSizeFor (double sr) { return (int) std::ceil (3.0 * sr) + (int) std::ceil (0.02 * sr) + 2; }
} // namespace

TEST (PitchShifter, SetupTakesTheEnginesGrainSizes)
{
    struct Case { double sr; int delay; GrainSizes engine; GrainSizes expected; };
    const Case cases[] {
        { 44100.0, 22050, { 3528, 529, 256, 2 }, { 3528, 529, 256, 2 } },
        { 96000.0, 48000, { 7680, 1152, 557, 4 }, { 7680, 1152, 557, 4 } },
        { 44100.0, 22050, { 3529, 529, 256, 2 }, { 3528, 529, 256, 2 } },  // odd grain rounds down to even
        { 8000.0, 100, { 1, -3, 0, 0 }, { 2, 0, 1, 1 } },                  // floors of each length
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sr);
        PitchShifter s;
        s.setup (0.75, c.delay, c.engine.grain, c.engine.search, c.engine.match, c.engine.stride);
        EXPECT_EQ (s.grain, c.expected.grain);
        EXPECT_EQ (s.search, c.expected.search);
        EXPECT_EQ (s.match, c.expected.match);
        EXPECT_EQ (s.stride, c.expected.stride);
        EXPECT_NEAR (s.rate, 0.0442738, 1e-7);
        EXPECT_DOUBLE_EQ (s.centreOffset, c.delay + s.grain * s.rate * 0.5);
        EXPECT_EQ (s.headPhase[0], 0);
        EXPECT_EQ (s.headPhase[1], s.grain / 2);
    }
}

TEST (PitchShifter, SilentLineKeepsBothHeadsAtTheCentreOffset)
{
    const double sr = 44100.0;
    ShiftedLine silent (sr, 22050, lineSizeFor (sr));
    for (int i = 0; i < 5 * 3528; ++i)
        ASSERT_EQ (silent.step (0.0f), 0.0f);
    EXPECT_EQ (silent.shifter.headOffset[0], silent.shifter.centreOffset);
    EXPECT_EQ (silent.shifter.headOffset[1], silent.shifter.centreOffset);

    // Stale sound left in the line before the voice started must read as silence.
    ShiftedLine stale (sr, 22050, lineSizeFor (sr), 1000000);
    for (size_t i = 0; i < stale.buffer.size(); ++i)
        stale.buffer[i] = (float) std::sin (0.05 * (double) i);
    for (int i = 0; i < 5 * 3528; ++i)
    {
        const float y = stale.shifter.read (stale.view, stale.n++);
        ASSERT_EQ (y, 0.0f) << "sample " << i;
    }
    EXPECT_EQ (stale.shifter.headOffset[0], stale.shifter.centreOffset);
    EXPECT_EQ (stale.shifter.headOffset[1], stale.shifter.centreOffset);
}

TEST (PitchShifter, HannWindowByRecurrenceMatchesTheCosine)
{
    for (int length : { 2, 16, 3528, 7680, 30720 })
        for (int start : { 0, length / 2 })
        {
            HannPhasor w;
            w.reset (start, length);
            double worst = 0.0;
            for (int p = start; p < start + length; ++p)
                worst = std::max (worst, std::abs (w.next() - (0.5 - 0.5 * std::cos (2.0 * M_PI * p / length))));
            EXPECT_LT (20.0 * std::log10 (worst + 1e-300), -100.0) << "length " << length << " start " << start;
        }
}

TEST (PitchShifter, SineComesBackThreeQuartersOfASemitoneHigherWithoutClicks)
{
    struct Case { double sr; double hz; };
    for (const Case c : { Case { 44100.0, 110.0 }, Case { 44100.0, 440.0 }, Case { 44100.0, 1500.0 },
                          Case { 96000.0, 220.0 }, Case { 48000.0, 3000.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.sr << " Hz rate, " << c.hz << " Hz tone");
        const int delay = (int) std::lround (0.5 * c.sr);
        ShiftedLine line (c.sr, delay, lineSizeFor (c.sr));
        const int total = delay + (int) (2.0 * c.sr);
        std::vector<float> out ((size_t) total);
        for (int i = 0; i < total; ++i)
            out[(size_t) i] = line.step ((float) std::sin (2.0 * M_PI * c.hz * i / c.sr));

        const int from = delay + (int) (0.2 * c.sr);
        const double f = zeroCrossingFrequency (out, from, total, c.sr);
        EXPECT_NEAR (cents (f / (c.hz * threeQuarterRatio)), 0.0, 0.5) << "measured " << f << " Hz";

        // Steady level and no step larger than the shifted sine's own steepest slope allows.
        EXPECT_NEAR (rms (out, from, total), std::sqrt (0.5), 0.05);
        const double slope = 2.0 * M_PI * c.hz * threeQuarterRatio / c.sr;
        EXPECT_LT (largestStep (out, from, total), 1.25 * slope);

        // The heads meet in phase: the level holds steady through every crossfade.
        const int period = (int) std::ceil (c.sr / (c.hz * threeQuarterRatio));
        float lowestPeak = 1.0f;
        for (int a = from; a + period <= total; a += period / 2)
        {
            float peak = 0.0f;
            for (int i = a; i < a + period; ++i)
                peak = std::max (peak, std::abs (out[(size_t) i]));
            lowestPeak = std::min (lowestPeak, peak);
        }
        EXPECT_GT (20.0 * std::log10 (lowestPeak), -0.5) << "dip " << 20.0 * std::log10 (lowestPeak) << " dB";
    }
}

TEST (PitchShifter, OutputStartsOneDelayLater)
{
    const double sr = 48000.0;
    const int delay = 24000;
    ShiftedLine line (sr, delay, lineSizeFor (sr));
    std::vector<float> out ((size_t) (delay + 12000));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = line.step (i < 4800 ? (float) std::sin (2.0 * M_PI * 500.0 * (double) i / sr) : 0.0f);

    // Nothing before the delay minus the search reach, the tone by the delay plus the grain drift.
    const auto sizes = grainSizesFor (sr);
    const int reach = sizes.search / 2 + (int) (sizes.grain * line.shifter.rate) + 4;
    EXPECT_EQ (rms (out, 0, delay - reach), 0.0);
    EXPECT_GT (rms (out, delay + reach, delay + 4000), 0.5);
}

namespace
{
struct SearchSignal
{
    const char* name;
    double sr;
    std::function<float (int64_t)> x;
};

float noiseAt (int64_t i)
{
    uint32_t h = (uint32_t) i * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return (float) ((h & 0xffff) / 32768.0 - 1.0);
}

float voicedAt (int64_t i, double sr)
{
    const double t = i / sr;
    const double phase = 2.0 * M_PI * (180.0 * t - 180.0 * 0.02 / (2.0 * M_PI * 5.0) * std::cos (2.0 * M_PI * 5.0 * t));
    double y = 0.0;
    for (int h = 1; h <= 12; ++h)
        y += std::sin (h * phase) / (h * (1.0 + 0.2 * h));
    return (float) (0.6 * y);
}
} // namespace

// The fast search (contiguous copies, vectorised sums, sliding energy) must land every head on the
// offset the sample-by-sample search picks. A short line makes the windows cross the wrap often.
TEST (PitchShifter, FastSearchPicksTheSameOffsetsAsThePlainSearch)
{
    const std::vector<SearchSignal> signals {
        { "sine", 44100.0, [] (int64_t i) { return (float) std::sin (2.0 * M_PI * 440.0 * i / 44100.0); } },
        { "voiced", 44100.0, [] (int64_t i) { return voicedAt (i, 44100.0); } },
        { "voiced 96k", 96000.0, [] (int64_t i) { return voicedAt (i, 96000.0); } },
        { "voiced 8k", 8000.0, [] (int64_t i) { return voicedAt (i, 8000.0); } },
        { "noise", 48000.0, [] (int64_t i) { return noiseAt (i); } },
        { "gated bursts", 48000.0, [] (int64_t i) { return (i / 3000) % 3 == 0 ? 0.0f : voicedAt (i, 48000.0) * 0.01f; } },
    };

    for (const auto& sig : signals)
    {
        SCOPED_TRACE (sig.name);
        const int delay = (int) std::lround (0.25 * sig.sr);
        const int64_t start = 777;
        ShiftedLine line (sig.sr, delay, delay + (int) (0.05 * sig.sr), start);
        const int64_t end = start + delay + (int64_t) (1.2 * sig.sr);
        int compared = 0, differing = 0;
        for (int64_t n = start; n < end; ++n)
        {
            if ((n - start) % 397 == 0 && n > start + delay - sig.sr * 0.02)
                for (int k = 0; k < 2; ++k)
                {
                    PitchShifter fast = line.shifter, narrow = line.shifter, plain = line.shifter;
                    fast.reseedHead (k, line.view, n);
                    {
                        const wide::ScopedAllow width (false);
                        narrow.reseedHead (k, line.view, n);
                    }
                    plainReseed (plain, k, line.view, n);
                    ++compared;
                    // The 256-bit sums (where the processor has them) are the 128-bit ones bit for bit.
                    EXPECT_EQ (fast.headOffset[k], narrow.headOffset[k]) << "n " << n << " head " << k;
                    if (fast.headOffset[k] != plain.headOffset[k])
                    {
                        ++differing;
                        ADD_FAILURE() << "n " << n << " head " << k << ": fast " << fast.headOffset[k]
                                      << " plain " << plain.headOffset[k];
                    }
                }
            line.step (sig.x (n));
        }
        EXPECT_GT (compared, 40);
        EXPECT_EQ (differing, 0);
    }
}

TEST (PitchShifter, TheEnginesSearchSizesAreNeverCut)
{
    // The stride grows with the rate, so the strided search fits the scratch at any rate; the
    // worst cases sit where the stride rounds down (just below 1.5 and 2.5 times 22050 Hz).
    for (double sr : { 1000.0, 8000.0, 22050.0, 33074.0, 44100.0, 48000.0, 55124.0, 96000.0, 192000.0, 384000.0, 1.0e6, 1.0e7 })
    {
        SCOPED_TRACE (sr);
        const auto sizes = grainSizesFor (sr);
        PitchShifter s;
        s.setup (0.75, (int) sr, sizes.grain, sizes.search, sizes.match, sizes.stride);
        EXPECT_EQ (s.search, sizes.search);
        EXPECT_EQ (s.match, sizes.match);
    }
}

TEST (PitchShifter, SearchesTooLongForTheScratchAreCutAndStillMatchThePlainSearch)
{
    struct Case { int search, match, stride; };
    for (const Case c : { Case { 5000, 4000, 1 }, Case { 3000, 300, 1 }, Case { 20000, 9000, 3 } })
    {
        SCOPED_TRACE (testing::Message() << "search " << c.search << ", match " << c.match << ", stride " << c.stride);
        const double sr = 48000.0;
        const int delay = 24000;
        ShiftedLine line (sr, delay, lineSizeFor (sr), 500);
        line.shifter.setup (0.75, delay, 3840, c.search, c.match, c.stride);
        const auto& s = line.shifter;
        const int taps = (s.match + s.stride - 1) / s.stride;
        EXPECT_LE (taps, PitchShifter::scratchCapacity / 2);
        EXPECT_LE (s.search / s.stride + taps, PitchShifter::scratchCapacity);
        EXPECT_LT (s.search + s.match, c.search + c.match);

        int differing = 0, compared = 0;
        for (int64_t n = line.n; n < 500 + delay + (int64_t) (0.5 * sr); ++n)
        {
            if (n > 500 + delay && (n - 500) % 997 == 0)
            {
                PitchShifter fast = line.shifter, plain = line.shifter;
                fast.reseedHead (0, line.view, n);
                plainReseed (plain, 0, line.view, n);
                differing += fast.headOffset[0] != plain.headOffset[0] ? 1 : 0;
                ++compared;
            }
            line.step (voicedAt (n, sr));
        }
        EXPECT_GT (compared, 10);
        EXPECT_EQ (differing, 0);
    }
}

TEST (PitchShifter, SearchFollowsANewSetupOfTheSameShifter)
{
    // A voice slot taken over by a voice with another delay or pitch step, or a shifter given
    // another distance weight: the searches that follow weigh their candidates for the new
    // settings, as the plain search does.
    const double sr = 48000.0;
    const int delay = (int) std::lround (0.25 * sr);
    const int64_t start = 321;
    ShiftedLine line (sr, delay, 2 * delay, start);
    for (int64_t n = start; n < start + delay + (int64_t) (0.6 * sr); ++n)
        line.step (voicedAt (n, sr));

    // A heavy distance weight first, so that the weights decide between the signal's periods.
    PitchShifter searched = line.shifter;
    searched.distancePenalty = 2.0;
    searched.reseedHead (0, line.view, line.n);

    struct Change
    {
        int delay;
        double semitones, weight;
    };
    const auto sizes = grainSizesFor (sr);
    for (const Change change : { Change { delay - 250, 0.75, 2.0 }, Change { delay + 131, 3.0, 2.0 }, Change { delay, 0.75, 0.0 } })
    {
        SCOPED_TRACE (testing::Message() << "delay " << change.delay << ", " << change.semitones << " semitones, weight " << change.weight);
        int differing = 0;
        for (int64_t n = line.n - (int64_t) (0.3 * sr); n <= line.n; n += 397)
        {
            PitchShifter fast = searched;
            fast.setup (change.semitones, change.delay, sizes.grain, sizes.search, sizes.match, sizes.stride);
            fast.distancePenalty = change.weight;
            PitchShifter plain = fast;
            fast.reseedHead (1, line.view, n);
            plainReseed (plain, 1, line.view, n);
            differing += fast.headOffset[1] != plain.headOffset[1] ? 1 : 0;
        }
        EXPECT_EQ (differing, 0);
    }
}

namespace
{
// Each head read straight from its grain start: P = n - (offset - phase * rate), a cosine window and
// the plain search. The shifter carries positions and window from sample to sample instead.
float referenceRead (PitchShifter& s, const LineView& line, int64_t n)
{
    double sum = 0.0;
    for (int k = 0; k < 2; ++k)
    {
        if (s.headPhase[k] >= s.grain)
            plainReseed (s, k, line, n);
        const double p = (double) n - (s.headOffset[k] - s.headPhase[k] * s.rate);
        const int64_t i = (int64_t) std::floor (p);
        const double t = p - std::floor (p);
        const double a = line.at (i - 1), b = line.at (i), c = line.at (i + 1), d = line.at (i + 2);
        const double y = (((a - 2.5 * b + 2.0 * c - 0.5 * d) + (1.5 * (b - c) + 0.5 * (d - a)) * t) * t + 0.5 * (c - a)) * t + b;
        sum += y * (0.5 - 0.5 * std::cos (2.0 * M_PI * s.headPhase[k] / s.grain));
        ++s.headPhase[k];
    }
    return (float) sum;
}
} // namespace

TEST (PitchShifter, ReadMatchesTheDirectFormulaAcrossGrainsAndTheLineWrap)
{
    for (double sr : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (sr);
        const int delay = (int) std::lround (0.25 * sr);
        const int64_t start = 123457;
        ShiftedLine line (sr, delay, delay + (int) (0.05 * sr), start);
        PitchShifter reference = line.shifter;
        double worst = 0.0;
        for (int64_t n = start; n < start + delay + (int64_t) (1.5 * sr); ++n)
        {
            const float expected = referenceRead (reference, line.view, n);
            const float got = line.step (voicedAt (n, sr));
            worst = std::max (worst, (double) std::abs (got - expected));
        }
        EXPECT_LT (worst, 1e-6);
        EXPECT_EQ (line.shifter.headOffset[0], reference.headOffset[0]);
        EXPECT_EQ (line.shifter.headOffset[1], reference.headOffset[1]);
    }
}

TEST (PitchShifter, RunsOfReadsGiveEachReadBitForBit)
{
    // Pieces of several lengths (a voice reads a piece ahead of its filters), across grain starts,
    // the line's wrap and the silence before the line's start; a voice's two shifters side by side
    // over different lines; in the 128-bit form and, where the processor has it,
    // the 256-bit one. The lines start clean, or hold what an earlier voice left in them (which
    // is never heard: before the start is silence), and the voice starts at the engine's first
    // sample or later; the two side by side step their windows' phasors, or take the windows from
    // a table made for their grain as an engine shares it among its voices.
    struct Case
    {
        double sr;
        int64_t start;
        bool leftOver;
    };
    const Case cases[] = { { 44100.0, 98765, false }, { 96000.0, 98765, false }, { 44100.0, 98765, true }, { 48000.0, 0, true } };
    for (bool wideAllowed : { false, true })
    for (const auto& c : cases)
    {
        const wide::ScopedAllow width (wideAllowed);
        const double sr = c.sr;
        SCOPED_TRACE (testing::Message() << sr << (wide::inUse() ? " Hz, 256-bit" : " Hz, 128-bit") << ", start " << c.start
                                         << (c.leftOver ? ", lines not clean" : ""));
        const int delay = (int) std::lround (0.25 * sr);
        const int lineSize = delay + (int) (0.05 * sr);
        const int64_t start = c.start;
        ShiftedLine stepLeft (sr, delay, lineSize, start), stepRight (sr, delay, lineSize, start);
        ShiftedLine pairLeft (sr, delay, lineSize, start), pairRight (sr, delay, lineSize, start);
        if (c.leftOver)
            for (auto* line : { &stepLeft, &stepRight, &pairLeft, &pairRight })
                for (size_t i = 0; i < line->buffer.size(); ++i)
                    line->buffer[i] = 0.5f * voicedAt ((int64_t) i * 3 + 11, sr);
        const int pieces[] = { 1, 37, 512, 3, 1000, 64 };
        std::vector<float> gotLeft, gotRight;
        int differingPair = 0;
        for (int p = 0; pairLeft.n < start + delay + (int64_t) (2.0 * sr); ++p)
        {
            const int m = pieces[p % 6];
            gotLeft.resize ((size_t) m);
            gotRight.resize ((size_t) m);
            PitchShifter::readRuns (pairLeft.shifter, pairLeft.view, gotLeft.data(),
                                    pairRight.shifter, pairRight.view, gotRight.data(), pairLeft.n, m);
            for (int j = 0; j < m; ++j)
            {
                const float x = voicedAt (pairLeft.n, sr), y = 0.5f * voicedAt (pairLeft.n + 777, sr);
                const float left = stepLeft.step (x), right = stepRight.step (y);
                differingPair += (left != gotLeft[(size_t) j] ? 1 : 0) + (right != gotRight[(size_t) j] ? 1 : 0);
                pairLeft.buffer[(size_t) (pairLeft.n % lineSize)] = x;
                pairRight.buffer[(size_t) (pairRight.n % lineSize)] = y;
                ++pairLeft.n;
                ++pairRight.n;
            }
        }
        EXPECT_EQ (differingPair, 0);
    }
}
