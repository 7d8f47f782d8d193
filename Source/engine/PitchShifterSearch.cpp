// The reseed search of the pitch shifter: where a head restarts its grain.
#include "PitchShifter.h"
#include "WideVectors.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define CORVANE_SEARCH_SSE 1
#else
 #define CORVANE_SEARCH_SSE 0
#endif
#if CORVANE_SEARCH_SSE && CORVANE_WIDE_VECTORS
 #include <immintrin.h>
#endif

namespace corvane
{

namespace
{
    constexpr double silentEnergy = 1.0e-12;
    constexpr double energyFloor = 1.0e-20;

    // Dot product of two contiguous runs, in eight independent lanes so the compiler vectorises it.
    inline float dot (const float* a, const float* b, int count) noexcept
    {
        float lanes[8] {};
        int i = 0;
        for (; i + 8 <= count; i += 8)
            for (int j = 0; j < 8; ++j)
                lanes[j] += a[i + j] * b[i + j];

        float tail = 0.0f;
        for (; i < count; ++i)
            tail += a[i] * b[i];

        return ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) + ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7])) + tail;
    }

#if CORVANE_SEARCH_SSE
    /** dot (a - c, b, count) for c = 0 .. 3, four runs one sample apart: the reference is loaded
        once for all four, and each of the four sums goes through the same lanes in the same order
        as dot(), so each is dot()'s bit for bit. */
    inline void dotsOfFour (const float* a, const float* b, int count, float (&out)[4]) noexcept
    {
        __m128 low[4], high[4];
        for (int c = 0; c < 4; ++c)
            low[c] = high[c] = _mm_setzero_ps();

        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            const __m128 bLow = _mm_loadu_ps (b + i), bHigh = _mm_loadu_ps (b + i + 4);
            for (int c = 0; c < 4; ++c)
            {
                low[c] = _mm_add_ps (low[c], _mm_mul_ps (_mm_loadu_ps (a - c + i), bLow));
                high[c] = _mm_add_ps (high[c], _mm_mul_ps (_mm_loadu_ps (a - c + i + 4), bHigh));
            }
        }

        for (int c = 0; c < 4; ++c)
        {
            float tail = 0.0f;
            for (int t = i; t < count; ++t)
                tail += a[t - c] * b[t];

            float lanes[4];
            _mm_storeu_ps (lanes, _mm_add_ps (low[c], high[c]));
            out[c] = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + tail;
        }
    }
#endif

#if CORVANE_SEARCH_SSE && CORVANE_WIDE_VECTORS
    /** dotsOfFour with each run's eight lanes in one 256-bit register: the low half holds what
        dotsOfFour sums in `low`, the high half what it sums in `high`, so the results are the same
        bit for bit. */
    CORVANE_WIDE void dotsOfFourWide (const float* a, const float* b, int count, float (&out)[4]) noexcept
    {
        __m256 sums[4];
        for (int c = 0; c < 4; ++c)
            sums[c] = _mm256_setzero_ps();

        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            const __m256 bs = _mm256_loadu_ps (b + i);
            for (int c = 0; c < 4; ++c)
                sums[c] = _mm256_add_ps (sums[c], _mm256_mul_ps (_mm256_loadu_ps (a - c + i), bs));
        }

        for (int c = 0; c < 4; ++c)
        {
            float tail = 0.0f;
            for (int t = i; t < count; ++t)
                tail += a[t - c] * b[t];

            float lanes[4];
            _mm_storeu_ps (lanes, _mm_add_ps (_mm256_castps256_ps128 (sums[c]), _mm256_extractf128_ps (sums[c], 1)));
            out[c] = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + tail;
        }
    }
#endif

#if CORVANE_SEARCH_SSE && CORVANE_WIDE_VECTORS
    /** Four candidates' scores c / sqrt (max (q, 0) + floor) x inverseRootE - penalty in the lanes
        of one 256-bit register: the operations of the 128-bit pairs, lane by lane. */
    CORVANE_WIDE inline void scoresOfFourWide (const float (&dots)[4], const double (&energies)[4], const double* penalty,
                                               double inverseRootE, double (&scores)[4]) noexcept
    {
        const __m256d c = _mm256_cvtps_pd (_mm_loadu_ps (dots));
        const __m256d q = _mm256_add_pd (_mm256_max_pd (_mm256_loadu_pd (energies), _mm256_setzero_pd()), _mm256_set1_pd (energyFloor));
        const __m256d score = _mm256_sub_pd (_mm256_mul_pd (_mm256_div_pd (c, _mm256_sqrt_pd (q)), _mm256_set1_pd (inverseRootE)),
                                             _mm256_loadu_pd (penalty));
        _mm256_storeu_pd (scores, score);
    }
