#include "PitchShifter.h"

namespace corvane
{

// Placeholder until the granular shifter lands: reads the line at the nominal delay.
void PitchShifter::setup (double, int delaySamples, int grainLength, int searchLength, int matchLength, int matchStride) noexcept
{
    grain = grainLength < 2 ? 2 : (grainLength & ~1);
    search = searchLength < 0 ? 0 : searchLength;
    match = matchLength < 1 ? 1 : matchLength;
    stride = matchStride < 1 ? 1 : matchStride;
    rate = 0.0;
    centreOffset = delaySamples;
    headOffset[0] = headOffset[1] = centreOffset;
    headPhase[0] = 0;
    headPhase[1] = grain / 2;
}

float PitchShifter::read (const LineView& line, int64_t n) noexcept
{
    return line.at (n - (int64_t) centreOffset);
}

void PitchShifter::reseedHead (int k, const LineView&, int64_t) noexcept
{
    headOffset[k] = centreOffset;
    headPhase[k] = 0;
}

} // namespace corvane
