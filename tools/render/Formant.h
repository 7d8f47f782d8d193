#pragma once

// A two-pole resonator: one vowel formant of the sung test signals (corvane-render's phrase and
// the host benchmark's line). Plain C++, so that tools without the framework can use it too.
#include <cmath>

namespace corvane::render
{

struct Formant
{
    Formant (double frequency, double bandwidth, double sampleRate)
    {
        constexpr double pi = 3.141592653589793;
        const double r = std::exp (-pi * bandwidth / sampleRate);
        a1 = 2.0 * r * std::cos (2.0 * pi * frequency / sampleRate);
        a2 = -r * r;
        gain = 1.0 - r;
    }

    double process (double x)
    {
        const double y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }

    double a1, a2, gain, y1 = 0.0, y2 = 0.0;
};

} // namespace corvane::render