#endif

    inline int wrapSlot (int64_t i, int size) noexcept
    {
        return (int) (i % size);
    }
}

// Copies count samples x(first), x(first + step), ... into out, stepping through the circular line
// without a division per sample. Inline, so that the search's AVX2 form has its own copy.
#if CORVANE_WIDE_VECTORS
__attribute__ ((always_inline)) inline
#endif
void PitchShifter::gather (const LineView& line, int64_t first, int step, int count, float* out) const noexcept
{
    int m = 0;
    int64_t position = first;
    for (; m < count && position < line.startSample; ++m, position += step)
        out[m] = 0.0f;

    if (m == count)
        return;

    const int size = line.size;
    int slot = wrapSlot (position, size);

    // Up to the line's end in one loop without a test per sample (the common case: all of it).
    const int before = std::min (count - m, (size - 1 - slot) / step + 1);
    const float* from = line.samples + slot;
    float* to = out + m;
    if (step == 2) // 44.1 and 48 kHz: a stride the loop can be vectorised for
        for (int i = 0; i < before; ++i)
            to[i] = from[2 * i];
    else
        for (int i = 0; i < before; ++i)
            to[i] = from[i * step];
    m += before;
    slot += before * step;

    for (; m < count; ++m)
    {
        while (slot >= size)
            slot -= size;
        out[m] = line.samples[slot];
        slot += step;
    }
}

// Unstrided score of the candidate whose match window starts at candidateStart.
double PitchShifter::fineScore (const LineView& line, int64_t candidateStart, int64_t referenceStart, double inverseRootE) const noexcept
{
    double c = 0.0, q = energyFloor;
    const int size = line.size;
    int candidateSlot = wrapSlot (candidateStart > line.startSample ? candidateStart : line.startSample, size);
    int referenceSlot = wrapSlot (referenceStart > line.startSample ? referenceStart : line.startSample, size);

    for (int i = 0; i < match; ++i)
    {
        const bool candidateLive = candidateStart + i >= line.startSample;
        const bool referenceLive = referenceStart + i >= line.startSample;
        const double x = candidateLive ? (double) line.samples[candidateSlot] : 0.0;
        const double y = referenceLive ? (double) line.samples[referenceSlot] : 0.0;
        c += x * y;
        q += x * x;
        if (candidateLive && ++candidateSlot == size)
            candidateSlot = 0;
        if (referenceLive && ++referenceSlot == size)
            referenceSlot = 0;
    }

    return c / std::sqrt (q) * inverseRootE / std::sqrt ((double) stride);
}

// The unstrided scores of the three candidates whose match windows start at firstStart,
// firstStart - 1 and firstStart - 2. Where all of them and the reference lie after the voice's
// start and clear of the line's end, the three sums run side by side (each in its own order, so
// each is fineScore's bit for bit); otherwise one at a time.
void PitchShifter::fineScores (const LineView& line, int64_t firstStart, int64_t referenceStart,
                               double inverseRootE, double (&out)[3]) const noexcept
{
    const int size = line.size;
    const int64_t lowest = firstStart - 2;
    const int lowestSlot = wrapSlot (lowest, size), referenceSlot = wrapSlot (referenceStart, size);
    const bool plain = lowest < line.startSample || referenceStart < line.startSample
                    || lowestSlot + 2 + match > size || referenceSlot + match > size;
    if (plain)
    {
        for (int m = 0; m < 3; ++m)
            out[m] = fineScore (line, firstStart - m, referenceStart, inverseRootE);
        return;
    }

    const float* const reference = line.samples + referenceSlot;
    const float* const candidate = line.samples + lowestSlot + 2; // candidate m starts at candidate - m
    double c[3] { 0.0, 0.0, 0.0 }, q[3] { energyFloor, energyFloor, energyFloor };
    for (int i = 0; i < match; ++i)
    {
        const double y = (double) reference[i];
        for (int m = 0; m < 3; ++m)
        {
            const double x = (double) candidate[i - m];
            c[m] += x * y;
            q[m] += x * x;
        }
    }

    for (int m = 0; m < 3; ++m)
        out[m] = c[m] / std::sqrt (q[m]) * inverseRootE / std::sqrt ((double) stride);
}

