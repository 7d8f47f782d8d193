#include "PitchShifter.h"

#include <cmath>

namespace corvane
{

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
    cachedIndex[0] = cachedIndex[1] = -1;
    cachedSize = 0;
}

// Returns x(i) and sets a = x(i - 1), c = x(i + 1), d = x(i + 2). The line slot of i is carried
// over from the head's previous read, so the usual step of one or two samples costs no division.
float PitchShifter::fetchIndexed (int k, const LineView& line, int64_t i, float& a, float& c, float& d) noexcept
{
    const int size = line.size;
    if (i - 1 < line.startSample || size < 4)
    {
        a = line.at (i - 1);
        c = line.at (i + 1);
        d = line.at (i + 2);
        return line.at (i);
    }

    if (size != cachedSize)
    {
        cachedSize = size;
        cachedIndex[0] = cachedIndex[1] = -1;
    }

    int slot;
    const int64_t delta = i - cachedIndex[k];
    if (cachedIndex[k] >= 0 && delta >= 0 && delta < size)
    {
        slot = cachedSlot[k] + (int) delta;
        if (slot >= size)
            slot -= size;
    }
    else
    {
        slot = (int) (i % size);
    }
    cachedIndex[k] = i;
    cachedSlot[k] = slot;

    const float* s = line.samples;
    if (slot >= 1 && slot + 2 < size)
    {
        a = s[slot - 1];
        c = s[slot + 1];
        d = s[slot + 2];
        return s[slot];
    }

    const int before = slot == 0 ? size - 1 : slot - 1;
    const int next = slot + 1 >= size ? slot + 1 - size : slot + 1;
    const int afterNext = slot + 2 >= size ? slot + 2 - size : slot + 2;
    a = s[before];
    c = s[next];
    d = s[afterNext];
    return s[slot];
}

float PitchShifter::read (const LineView& line, int64_t n) noexcept
{
    double sum = 0.0;

    for (int k = 0; k < 2; ++k)
    {
        if (headPhase[k] >= grain)
            reseedHead (k, line, n);

        const double position = (double) n - (headOffset[k] - headPhase[k] * rate);
        const double whole = std::floor (position);
        const double t = position - whole;

        float a, c, d;
        const float b = fetchIndexed (k, line, (int64_t) whole, a, c, d);
        const double y = (((a - 2.5 * b + 2.0 * c - 0.5 * d) + (1.5 * (b - c) + 0.5 * (d - a)) * t) * t + 0.5 * (c - a)) * t + b;

        if (window[k].phase != headPhase[k] || window[k].length != grain)
            window[k].reset (headPhase[k], grain);

        sum += y * window[k].next();
        ++headPhase[k];
    }

    return (float) sum;
}

} // namespace corvane
