#pragma once

// The pitch shifter's reseed search sample by sample, straight from its description: the
// reference the fast search (kernels/ShifterSearch.h) is proven against. Slow.
#include "PitchShifter.h"

#include <cmath>
#include <cstdint>

namespace corvane::test
{

/** Picks a new start offset for head k of s at sample n and restarts its grain, as
    PitchShifter::reseedHead must. */
inline void plainReseed (PitchShifter& s, int k, const LineView& line, int64_t n)
{
    // The other head's read position now, and the energy of what it reads.
    const int j = 1 - k;
    const double otherPosition = (double) n - (s.headOffset[j] - s.headPhase[j] * s.rate);
    const double whole = std::floor (otherPosition);
    const int64_t r = (int64_t) whole;
    const double phi = otherPosition - whole;

    double energy = 0.0;
    for (int i = 0; i < s.match; i += s.stride)
        energy += (double) line.at (r + i) * line.at (r + i);

    if (energy <= PitchShifter::silentEnergy)
    {
        s.headOffset[k] = s.centreOffset;
        s.headPhase[k] = 0;
        return;
    }

    // Coarse: every stride-th offset from lo to hi, strided sums, less the distance penalty.
    const double e = s.centreOffset;
    const double half = s.search * 0.5;
    const int64_t lo = (int64_t) std::floor (e - half);
    const int64_t hi = lo + s.search;
    const double norm = half > 1.0 ? half : 1.0;

    int64_t bestU = lo;
    double bestScore = -1.0e300;
    for (int64_t u = lo; u <= hi; u += s.stride)
    {
        double c = 0.0, q = PitchShifter::energyFloor;
        for (int i = 0; i < s.match; i += s.stride)
        {
            const double x = line.at (n - u + i);
            c += x * line.at (r + i);
            q += x * x;
        }
        const double score = c / std::sqrt (q) / std::sqrt (energy) - std::abs ((double) u - e) * s.distancePenalty / norm;
        if (score > bestScore)
        {
            bestScore = score;
            bestU = u;
        }
    }

    // Fine: the winner and its neighbours over every sample of the match window.
    double sc[3];
    for (int m = 0; m < 3; ++m)
    {
        const int64_t u = bestU - 1 + m;
        double c = 0.0, q = PitchShifter::energyFloor;
        for (int i = 0; i < s.match; ++i)
        {
            const double x = line.at (n - u + i);
            c += x * line.at (r + i);
            q += x * x;
        }
        sc[m] = c / std::sqrt (q) * (1.0 / std::sqrt (energy)) / std::sqrt ((double) s.stride)
                - std::abs ((double) u - e) * s.distancePenalty / norm;
    }

    // The peak: u0 + 1 if its score beats both others; else the better of u0 - 1 and u0, with the
    // parabola's vertex added where u0 wins and the scores curve down.
    const double best = sc[1] > sc[0] ? sc[1] : sc[0];
    double choice, fraction = 0.0;
    if (sc[2] > best)
    {
        choice = (double) bestU + 1.0;
    }
    else if (sc[1] > sc[0])
    {
        choice = (double) bestU;
        const double curvature = sc[0] - 2.0 * sc[1] + sc[2];
        if (curvature < 0.0)
            fraction = 0.5 * (sc[0] - sc[2]) / curvature;
    }
    else
    {
        choice = (double) bestU - 1.0;
    }

    s.headOffset[k] = choice + fraction - phi;
    s.headPhase[k] = 0;
}

} // namespace corvane::test
