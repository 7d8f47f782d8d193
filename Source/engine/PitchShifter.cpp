#include "PitchShifter.h"
#include "WideVectors.h"

#include <algorithm>
#include <cmath>

#ifndef CORVANE_SHIFTER_SSE2
 #if defined (__SSE2__) || defined (_M_X64)
  #define CORVANE_SHIFTER_SSE2 1
 #else
  #define CORVANE_SHIFTER_SSE2 0
 #endif
#endif
#if CORVANE_SHIFTER_SSE2
 #include <emmintrin.h>
#endif
#if CORVANE_SHIFTER_SSE2 && CORVANE_WIDE_VECTORS
 #include <immintrin.h>
#endif

namespace corvane
{

#if CORVANE_SHIFTER_SSE2
namespace
{
    /** The four taps around each head's position from four samples at each of two addresses, as
        doubles: head 0 in the low lane, head 1 in the high lane. */
    inline void loadTaps (const float* head0, const float* head1, __m128d& a, __m128d& b, __m128d& c, __m128d& d) noexcept
    {
        const __m128 f0 = _mm_loadu_ps (head0);
        const __m128 f1 = _mm_loadu_ps (head1);
        const __m128d ab0 = _mm_cvtps_pd (f0), cd0 = _mm_cvtps_pd (_mm_movehl_ps (f0, f0));
        const __m128d ab1 = _mm_cvtps_pd (f1), cd1 = _mm_cvtps_pd (_mm_movehl_ps (f1, f1));
        a = _mm_unpacklo_pd (ab0, ab1);
        b = _mm_unpackhi_pd (ab0, ab1);
        c = _mm_unpacklo_pd (cd0, cd1);
        d = _mm_unpackhi_pd (cd0, cd1);
    }

    /** Both heads' Catmull-Rom reads at fractions t. */
    inline __m128d interpolate (__m128d a, __m128d b, __m128d c, __m128d d, __m128d t) noexcept
    {
        const auto k = [] (double v) { return _mm_set1_pd (v); };
        const __m128d cubic = _mm_sub_pd (_mm_add_pd (_mm_sub_pd (a, _mm_mul_pd (k (2.5), b)), _mm_mul_pd (k (2.0), c)), _mm_mul_pd (k (0.5), d));
        const __m128d square = _mm_add_pd (_mm_mul_pd (k (1.5), _mm_sub_pd (b, c)), _mm_mul_pd (k (0.5), _mm_sub_pd (d, a)));
        __m128d y = _mm_mul_pd (_mm_add_pd (cubic, _mm_mul_pd (square, t)), t);
        return _mm_add_pd (_mm_mul_pd (_mm_add_pd (y, _mm_mul_pd (k (0.5), _mm_sub_pd (c, a))), t), b);
    }

    /** The windows 0.5 - 0.5 re of the phasors' present phase. */
    inline __m128d windowOf (__m128d re) noexcept
    {
        return _mm_sub_pd (_mm_set1_pd (0.5), _mm_mul_pd (_mm_set1_pd (0.5), re));
    }

    /** The phasors (re, im) one sample on. */
    inline void rotate (__m128d& re, __m128d& im, __m128d stepRe, __m128d stepIm) noexcept
    {
        const __m128d nextRe = _mm_sub_pd (_mm_mul_pd (re, stepRe), _mm_mul_pd (im, stepIm));
        im = _mm_add_pd (_mm_mul_pd (im, stepRe), _mm_mul_pd (re, stepIm));
        re = nextRe;
    }

    /** Both heads' reads under their windows, summed. */
    inline double sumUnder (__m128d y, __m128d w) noexcept
    {
        const __m128d yw = _mm_mul_pd (y, w);
        return _mm_cvtsd_f64 (yw) + _mm_cvtsd_f64 (_mm_unpackhi_pd (yw, yw));
    }

