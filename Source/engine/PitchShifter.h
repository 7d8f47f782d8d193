#pragma once

#include <cstdint>
#include <vector>

namespace corvane
{

/** Read access to one of a voice's delay lines, addressed by absolute sample index.
    Positions before the voice's start read as silence. */
struct LineView
{
    const float* samples = nullptr;
    int size = 1;
    int64_t startSample = 0;

    float at (int64_t i) const noexcept
    {
        return i < startSample ? 0.0f : samples[(int) (i % size)];
    }
};

/** A Hann window 0.5 - 0.5 cos (2 pi phase / length) stepped one sample at a time by rotating a
    unit phasor, so no cosine is evaluated per sample. */
struct HannPhasor
{
    /** Places the phasor at the given phase of a window of the given length. */
    void reset (int phase, int length) noexcept;

    /** The window value at the present phase; then steps the phase by one. */
    double next() noexcept
    {
        const double w = 0.5 - 0.5 * re;
        const double r = re * stepRe - im * stepIm;
        im = im * stepRe + re * stepIm;
        re = r;
        ++phase;
        return w;
    }

    double re = 1.0, im = 0.0;
    double stepRe = 1.0, stepIm = 0.0;
    int phase = 0;
    int length = 0;
};

/** Two-head granular pitch shifter reading a voice's delay line (the reverse gear). */
class PitchShifter
{
public:
    /** Sets the shifter up for a voice with the given repeat period and the engine's grain sizes
        (a match window or search span too long for the scratch at that stride is cut to fit). */
    void setup (double semitones, int delaySamples, int grainLength, int searchLength, int matchLength, int matchStride) noexcept;

    /** Output at absolute sample n; advances both heads by one sample. */
    float read (const LineView& line, int64_t n) noexcept;

    /** read of two shifters (a voice's left and right) for samples n0, n0 + 1, ...: the same outputs
        bit for bit, with the stretches between grain starts read in one loop that keeps the four
        heads in registers. */
    static void readRuns (PitchShifter& left, const LineView& leftLine, float* leftOut,
                          PitchShifter& right, const LineView& rightLine, float* rightOut,
                          int64_t n0, int count) noexcept;

    /** readRuns for a voice's piece of samples n0 .. n0 + count - 1, with the lines written up to
        n0; then each shifter works out the share of its next reseed's search that falls on the
        samples read so far, so that the search lands as a small last step instead of all at once,
        with the same result (the right shifter takes its steps between the left's, so that the two
        do not add up in one block). */
    static void readPiece (PitchShifter& left, const LineView& leftLine, float* leftOut,
                           PitchShifter& right, const LineView& rightLine, float* rightOut,
                           int64_t n0, int count) noexcept;

    /** Picks a new start offset for head k and restarts its grain. */
    void reseedHead (int k, const LineView& line, int64_t n) noexcept;

    double rate = 0.0;
    double centreOffset = 0.0;
    double distancePenalty = 0.05;
    double headOffset[2] {};
    int headPhase[2] {};
    int grain = 2;
    int search = 0;
    int match = 1;
    int stride = 1;

    /** A reference at or below this energy is silence: the head goes back to the centre offset.
        The floor keeps a silent candidate's score finite. */
    static constexpr double silentEnergy = 1.0e-12;
    static constexpr double energyFloor = 1.0e-20;

    /** Room for the strided candidates and reference of a search. The engine's sizes take at most
        about 590 of it at any sample rate (the stride grows with the rate); setup cuts larger
        ones asked for directly to fit. */
    static constexpr int scratchCapacity = 1024;

private:
    // The reads and the search for each instruction set (kernels/ShifterRun.h, kernels/ShifterSearch.h).
    template <class A> friend struct ShifterRun;

    void placeHead (int k, const LineView& line, int64_t n) noexcept;

    /** The coarse candidates' distance penalties for the present centre, weight and sizes. */
    void fillPenalties() noexcept;
    void gather (const LineView& line, int64_t first, int step, int count, float* out) const noexcept;
    /** gather from line slot `slot` on, for samples all at or after the voice's start. */
    void gatherLive (const LineView& line, int slot, int step, int count, float* out) const noexcept;
    double fineScore (const LineView& line, int64_t candidateStart, int64_t referenceStart, double inverseRootE) const noexcept;

    /** Whether the three candidates whose match windows start at firstStart, firstStart - 1 and
        firstStart - 2, and the reference, all lie after the voice's start and clear of the line's
        end, so that their fine sums can run side by side. */
    bool fineSideBySide (const LineView& line, int64_t firstStart, int64_t referenceStart) const noexcept;
    /** The three fine sums (correlation c and energy q of each candidate) taken on over the samples
        from .. to - 1 of the match window, side by side (each in its own order, so each is
        fineScore's bit for bit). */
    void fineSums (const LineView& line, int64_t firstStart, int64_t referenceStart, int from, int to,
                   double (&c)[3], double (&q)[3]) const noexcept;
    /** The head's new offset from the fine scores around the best coarse candidate u0. */
    static double peakOffset (double u0, const double (&s)[3], double phi) noexcept;

    // Each head's read position, carried from sample to sample: whole part, fraction, line slot.
    HannPhasor window[2];
    int64_t readIndex[2] {};
    double readFraction[2] {};
    int readSlot[2] {};
    int64_t nextSample[2] { -1, -1 };
    int placedSize = 0;

    float candidates[scratchCapacity] {};
    float reference[scratchCapacity / 2] {};
    double penalties[scratchCapacity] {};
    struct
    {
        double centre = -1.0, weight = -1.0;
        int search = -1, stride = -1;
    } penaltiesFor; // what `penalties` were worked out for

    /** A reseed search under way: the one for head `head` at sample `at`, begun before that sample
        and worked out a share at a time over the samples before it (everything it reads is known
        well before: the other head's position and the line about one delay ago). It holds what
        the search was begun from, so that one begun from anything else is begun again. */
    struct Search
    {
        // What it is for and what it was begun from.
        int64_t at = -1;
        int head = -1;
        double otherOffset = 0.0;
        int otherPhase = 0;
        const float* samples = nullptr;
        int size = 0;
        int64_t startSample = 0;
        double rate = 0.0, centre = 0.0, weight = 0.0;
        int search = 0, stride = 0, match = 0;

        // Where it stands.
        bool measured = false, silent = false;
        int64_t r = 0, lo = 0, bestU = 0;
        double phi = 0.0, q = 0.0, inverseRootE = 0.0, bestScore = 0.0;
        int coarseSteps = 0, matchTaps = 0; // candidates u = lo + a stride, a = 0 .. coarseSteps; taps i = 0, stride, ... below match
        int next = 0;        // the next coarse candidate
        int gathered = 0;    // candidates[gathered ..] hold their line samples
        int64_t base = 0;    // where candidates[0] is read: x(base), x(base + stride), ...
        int baseSlot = 0;    // the line slot of base (base mod the line's size)
        int fineDone = 0;    // samples of the match window in the fine sums so far
        bool fineWhole = false; // the fine scores were taken one candidate at a time, in `fine`
        double fineC[3] {}, fineQ[3] {}, fine[3] {};
        bool chosen = false; // the offset is worked out
        double offset = 0.0;
        int64_t reach = 0;   // the latest line sample it reads

        // How it is spread: `steps` steps over `window` samples from sample `begun` on; `taken`
        // of them are done, and the next is due at sample `nextDue`.
        int steps = 1, taken = 0;
        int64_t window = 1, begun = 0, nextDue = 0;
    } pending;
};

} // namespace corvane