void PitchShifter::choosePeak (int k, double u0, const double (&s)[3], double phi) noexcept
{
    const double best = s[1] > s[0] ? s[1] : s[0];
    double choice, fraction = 0.0;

    if (s[2] > best)
    {
        choice = u0 + 1.0;
    }
    else if (s[1] > s[0])
    {
        choice = u0;
        const double curvature = s[0] - 2.0 * s[1] + s[2];
        if (curvature < 0.0)
            fraction = 0.5 * (s[0] - s[2]) / curvature;
    }
    else
    {
        choice = u0 - 1.0;
    }

    headOffset[k] = choice + fraction - phi;
}

void PitchShifter::fillPenalties() noexcept
{
    // As the search worked them out candidate by candidate: |u - e| x weight / norm.
    const double e = centreOffset;
    const double half = search * 0.5;
    const int64_t lo = (int64_t) std::floor (e - half);
    const double norm = half > 1.0 ? half : 1.0;
    const int last = std::min (search / stride, scratchCapacity - 1);
    for (int a = 0; a <= last; ++a)
        penalties[a] = std::abs ((double) (lo + (int64_t) a * stride) - e) * distancePenalty / norm;

    penaltiesFor = { centreOffset, distancePenalty, search, stride };
}

template <bool Wide>
#if CORVANE_WIDE_VECTORS
__attribute__ ((always_inline)) inline
#endif
void PitchShifter::runSearch (int k, const LineView& line, int64_t n) noexcept
{
    const int j = 1 - k;
    const int st = stride;
    const int coarseSteps = search / st;             // candidates u = lo + a st, a = 0 .. coarseSteps
    const int matchTaps = (match + st - 1) / st;     // i = 0, st, 2 st, ... below match

    if (coarseSteps + matchTaps > scratchCapacity || matchTaps > scratchCapacity / 2)
    {
        reseedHeadPlain (k, line, n);
        return;
    }

    const double otherPosition = (double) n - (headOffset[j] - headPhase[j] * rate);
    const double whole = std::floor (otherPosition);
    const int64_t r = (int64_t) whole;
    const double phi = otherPosition - whole;

    const double e = centreOffset;
    const double half = search * 0.5;
    const int64_t lo = (int64_t) std::floor (e - half);
    const double norm = half > 1.0 ? half : 1.0;

    // candidates[m] = x(n - lo + (m - coarseSteps) st): candidate a starts at m = coarseSteps - a.
    gather (line, r, st, matchTaps, reference);
    gather (line, n - lo - (int64_t) coarseSteps * st, st, coarseSteps + matchTaps, candidates);

    // The reference's energy and the first candidate's, side by side (two chains of additions).
    double energy = 0.0, q = 0.0;
    for (int b = 0; b < matchTaps; ++b)
    {
        energy += (double) reference[b] * reference[b];
        q += (double) candidates[coarseSteps + b] * candidates[coarseSteps + b];
    }

    if (energy <= silentEnergy)
    {
        headOffset[k] = centreOffset;
        headPhase[k] = 0;
        return;
    }

    const double inverseRootE = 1.0 / std::sqrt (energy);

    // Each candidate's distance penalty from the table, worked out again when the sizes changed.
    if (penaltiesFor.centre != centreOffset || penaltiesFor.weight != distancePenalty
        || penaltiesFor.search != search || penaltiesFor.stride != stride)
        fillPenalties();

    int64_t bestU = lo;
    double bestScore = -1.0e300;
    int a = 0;

    // The candidate's energy moves on by the sample that enters its window and the one that leaves.
    const auto stepEnergy = [&] (int candidate) {
        if (candidate > 0)
        {
            const double entering = candidates[coarseSteps - candidate];
            const double leaving = candidates[coarseSteps - candidate + matchTaps];
            q += entering * entering - leaving * leaving;
        }
    };

#if CORVANE_SEARCH_SSE
    // Four candidates at a time while four remain: their correlations side by side, their scores
    // two by two in the lanes of one register, or all four in the 256-bit form (each lane's
    // operations are the scalar form's); the best is still picked in order.
    const __m128d zero = _mm_setzero_pd(), floorV = _mm_set1_pd (energyFloor), inverseRootEV = _mm_set1_pd (inverseRootE);
    for (; a + 3 <= coarseSteps; a += 4)
    {
        float dots[4];
        double energies[4], scores[4];
       #if CORVANE_WIDE_VECTORS
        if constexpr (Wide)
        {
            dotsOfFourWide (candidates + coarseSteps - a, reference, matchTaps, dots);
            for (int g = 0; g < 4; ++g)
            {
                stepEnergy (a + g);
                energies[g] = q;
            }
            scoresOfFourWide (dots, energies, penalties + a, inverseRootE, scores);
        }
        else
       #endif
        {
            dotsOfFour (candidates + coarseSteps - a, reference, matchTaps, dots);
            for (int g = 0; g < 4; ++g)
            {
                stepEnergy (a + g);
                energies[g] = q;
            }
            for (int pair = 0; pair < 4; pair += 2)
            {
                const __m128d c = _mm_set_pd ((double) dots[pair + 1], (double) dots[pair]);
                const __m128d qq = _mm_add_pd (_mm_max_pd (_mm_loadu_pd (energies + pair), zero), floorV);
                const __m128d score = _mm_sub_pd (_mm_mul_pd (_mm_div_pd (c, _mm_sqrt_pd (qq)), inverseRootEV),
                                                  _mm_loadu_pd (penalties + a + pair));
                _mm_storeu_pd (scores + pair, score);
            }
        }

        for (int g = 0; g < 4; ++g)
        {
            if (scores[g] > bestScore)
            {
                bestScore = scores[g];
                bestU = lo + (int64_t) (a + g) * st;
            }
        }
    }
#endif

    for (; a <= coarseSteps; ++a)
    {
        stepEnergy (a);
        const int64_t u = lo + (int64_t) a * st;
        const double c = dot (candidates + coarseSteps - a, reference, matchTaps);
        const double score = c / std::sqrt ((q > 0.0 ? q : 0.0) + energyFloor) * inverseRootE - penalties[a];
        if (score > bestScore)
        {
            bestScore = score;
            bestU = u;
        }
    }

    double s[3];
    fineScores (line, n - (bestU - 1), r, inverseRootE, s);
    for (int m = 0; m < 3; ++m)
    {
        const int64_t u = bestU - 1 + m;
        s[m] = s[m] - std::abs ((double) u - e) * distancePenalty / norm;
    }

    choosePeak (k, (double) bestU, s, phi);
    headPhase[k] = 0;
}