    /** Both heads' reads at fractions t, each under its window 0.5 - 0.5 re, summed; the window
        phasors (re, im) step on by one sample. The same operations in the same order as the
        plain form in read(). */
    inline double mixHeads (__m128d a, __m128d b, __m128d c, __m128d d, __m128d t,
                            __m128d& re, __m128d& im, __m128d stepRe, __m128d stepIm) noexcept
    {
        const __m128d y = interpolate (a, b, c, d, t);
        const __m128d w = windowOf (re);
        rotate (re, im, stepRe, stepIm);
        return sumUnder (y, w);
    }
}
#endif

void GrainWindows::prepare (int grainLength)
{
    grain = grainLength < 2 ? 2 : (grainLength & ~1);
    re.assign ((size_t) grain + 1, 0.0);
    im.assign ((size_t) grain + 1, 0.0);
    pairs.assign (2 * ((size_t) grain + 1), 0.0);

    HannPhasor phasor;
    phasor.reset (0, grain);
    for (int p = 0; p <= grain; ++p)
    {
        re[(size_t) p] = phasor.re;
        im[(size_t) p] = phasor.im;
        phasor.next();
    }
    for (int p = 0; p <= grain; ++p)
    {
        // As the reads form them: 0.5 - 0.5 re.
        const int q = (p + grain / 2) % grain;
        pairs[2 * (size_t) p] = 0.5 - 0.5 * re[(size_t) p];
        pairs[2 * (size_t) p + 1] = 0.5 - 0.5 * re[(size_t) q];
    }
}

void HannPhasor::reset (int newPhase, int newLength) noexcept
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    phase = newPhase;
    length = newLength > 0 ? newLength : 1;
    const double step = twoPi / length;
    stepRe = std::cos (step);
    stepIm = std::sin (step);
    if (phase == 0)
    {
        re = 1.0;
        im = 0.0;
    }
    else
    {
        re = std::cos (step * phase);
        im = std::sin (step * phase);
    }
}

void PitchShifter::setup (double semitones, int delaySamples, int grainLength, int searchLength, int matchLength, int matchStride) noexcept
{
    rate = std::pow (2.0, semitones / 12.0) - 1.0;
    grain = grainLength < 2 ? 2 : (grainLength & ~1);
    search = searchLength < 0 ? 0 : searchLength;
    match = matchLength < 1 ? 1 : matchLength;
    stride = matchStride < 1 ? 1 : matchStride;
    distancePenalty = 0.05;
    centreOffset = grain * rate * 0.5 + delaySamples;
    headOffset[0] = headOffset[1] = centreOffset;
    headPhase[0] = 0;
    headPhase[1] = grain / 2;
    window[0].reset (headPhase[0], grain);
    window[1].reset (headPhase[1], grain);
    nextSample[0] = nextSample[1] = -1;
}

// Places head k's read position for sample n from its grain start: P = n - (offset - phase * rate).
void PitchShifter::placeHead (int k, const LineView& line, int64_t n) noexcept
{
    const double position = (double) n - (headOffset[k] - headPhase[k] * rate);
    const double whole = std::floor (position);
    readIndex[k] = (int64_t) whole;
    readFraction[k] = position - whole;
    const int64_t slot = readIndex[k] % line.size;
    readSlot[k] = (int) (slot < 0 ? slot + line.size : slot);
    window[k].reset (headPhase[k], grain);
    fromGrainStart[k] = headPhase[k] == 0;
    nextSample[k] = n;
    placedSize = line.size;
}

