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

    if (m < count)
        gatherLive (line, wrapSlot (position, line.size), step, count - m, out + m);
}

void PitchShifter::gatherLive (const LineView& line, int slot, int step, int count, float* out) const noexcept
{
    const int size = line.size;
    int m = 0;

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

bool PitchShifter::fineSideBySide (const LineView& line, int64_t firstStart, int64_t referenceStart) const noexcept
{
    const int size = line.size;
    const int64_t lowest = firstStart - 2;
    return lowest >= line.startSample && referenceStart >= line.startSample
        && wrapSlot (lowest, size) + 2 + match <= size && wrapSlot (referenceStart, size) + match <= size;
}

void PitchShifter::fineSums (const LineView& line, int64_t firstStart, int64_t referenceStart, int from, int to,
                             double (&c)[3], double (&q)[3]) const noexcept
{
    const int size = line.size;
    const float* const reference = line.samples + wrapSlot (referenceStart, size);
    const float* const candidate = line.samples + wrapSlot (firstStart - 2, size) + 2; // candidate m starts at candidate - m
    double c0 = c[0], c1 = c[1], c2 = c[2], q0 = q[0], q1 = q[1], q2 = q[2];
    for (int i = from; i < to; ++i)
    {
        const double y = (double) reference[i];
        const double x0 = (double) candidate[i], x1 = (double) candidate[i - 1], x2 = (double) candidate[i - 2];
        c0 += x0 * y;
        q0 += x0 * x0;
        c1 += x1 * y;
        q1 += x1 * x1;
        c2 += x2 * y;
        q2 += x2 * x2;
    }
    c[0] = c0, c[1] = c1, c[2] = c2, q[0] = q0, q[1] = q1, q[2] = q2;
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


} // namespace corvane
