#include "GearVoicing.h"

#include <cmath>

namespace corvane
{

const std::array<GearVoicing, numGears> gearVoicings { {
    //  beats  ms     fb     HP      LP       width  haas   diff blur sat duck    level   semi
    { 0.0,  110.0, 0.0f,  200.0f, 5000.0f, 0.0f,  0.0f,  0,   0,   0,  0.0f,  -14.0f, 0.0f },  // "1" slap
    { 0.5,  0.0,   0.2f,  250.0f, 4500.0f, 0.25f, 0.0f,  0,   0,   0,  4.0f,  -12.0f, 0.0f },  // "2" eighth
    { 1.0,  0.0,   0.35f, 300.0f, 3500.0f, 0.0f,  12.0f, 0,   0,   0,  6.0f,  -10.0f, 0.0f },  // "3" quarter
    { 0.75, 0.0,   0.45f, 350.0f, 3000.0f, 1.0f,  0.0f,  1,   0,   0,  8.0f,  -9.0f,  0.0f },  // "4" dotted eighth
    { 2.0,  0.0,   0.68f, 400.0f, 2000.0f, 0.0f,  0.0f,  0,   1,   1,  10.0f, -8.0f,  0.0f },  // "5" half
    { 1.0,  0.0,   0.55f, 250.0f, 4500.0f, 0.45f, 0.0f,  0,   0,   0,  8.0f,  -9.0f,  0.75f }, // "R" reverse
} };

double clampTempo (double bpm) noexcept
{
    return bpm > maxTempo ? maxTempo : (bpm >= minTempo ? bpm : minTempo);
}

int clampGearIndex (int gearIndex) noexcept
{
    return gearIndex < 0 ? 0 : (gearIndex >= numGears ? numGears - 1 : gearIndex);
}

int maxDelayFor (double sampleRate) noexcept
{
    return (int) std::ceil (3.0 * sampleRate);
}

int delaySamplesFor (int gearIndex, double bpm, double sampleRate) noexcept
{
    const auto& row = gearVoicings[(size_t) clampGearIndex (gearIndex)];
    const double seconds = row.beats > 0.0 ? row.beats * 60.0 / bpm : row.milliseconds * 0.001;
    long d = std::lround (seconds * sampleRate);
    const long longest = maxDelayFor (sampleRate);
    d = d < 1 ? 1 : d;
    return (int) (d > longest ? longest : d);
}

int haasSamplesFor (const GearVoicing& row, int delaySamples, double sampleRate) noexcept
{
    if (! (row.haasMs > 0.0f))
        return 0;

    const long h = std::lround ((double) row.haasMs * 0.001 * sampleRate);
    if (h > delaySamples - 1)
        return delaySamples - 1;
    return (int) (h < 1 ? 1 : h);
}

float linearLevel (float decibels) noexcept
{
    return std::pow (10.0f, decibels / 20.0f);
}

float duckCoefficientFor (float duckDb) noexcept
{
    return -duckDb * 0.115129255f;
}

float leftInputGainFor (float width) noexcept
{
    return std::sqrt (1.0f + width);
}

float rightInputGainFor (float width) noexcept
{
    return std::sqrt (1.0f - width);
}

double clampCutoff (double hz, double sampleRate) noexcept
{
    const double top = 0.45 * sampleRate;
    return hz > top ? top : (hz < 10.0 ? 10.0 : hz);
}

} // namespace corvane