float PitchShifter::read (const LineView& line, int64_t n) noexcept
{
    const int size = line.size;

    // Head 1's search looks at head 0 as it stands after this sample's read.
    if (headPhase[0] >= grain)
        reseedHead (0, line, n);
    if (headPhase[1] >= grain)
    {
        ++headPhase[0];
        reseedHead (1, line, n);
        --headPhase[0];
    }

    for (int k = 0; k < 2; ++k)
    {
        // The position steps by 1 + rate per sample; it is placed afresh at each grain start or
        // whenever the head was moved or the samples did not follow on.
        if (nextSample[k] != n || window[k].phase != headPhase[k] || placedSize != size)
            placeHead (k, line, n);
    }

    const float* samples = line.samples;
    const bool inside0 = readIndex[0] - 1 >= line.startSample && readSlot[0] >= 1 && readSlot[0] + 2 < size;
    const bool inside1 = readIndex[1] - 1 >= line.startSample && readSlot[1] >= 1 && readSlot[1] + 2 < size;

    // Four taps a, b, c, d around each head's position; at the line's ends and before the voice's
    // start they are fetched one by one.
    double tap[4][2];
    if (! (inside0 && inside1))
    {
        for (int k = 0; k < 2; ++k)
            for (int o = 0; o < 4; ++o)
            {
                int slot = readSlot[k] + o - 1;
                slot = slot < 0 ? slot + size : (slot >= size ? slot - size : slot);
                tap[o][k] = readIndex[k] + o - 1 < line.startSample ? 0.0 : samples[slot];
            }
    }

#if CORVANE_SHIFTER_SSE2
    // Both heads side by side in the two lanes.
    __m128d a, b, c, d;
    if (inside0 && inside1)
    {
        loadTaps (samples + readSlot[0] - 1, samples + readSlot[1] - 1, a, b, c, d);
    }
    else
    {
        a = _mm_loadu_pd (tap[0]);
        b = _mm_loadu_pd (tap[1]);
        c = _mm_loadu_pd (tap[2]);
        d = _mm_loadu_pd (tap[3]);
    }

    __m128d re = _mm_set_pd (window[1].re, window[0].re);
    __m128d im = _mm_set_pd (window[1].im, window[0].im);
    const __m128d stepRe = _mm_set_pd (window[1].stepRe, window[0].stepRe);
    const __m128d stepIm = _mm_set_pd (window[1].stepIm, window[0].stepIm);
    const float result = (float) mixHeads (a, b, c, d, _mm_loadu_pd (readFraction), re, im, stepRe, stepIm);
    double reOut[2], imOut[2];
    _mm_storeu_pd (reOut, re);
    _mm_storeu_pd (imOut, im);
    for (int h = 0; h < 2; ++h)
    {
        window[h].re = reOut[h];
        window[h].im = imOut[h];
        ++window[h].phase;
    }
#else
    if (inside0 && inside1)
        for (int k = 0; k < 2; ++k)
            for (int o = 0; o < 4; ++o)
                tap[o][k] = samples[readSlot[k] - 1 + o];

    double y[2], w[2];
    for (int k = 0; k < 2; ++k)
    {
        const double a = tap[0][k], b = tap[1][k], c = tap[2][k], d = tap[3][k];
        const double t = readFraction[k];
        y[k] = (((a - 2.5 * b + 2.0 * c - 0.5 * d) + (1.5 * (b - c) + 0.5 * (d - a)) * t) * t + 0.5 * (c - a)) * t + b;
        w[k] = window[k].next();
    }
    const float result = (float) (y[0] * w[0] + y[1] * w[1]);
#endif

    for (int k = 0; k < 2; ++k)
    {
        ++headPhase[k];
        double fraction = readFraction[k] + rate;
        int step = 1;
        if (fraction >= 1.0)
        {
            fraction -= 1.0;
            ++step;
        }
        else if (fraction < 0.0)
        {
            fraction += 1.0;
            --step;
        }
        readFraction[k] = fraction;
        readIndex[k] += step;
        const int nextSlot = readSlot[k] + step;
        readSlot[k] = nextSlot >= size ? nextSlot - size : nextSlot;
        nextSample[k] = n + 1;
    }

    return result;
}

namespace
{
    /** Where a head that reads only samples from before the voice's start takes its taps during a
        stretch: zeros, as read() fetches them one by one, for a head that climbs two a sample. */
    constexpr int silentStretchMost = 256;
    alignas (32) const float silence[2 * silentStretchMost + 8] {};
}

int PitchShifter::stretchFrom (const LineView& line, int64_t n, int most, const float* (&taps)[2]) const noexcept
{
    // A stretch in which neither head starts a grain or needs placing and both read whole taps
    // (the slots climb by at most two a sample and never wrap in it): inside the line, or before the
    // voice's start all the way through (its taps then come from `silence`); 0 when the next sample
    // needs the plain read.
    const int size = line.size;
    if (! (rate >= 0.0 && rate < 1.0) || placedSize != size)
        return 0;

    int stretch = std::min (most, std::min (grain - headPhase[0], grain - headPhase[1]));
    for (int k = 0; k < 2; ++k)
    {
        if (nextSample[k] != n || window[k].phase != headPhase[k] || readSlot[k] < 1)
            return 0;
        stretch = std::min (stretch, (size - 3 - readSlot[k]) / 2);

        if (readIndex[k] - 1 >= line.startSample)
        {
            taps[k] = line.samples + readSlot[k] - 1;
        }
        else
        {
            // The last tap read, readIndex + 2 stretch at most, stays short of the start.
            const int64_t room = (line.startSample - readIndex[k] - 2) / 2;
            if (room < 1)
                return 0;
            stretch = (int) std::min<int64_t> ({ stretch, room, silentStretchMost });
            taps[k] = silence;
        }
    }
    return std::max (stretch, 0);
}

