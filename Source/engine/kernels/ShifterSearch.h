#pragma once

// The reseed search of the pitch shifter, where a head restarts its grain, for the instruction set A.
#include "ShifterRun.h"

namespace corvane
{

namespace search
{
    /** Dot products of runs one sample apart with one reference, a - c for c = 0 .. Runs - 1, each
        summed in eight lanes (sample i into lane i mod 8), the lanes folded as
        ((l0 + l4) + (l1 + l5)) + ((l2 + l6) + (l3 + l7)), then the samples past the last eight added
        one by one. */
    template <class A, int Runs>
    inline void dots (const float* a, const float* b, int count, float (&out)[Runs]) noexcept
    {
        using B = xsimd::batch<float, A>;
        constexpr int per = (int) B::size;
        static_assert (8 % per == 0, "eight lanes in whole registers");
        constexpr int registers = 8 / per;

        B sums[Runs][registers];
        for (int c = 0; c < Runs; ++c)
            for (int r = 0; r < registers; ++r)
                sums[c][r] = B (0.0f);

        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            B reference[registers];
            for (int r = 0; r < registers; ++r)
                reference[r] = B::load_unaligned (b + i + r * per);
            for (int c = 0; c < Runs; ++c)
                for (int r = 0; r < registers; ++r)
                    sums[c][r] = sums[c][r] + B::load_unaligned (a - c + i + r * per) * reference[r];
        }

        for (int c = 0; c < Runs; ++c)
        {
            float tail = 0.0f;
            for (int t = i; t < count; ++t)
                tail += a[t - c] * b[t];

            // Lanes i and i + 4 first, in the register.
            B folded;
            if constexpr (registers == 2)
                folded = sums[c][0] + sums[c][1];
            else
                folded = sums[c][0] + xsimd::swizzle (sums[c][0], xsimd::batch_constant<xsimd::batch<uint32_t, A>, 4, 5, 6, 7, 0, 1, 2, 3> {});
            alignas (32) float x[per];
            folded.store_aligned (x);
            out[c] = ((x[0] + x[1]) + (x[2] + x[3])) + tail;
        }
    }
}

template <class A>
void ShifterRun<A>::reseed (PitchShifter& s, int k, const LineView& line, int64_t n) noexcept
{
    using namespace search;
    constexpr double silentEnergy = PitchShifter::silentEnergy, energyFloor = PitchShifter::energyFloor;
    using V = Heads;
    constexpr int per = headsPerRegister;

    const int j = 1 - k;
    const int st = s.stride;
    const int coarseSteps = s.search / st;             // candidates u = lo + a st, a = 0 .. coarseSteps
    const int matchTaps = (s.match + st - 1) / st;     // i = 0, st, 2 st, ... below match

    if (coarseSteps + matchTaps > PitchShifter::scratchCapacity || matchTaps > PitchShifter::scratchCapacity / 2)
    {
        s.reseedHeadPlain (k, line, n);
        return;
    }

    const double otherPosition = (double) n - (s.headOffset[j] - s.headPhase[j] * s.rate);
    const double whole = std::floor (otherPosition);
    const int64_t r = (int64_t) whole;
    const double phi = otherPosition - whole;

    const double e = s.centreOffset;
    const double half = s.search * 0.5;
    const int64_t lo = (int64_t) std::floor (e - half);
    const double norm = half > 1.0 ? half : 1.0;

    float* const candidates = s.candidates;
    const float* const reference = s.reference;

    // candidates[m] = x(n - lo + (m - coarseSteps) st): candidate a starts at m = coarseSteps - a.
    s.gather (line, r, st, matchTaps, s.reference);
    s.gather (line, n - lo - (int64_t) coarseSteps * st, st, coarseSteps + matchTaps, candidates);

    // The reference's energy and the first candidate's, side by side (two chains of additions).
    double energy = 0.0, q = 0.0;
    for (int b = 0; b < matchTaps; ++b)
    {
        energy += (double) reference[b] * reference[b];
        q += (double) candidates[coarseSteps + b] * candidates[coarseSteps + b];
    }

    if (energy <= silentEnergy)
    {
        s.headOffset[k] = s.centreOffset;
        s.headPhase[k] = 0;
        return;
    }

    const double inverseRootE = 1.0 / std::sqrt (energy);

    // Each candidate's distance penalty from the table, worked out again when the sizes changed.
    if (s.penaltiesFor.centre != s.centreOffset || s.penaltiesFor.weight != s.distancePenalty
        || s.penaltiesFor.search != s.search || s.penaltiesFor.stride != s.stride)
        s.fillPenalties();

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

    // Four candidates at a time while four remain: their correlations side by side, their scores
    // c / sqrt (max (q, 0) + floor) x inverseRootE - penalty a register at a time; the best is
    // still picked in order.
    for (; a + 3 <= coarseSteps; a += 4)
    {
        float products[4];
        alignas (32) double energies[4], scores[4];
        dots<A, 4> (candidates + coarseSteps - a, reference, matchTaps, products);
        for (int g = 0; g < 4; ++g)
        {
            stepEnergy (a + g);
            energies[g] = q;
        }
        for (int pair = 0; pair < 4; pair += per)
        {
            const V c = V::load_unaligned (products + pair);
            const V qq = simd::greaterOf (V::load_aligned (energies + pair), V (0.0)) + V (energyFloor);
            const V score = c / xsimd::sqrt (qq) * V (inverseRootE) - V::load_unaligned (s.penalties + a + pair);
            score.store_aligned (scores + pair);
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

    for (; a <= coarseSteps; ++a)
    {
        stepEnergy (a);
        const int64_t u = lo + (int64_t) a * st;
        float dot[1];
        dots<A, 1> (candidates + coarseSteps - a, reference, matchTaps, dot);
        const double c = dot[0];
        const double score = c / std::sqrt ((q > 0.0 ? q : 0.0) + energyFloor) * inverseRootE - s.penalties[a];
        if (score > bestScore)
        {
            bestScore = score;
            bestU = u;
        }
    }

    double sc[3];
    s.fineScores (line, n - (bestU - 1), r, inverseRootE, sc);
    for (int m = 0; m < 3; ++m)
    {
        const int64_t u = bestU - 1 + m;
        sc[m] = sc[m] - std::abs ((double) u - e) * s.distancePenalty / norm;
    }

    s.choosePeak (k, (double) bestU, sc, phi);
    s.headPhase[k] = 0;
}

} // namespace corvane