void PitchShifter::reseedHead (int k, const LineView& line, int64_t n) noexcept
{
#if CORVANE_SEARCH_SSE && CORVANE_WIDE_VECTORS
    if (wide::inUse())
    {
        runSearchWide (k, line, n);
        return;
    }
#endif
    runSearch<false> (k, line, n);
}

#if CORVANE_SEARCH_SSE && CORVANE_WIDE_VECTORS
CORVANE_WIDE void PitchShifter::runSearchWide (int k, const LineView& line, int64_t n) noexcept
{
    runSearch<true> (k, line, n);
}
#endif

void PitchShifter::reseedHeadPlain (int k, const LineView& line, int64_t n) noexcept
{
    const int j = 1 - k;
    const double otherPosition = (double) n - (headOffset[j] - headPhase[j] * rate);
    const double whole = std::floor (otherPosition);
    const int64_t r = (int64_t) whole;
    const double phi = otherPosition - whole;

    double energy = 0.0;
    for (int i = 0; i < match; i += stride)
        energy += (double) line.at (r + i) * line.at (r + i);

    if (energy <= silentEnergy)
    {
        headOffset[k] = centreOffset;
        headPhase[k] = 0;
        return;
    }

    const double e = centreOffset;
    const double half = search * 0.5;
    const int64_t lo = (int64_t) std::floor (e - half);
    const int64_t hi = lo + search;
    const double norm = half > 1.0 ? half : 1.0;

    int64_t bestU = lo;
    double bestScore = -1.0e300;
    for (int64_t u = lo; u <= hi; u += stride)
    {
        double c = 0.0, q = energyFloor;
        for (int i = 0; i < match; i += stride)
        {
            const double x = line.at (n - u + i);
            c += x * line.at (r + i);
            q += x * x;
        }
        const double score = c / std::sqrt (q) / std::sqrt (energy) - std::abs ((double) u - e) * distancePenalty / norm;
        if (score > bestScore)
        {
            bestScore = score;
            bestU = u;
        }
    }

    double s[3];
    for (int m = 0; m < 3; ++m)
    {
        const int64_t u = bestU - 1 + m;
        double c = 0.0, q = energyFloor;
        for (int i = 0; i < match; ++i)
        {
            const double x = line.at (n - u + i);
            c += x * line.at (r + i);
            q += x * x;
        }
        s[m] = c / std::sqrt (q) * (1.0 / std::sqrt (energy)) / std::sqrt ((double) stride)
               - std::abs ((double) u - e) * distancePenalty / norm;
    }

    choosePeak (k, (double) bestU, s, phi);
    headPhase[k] = 0;
}

} // namespace corvane