#if CORVANE_SHIFTER_SSE2
namespace
{
    /** A shifter's two heads through a stretch, their state in registers: what read() does for
        each sample, with the heads side by side in the two lanes and the fraction's carry made
        by a mask (the stretch has a rate of 0 or more, so the fraction never falls below zero). */
    struct HeadsInRegisters
    {
        HeadsInRegisters (const double (&fraction)[2], const HannPhasor (&window)[2], const float* const (&taps)[2],
                          double rate) noexcept
            : re (_mm_set_pd (window[1].re, window[0].re)),
              im (_mm_set_pd (window[1].im, window[0].im)),
              stepRe (_mm_set_pd (window[1].stepRe, window[0].stepRe)),
              stepIm (_mm_set_pd (window[1].stepIm, window[0].stepIm)),
              fractions (_mm_loadu_pd (fraction)),
              rateV (_mm_set1_pd (rate)),
              first { taps[0], taps[1] },
              head0 (taps[0]),
              head1 (taps[1])
        {
        }

        float next() noexcept
        {
            const __m128d w = windowOf (re);
            rotate (re, im, stepRe, stepIm);
            return nextUnder (w);
        }

        /** The next sample under windows w worked out elsewhere; the heads' own phasors stay put. */
        float nextUnder (__m128d w) noexcept
        {
            __m128d a, b, c, d;
            loadTaps (head0, head1, a, b, c, d);
            const auto y = (float) sumUnder (interpolate (a, b, c, d, fractions), w);

            const __m128d one = _mm_set1_pd (1.0);
            const __m128d stepped = _mm_add_pd (fractions, rateV);
            const __m128d carry = _mm_cmpge_pd (stepped, one);
            fractions = _mm_or_pd (_mm_and_pd (carry, _mm_sub_pd (stepped, one)), _mm_andnot_pd (carry, stepped));
            const int carries = _mm_movemask_pd (carry);
            head0 += 1 + (carries & 1);
            head1 += 1 + (carries >> 1);
            return y;
        }

        /** Hands the state back; the slots move on as far as the heads did. */
        void store (double (&fraction)[2], HannPhasor (&window)[2], int (&slot)[2]) const noexcept
        {
            double reOut[2], imOut[2];
            _mm_storeu_pd (reOut, re);
            _mm_storeu_pd (imOut, im);
            _mm_storeu_pd (fraction, fractions);
            for (int k = 0; k < 2; ++k)
            {
                window[k].re = reOut[k];
                window[k].im = imOut[k];
            }
            slot[0] += (int) (head0 - first[0]);
            slot[1] += (int) (head1 - first[1]);
        }

        __m128d re, im;
        const __m128d stepRe, stepIm;
        __m128d fractions;
        const __m128d rateV;
        const float* const first[2];
        const float* head0;
        const float* head1;
    };
}
#endif

#if CORVANE_SHIFTER_SSE2
namespace
{
    bool sameWindows (const HannPhasor (&a)[2], const HannPhasor (&b)[2]) noexcept
    {
        for (int k = 0; k < 2; ++k)
            if (a[k].re != b[k].re || a[k].im != b[k].im || a[k].stepRe != b[k].stepRe || a[k].stepIm != b[k].stepIm)
                return false;
        return true;
    }
}
#endif

void PitchShifter::finishStretch (int64_t n, int stretch, const int (&slotBefore)[2]) noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        window[k].phase += stretch;
        headPhase[k] += stretch;
        readIndex[k] += readSlot[k] - slotBefore[k];
        nextSample[k] = n + stretch;
    }
}

