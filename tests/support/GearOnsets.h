#pragma once

// Where each gear's first repeats land, worked out from the gear's row of the gear table: the one
// place the tests take their expected delay times from.
#include "GearVoicing.h"

#include <algorithm>
#include <cmath>

namespace corvane::test
{

struct GearOnsets
{
    int left;   // samples from an impulse to its first repeat on the left
    int right;  // ... and on the right
};

/** For engine gear index 0..5 ("1" to "5" and "R", whose heads drift about its beat) at a tempo and rate:
    the period is the row's beats at the tempo (held to 40..300 BPM) or its fixed time, rounded to
    samples and at most 3 s; the right side hears it the row's Haas time later, or, for a ping-pong
    gear that sends all its input left, one period later. */
inline GearOnsets gearOnsets (int gearIndex, double bpm = 120.0, double sampleRate = 48000.0)
{
    const auto& row = gearVoicings[(size_t) gearIndex];
    const double tempo = std::clamp (bpm, 40.0, 300.0);
    const double seconds = row.beats > 0.0 ? row.beats * 60.0 / tempo : row.milliseconds / 1000.0;
    const int period = (int) std::min (std::lround (seconds * sampleRate), (long) std::ceil (3.0 * sampleRate));
    int right = period;
    if (row.haasMs > 0.0f)
        right += (int) std::lround (row.haasMs / 1000.0 * sampleRate);
    else if (row.width >= 1.0f)
        right += period;
    return { period, right };
}

} // namespace corvane::test
