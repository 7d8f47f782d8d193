// The reseed search of the pitch shifter: where a head restarts its grain.
#include "PitchShifter.h"
#include "Dispatch.h"

#include <algorithm>
#include <cmath>

namespace corvane
{

namespace
{
    inline int wrapSlot (int64_t i, int size) noexcept
    {
        return (int) (i % size);
    }
}

// Copies count samples x(first), x(first + step), ... into out, stepping through the circular line
// without a division per sample.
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

double PitchShifter::peakOffset (double u0, const double (&s)[3], double phi) noexcept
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

    return choice + fraction - phi;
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

void PitchShifter::reseedHead (int k, const LineView& line, int64_t n) noexcept
{
    kernels().reseed (*this, k, line, n);
}

void PitchShifter::searchAhead (const LineView& line, int64_t next, int64_t written) noexcept
{
    kernels().searchAhead (*this, line, next, written);
}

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

    headOffset[k] = peakOffset ((double) bestU, s, phi);
    headPhase[k] = 0;
}

} // namespace corvane