void PitchShifter::readRun (const LineView& line, int64_t n0, int count, float* out) noexcept
{
    int j = 0;
    while (j < count)
    {
        const int64_t n = n0 + j;
        const float* taps[2] {};
        const int stretch = stretchFrom (line, n, count - j, taps);
#if CORVANE_SHIFTER_SSE2
        if (stretch < 1)
        {
            out[j++] = read (line, n);
            continue;
        }

        HeadsInRegisters heads (readFraction, window, taps, rate);
        for (int i = 0; i < stretch; ++i)
            out[j + i] = heads.next();

        const int before[2] { readSlot[0], readSlot[1] };
        heads.store (readFraction, window, readSlot);
        finishStretch (n, stretch, before);
        j += stretch;
#else
        (void) stretch;
        out[j++] = read (line, n);
#endif
    }
}

#if CORVANE_SHIFTER_SSE2 && CORVANE_WIDE_VECTORS
namespace
{
    /** How far each of four heads steps, 1 or 2 samples, for each pattern of carries (bit k set:
        head k carried): a row per pattern, so that the heads step by a load and an add each. */
    struct HeadSteps
    {
        alignas (32) int64_t rows[16][4] {};

        constexpr HeadSteps()
        {
            for (int pattern = 0; pattern < 16; ++pattern)
                for (int k = 0; k < 4; ++k)
                    rows[pattern][k] = 1 + ((pattern >> k) & 1);
        }

        const int64_t* operator[] (int pattern) const noexcept { return rows[pattern]; }
    };
    constexpr HeadSteps headSteps;

    /** Left head 0, left head 1, right head 0, right head 1 in lanes 0 to 3. */
    CORVANE_WIDE inline __m256d lanes (double l0, double l1, double r0, double r1) noexcept
    {
        return _mm256_set_pd (r1, r0, l1, l0);
    }
}

