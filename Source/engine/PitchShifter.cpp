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
    double tap[4][2];
    for (int k = 0; k < 2; ++k)
    {
        const int64_t i = readIndex[k];
        const int slot = readSlot[k];
        if (i - 1 >= line.startSample && slot >= 1 && slot + 2 < size)
        {
            for (int o = 0; o < 4; ++o)
                tap[o][k] = samples[slot - 1 + o];
        }
        else
        {
            for (int o = 0; o < 4; ++o)
            {
                int s = slot + o - 1;
                s = s < 0 ? s + size : (s >= size ? s - size : s);
                tap[o][k] = i + o - 1 < line.startSample ? 0.0 : samples[s];
            }
        }
    }

    double y[2], w[2];
    for (int k = 0; k < 2; ++k)
    {
        const double a = tap[0][k], b = tap[1][k], c = tap[2][k], d = tap[3][k];
        const double t = readFraction[k];
        y[k] = (((a - 2.5 * b + 2.0 * c - 0.5 * d) + (1.5 * (b - c) + 0.5 * (d - a)) * t) * t + 0.5 * (c - a)) * t + b;
        w[k] = window[k].next();
    }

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

    return (float) (y[0] * w[0] + y[1] * w[1]);
}

} // namespace corvane
