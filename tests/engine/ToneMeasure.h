#pragma once

// Measurements on rendered test signals shared by the reverse-gear and ducking tests.

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvanetest
{

/** Frequency from the upward zero crossings of x[from, to), located to a fraction of a sample. */
inline double zeroCrossingFrequency (const std::vector<float>& x, int from, int to, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (int i = std::max (from, 1); i < to; ++i)
    {
        if (x[(size_t) i - 1] < 0.0f && x[(size_t) i] >= 0.0f)
        {
            const double t = i - 1 + x[(size_t) i - 1] / (double) (x[(size_t) i - 1] - x[(size_t) i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    }
    return count < 2 ? 0.0 : (count - 1) * sampleRate / (last - first);
}

/** Magnitude of the component at frequency f in x[from, to) under a Hann window (Goertzel sum). */
inline double toneMagnitude (const std::vector<float>& x, int from, int to, double f, double sampleRate)
{
    // Tone and window by rotating phasors (double precision, far below the measured differences).
    const int length = to - from;
    const double w = 2.0 * M_PI * f / sampleRate, v = 2.0 * M_PI / length;
    const double toneStepRe = std::cos (w), toneStepIm = -std::sin (w);
    const double windowStepRe = std::cos (v), windowStepIm = std::sin (v);
    double toneRe = 1.0, toneIm = 0.0;
    double windowRe = std::cos (0.5 * v), windowIm = std::sin (0.5 * v);
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double h = 0.5 - 0.5 * windowRe;
        const double sample = h * x[(size_t) (from + i)];
        re += sample * toneRe;
        im += sample * toneIm;
        windowSum += h;
        const double nextToneRe = toneRe * toneStepRe - toneIm * toneStepIm;
        toneIm = toneIm * toneStepRe + toneRe * toneStepIm;
        toneRe = nextToneRe;
        const double nextWindowRe = windowRe * windowStepRe - windowIm * windowStepIm;
        windowIm = windowIm * windowStepRe + windowRe * windowStepIm;
        windowRe = nextWindowRe;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

/** The frequency between lowHz and highHz with the strongest component in x[from, to): a scan in
    steps of 0.05 % refined by a parabola through the three best points. */
inline double peakFrequency (const std::vector<float>& x, int from, int to, double lowHz, double highHz, double sampleRate)
{
    const double step = 1.0005;
    double bestF = lowHz, bestM = -1.0, before = 0.0, after = 0.0, previous = 0.0;
    bool takeNext = false;
    for (double f = lowHz; f <= highHz; f *= step)
    {
        const double m = toneMagnitude (x, from, to, f, sampleRate);
        if (takeNext)
        {
            after = m;
            takeNext = false;
        }
        if (m > bestM)
        {
            bestM = m;
            bestF = f;
            before = previous;
            takeNext = true;
            after = 0.0;
        }
        previous = m;
    }
    const double curvature = before - 2.0 * bestM + after;
    const double shift = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
    return bestF * std::pow (step, std::clamp (shift, -0.5, 0.5));
}

inline double cents (double ratio) { return 1200.0 * std::log2 (ratio); }

inline double rms (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return std::sqrt (sum / std::max (1, to - from));
}

inline float largestStep (const std::vector<float>& x, int from, int to)
{
    float largest = 0.0f;
    for (int i = std::max (from, 1); i < to; ++i)
        largest = std::max (largest, std::abs (x[(size_t) i] - x[(size_t) i - 1]));
    return largest;
}

} // namespace corvanetest