// A voice's two shifters through a stretch with all four heads side by side in the lanes of one
// 256-bit register (left head 0, left head 1, right head 0, right head 1): the taps, the
// Catmull-Rom read, the window phasors and the fraction's carry are each one operation for the four
// heads. Every lane does what HeadsInRegisters does for its head, in the same order, so the output
// is the same bit for bit.
CORVANE_WIDE void PitchShifter::readStretchWide (PitchShifter& left, const float* const (&leftTaps)[2], float* leftOut,
                                                 PitchShifter& right, const float* const (&rightTaps)[2], float* rightOut,
                                                 int stretch) noexcept
{
    __m256d re = lanes (left.window[0].re, left.window[1].re, right.window[0].re, right.window[1].re);
    __m256d im = lanes (left.window[0].im, left.window[1].im, right.window[0].im, right.window[1].im);
    const __m256d stepRe = lanes (left.window[0].stepRe, left.window[1].stepRe, right.window[0].stepRe, right.window[1].stepRe);
    const __m256d stepIm = lanes (left.window[0].stepIm, left.window[1].stepIm, right.window[0].stepIm, right.window[1].stepIm);
    __m256d fractions = lanes (left.readFraction[0], left.readFraction[1], right.readFraction[0], right.readFraction[1]);
    const __m256d rates = lanes (left.rate, left.rate, right.rate, right.rate);

    const float* head[4] { leftTaps[0], leftTaps[1], rightTaps[0], rightTaps[1] };

    const __m256d one = _mm256_set1_pd (1.0), half = _mm256_set1_pd (0.5);
    const __m256d two = _mm256_set1_pd (2.0), twoAndHalf = _mm256_set1_pd (2.5), oneAndHalf = _mm256_set1_pd (1.5);

    // One sample of the four heads: each head's read under its window w (left head 0, left head 1,
    // right head 0, right head 1); the fractions and read addresses step on.
    const auto next = [&] (__m256d w) CORVANE_WIDE_LAMBDA {
        // Four taps of each head; transposed, a holds every head's first tap, b its second, ...
        __m128 ta = _mm_loadu_ps (head[0]), tb = _mm_loadu_ps (head[1]), tc = _mm_loadu_ps (head[2]), td = _mm_loadu_ps (head[3]);
        _MM_TRANSPOSE4_PS (ta, tb, tc, td);
        const __m256d a = _mm256_cvtps_pd (ta), b = _mm256_cvtps_pd (tb), c = _mm256_cvtps_pd (tc), d = _mm256_cvtps_pd (td);
        const __m256d t = fractions;

        const __m256d cubic = _mm256_sub_pd (_mm256_add_pd (_mm256_sub_pd (a, _mm256_mul_pd (twoAndHalf, b)), _mm256_mul_pd (two, c)), _mm256_mul_pd (half, d));
        const __m256d square = _mm256_add_pd (_mm256_mul_pd (oneAndHalf, _mm256_sub_pd (b, c)), _mm256_mul_pd (half, _mm256_sub_pd (d, a)));
        __m256d y = _mm256_mul_pd (_mm256_add_pd (cubic, _mm256_mul_pd (square, t)), t);
        y = _mm256_add_pd (_mm256_mul_pd (_mm256_add_pd (y, _mm256_mul_pd (half, _mm256_sub_pd (c, a))), t), b);

        // The carry picks the fraction less one by a blend: one operation where a mask takes three.
        const __m256d stepped = _mm256_add_pd (fractions, rates);
        const __m256d carry = _mm256_cmp_pd (stepped, one, _CMP_GE_OS);
        fractions = _mm256_blendv_pd (stepped, _mm256_sub_pd (stepped, one), carry);
        const int64_t* const steps = headSteps[_mm256_movemask_pd (carry)];
        head[0] += steps[0];
        head[1] += steps[1];
        head[2] += steps[2];
        head[3] += steps[3];

        return _mm256_mul_pd (y, w);
    };

    // The windows 0.5 - 0.5 re of the phasors, which step on.
    const auto phasorWindows = [&] () CORVANE_WIDE_LAMBDA {
        const __m256d w = _mm256_sub_pd (half, _mm256_mul_pd (half, re));
        const __m256d nextRe = _mm256_sub_pd (_mm256_mul_pd (re, stepRe), _mm256_mul_pd (im, stepIm));
        im = _mm256_add_pd (_mm256_mul_pd (im, stepRe), _mm256_mul_pd (re, stepIm));
        re = nextRe;
        return w;
    };

    // The same numbers from the table, where every head's phasor started at its grain's start and
    // the heads stand half a grain apart, the left and right ones at the same phases: one load
    // gives the two phases' windows, for both sides.
    const GrainWindows* const table = left.windows;
    const int g = left.grain, p0 = left.window[0].phase, p1 = left.window[1].phase;
    const int halfAhead = p0 + g / 2 < g ? p0 + g / 2 : p0 + g / 2 - g; // (p0 + g / 2) mod g, for 0 <= p0 < g
    const bool tabled = table != nullptr && right.windows == table && table->grain == g && right.grain == g
                        && left.fromGrainStart[0] && left.fromGrainStart[1] && right.fromGrainStart[0] && right.fromGrainStart[1]
                        && right.window[0].phase == p0 && right.window[1].phase == p1 && p0 >= 0 && p1 == halfAhead
                        && p0 + stretch <= g && p1 + stretch <= g;
    const double* pair = tabled ? table->pairs.data() + 2 * (size_t) p0 : nullptr;
    const auto tableWindows = [&] () CORVANE_WIDE_LAMBDA {
        const __m256d w = _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (pair));
        pair += 2;
        return w;
    };

    // Each shifter's two heads summed, two samples at a time: the pairwise sums of samples i and
    // i + 1 come out as (left i, left i + 1, right i, right i + 1).
    const auto readAll = [&] (auto&& windows) CORVANE_WIDE_LAMBDA {
        int i = 0;
        for (; i + 2 <= stretch; i += 2)
        {
            const __m256d first = next (windows());
            const __m256d second = next (windows());
            const __m128 sums = _mm256_cvtpd_ps (_mm256_hadd_pd (first, second));
            _mm_storel_pi (reinterpret_cast<__m64*> (leftOut + i), sums);
            _mm_storeh_pi (reinterpret_cast<__m64*> (rightOut + i), sums);
        }
        if (i < stretch)
        {
            const __m256d yw = next (windows());
            const __m128 sums = _mm256_cvtpd_ps (_mm256_hadd_pd (yw, yw));
            leftOut[i] = _mm_cvtss_f32 (sums);
            rightOut[i] = _mm_cvtss_f32 (_mm_movehl_ps (sums, sums));
        }
    };

    double reOut[4], imOut[4], fractionOut[4];
    if (tabled)
    {
        readAll (tableWindows);
        for (int k = 0; k < 4; ++k)
        {
            const size_t end = (size_t) ((k & 1) == 0 ? p0 : p1) + (size_t) stretch;
            reOut[k] = table->re[end];
            imOut[k] = table->im[end];
        }
    }
    else
    {
        readAll (phasorWindows);
        _mm256_storeu_pd (reOut, re);
        _mm256_storeu_pd (imOut, im);
    }
    _mm256_storeu_pd (fractionOut, fractions);
    for (int k = 0; k < 2; ++k)
    {
        left.window[k].re = reOut[k];
        left.window[k].im = imOut[k];
        left.readFraction[k] = fractionOut[k];
        right.window[k].re = reOut[k + 2];
        right.window[k].im = imOut[k + 2];
        right.readFraction[k] = fractionOut[k + 2];
    }
    left.readSlot[0] += (int) (head[0] - leftTaps[0]);
    left.readSlot[1] += (int) (head[1] - leftTaps[1]);
    right.readSlot[0] += (int) (head[2] - rightTaps[0]);
    right.readSlot[1] += (int) (head[3] - rightTaps[1]);
}
#else
void PitchShifter::readStretchWide (PitchShifter&, const float* const (&)[2], float*, PitchShifter&, const float* const (&)[2], float*, int) noexcept {}
#endif

