#pragma once

#include <cstdint>

namespace corvane
{

/** Read access to one of a voice's delay lines, addressed by absolute sample index.
    Positions before the voice's start read as silence. */
struct LineView
{
    const float* samples = nullptr;
    int size = 1;
    int64_t startSample = 0;

    float at (int64_t i) const noexcept
    {
        return i < startSample ? 0.0f : samples[(int) (i % size)];
    }
};

/** Two-head granular pitch shifter reading a voice's delay line (the reverse gear). */
class PitchShifter
{
public:
    /** Sets the shifter up for a voice with the given repeat period and the engine's grain sizes. */
    void setup (double semitones, int delaySamples, int grainLength, int searchLength, int matchLength, int matchStride) noexcept;

    /** Output at absolute sample n; advances both heads by one sample. */
    float read (const LineView& line, int64_t n) noexcept;

    /** Picks a new start offset for head k and restarts its grain. */
    void reseedHead (int k, const LineView& line, int64_t n) noexcept;

    double rate = 0.0;
    double centreOffset = 0.0;
    double distancePenalty = 0.05;
    double headOffset[2] {};
    int headPhase[2] {};
    int grain = 2;
    int search = 0;
    int match = 1;
    int stride = 1;
};

} // namespace corvane
