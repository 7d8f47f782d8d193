#include "PitchShifter.h"
#include "Dispatch.h"

#include <algorithm>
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

    // The strided reference in half the scratch, the candidates' samples in all of it.
    match = std::min (match, stride * (scratchCapacity / 2));
    const int taps = (match + stride - 1) / stride;
    search = std::min (search, stride * (scratchCapacity - taps) + stride - 1);
    distancePenalty = 0.05;
    centreOffset = grain * rate * 0.5 + delaySamples;
    headOffset[0] = headOffset[1] = centreOffset;
    headPhase[0] = 0;
    headPhase[1] = grain / 2;
    window[0].reset (headPhase[0], grain);
    window[1].reset (headPhase[1], grain);
    nextSample[0] = nextSample[1] = -1;
    pending = {};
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
    return kernels().shifterRead (*this, line, n);
}

void PitchShifter::readRuns (PitchShifter& left, const LineView& leftLine, float* leftOut,
                             PitchShifter& right, const LineView& rightLine, float* rightOut,
                             int64_t n0, int count) noexcept
{
    kernels().shifterReadRuns (left, leftLine, leftOut, right, rightLine, rightOut, n0, count);
}

void PitchShifter::readPiece (PitchShifter& left, const LineView& leftLine, float* leftOut,
                              PitchShifter& right, const LineView& rightLine, float* rightOut,
                              int64_t n0, int count) noexcept
{
    kernels().shifterReadPiece (left, leftLine, leftOut, right, rightLine, rightOut, n0, count);
}

} // namespace corvane