void PitchShifter::readRuns (PitchShifter& left, const LineView& leftLine, float* leftOut,
                             PitchShifter& right, const LineView& rightLine, float* rightOut,
                             int64_t n0, int count) noexcept
{
    int j = 0;
    while (j < count)
    {
        const int64_t n = n0 + j;
        const float* leftTaps[2] {};
        const float* rightTaps[2] {};
        const int stretch = std::min (left.stretchFrom (leftLine, n, count - j, leftTaps),
                                      right.stretchFrom (rightLine, n, count - j, rightTaps));
#if CORVANE_SHIFTER_SSE2
        if (stretch < 1)
        {
            leftOut[j] = left.read (leftLine, n);
            rightOut[j] = right.read (rightLine, n);
            ++j;
            continue;
        }

        if (wide::inUse())
        {
            const int leftBefore[2] { left.readSlot[0], left.readSlot[1] };
            const int rightBefore[2] { right.readSlot[0], right.readSlot[1] };
            readStretchWide (left, leftTaps, leftOut + j, right, rightTaps, rightOut + j, stretch);
            left.finishStretch (n, stretch, leftBefore);
            right.finishStretch (n, stretch, rightBefore);
            j += stretch;
            continue;
        }

        // The two shifters' steps in one loop, so that their chains of dependent steps overlap.
        HeadsInRegisters l (left.readFraction, left.window, leftTaps, left.rate);
        HeadsInRegisters r (right.readFraction, right.window, rightTaps, right.rate);
        if (sameWindows (left.window, right.window))
        {
            // The two shifters' heads start their grains together, so their windows are the same
            // numbers: one phasor serves both.
            for (int i = 0; i < stretch; ++i)
            {
                const __m128d w = windowOf (l.re);
                rotate (l.re, l.im, l.stepRe, l.stepIm);
                leftOut[j + i] = l.nextUnder (w);
                rightOut[j + i] = r.nextUnder (w);
            }
            r.re = l.re;
            r.im = l.im;
        }
        else
        {
            for (int i = 0; i < stretch; ++i)
            {
                leftOut[j + i] = l.next();
                rightOut[j + i] = r.next();
            }
        }

        const int leftBefore[2] { left.readSlot[0], left.readSlot[1] };
        const int rightBefore[2] { right.readSlot[0], right.readSlot[1] };
        l.store (left.readFraction, left.window, left.readSlot);
        r.store (right.readFraction, right.window, right.readSlot);
        left.finishStretch (n, stretch, leftBefore);
        right.finishStretch (n, stretch, rightBefore);
        j += stretch;
#else
        (void) stretch;
        leftOut[j] = left.read (leftLine, n);
        rightOut[j] = right.read (rightLine, n);
        ++j;
#endif
    }
}

} // namespace corvane
