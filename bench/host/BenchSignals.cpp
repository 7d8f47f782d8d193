/*
 * Synthesises the benchmark's two stereo signals in memory. noise fills both sides from one
 * generator with a fixed seed, while sungLine adds syllables into a single buffer, scales it by
 * its peak and returns it for both sides. The random seed and the phrase are constants, so runs
 * with the same arguments measure the same material.
 */
#include "BenchSignals.h"
#include "Formant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hostbench
{

using corvane::render::Formant;

namespace
{
    constexpr double twoPi = 6.283185307179586;
}

StereoSignal noise (double sampleRate, double seconds)
{
    const auto n = (size_t) std::lround (sampleRate * seconds);
    StereoSignal s { std::vector<float> (n), std::vector<float> (n) };
    uint32_t seed = 12345u;
    // The top 24 bits are used, since the low bits of such a generator repeat quickly. 0 maps to
    // -1 and 8388608 to 0.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float) ((double) (seed >> 8) / 8388608.0 - 1.0); // -1 .. 1
    };
    for (size_t i = 0; i < n; ++i)
    {
        s.left[i] = 0.3f * next();
        s.right[i] = 0.3f * next();
    }
    return s;
}

StereoSignal sungLine (double sampleRate, double seconds)
{
    struct Syllable { double start, length, fromHz, toHz, f1, f2, f3; };

    // A four-second phrase, repeated: syllables with short breaths, then a rest.
    const Syllable phrase[] = {
        { 0.05, 0.35, 220.0, 233.0, 730.0, 1090.0, 2440.0 },
        { 0.45, 0.30, 247.0, 247.0, 660.0, 1720.0, 2410.0 },
        { 0.80, 0.60, 262.0, 220.0, 570.0, 840.0, 2410.0 },
        { 1.55, 0.25, 196.0, 208.0, 300.0, 870.0, 2240.0 },
        { 1.85, 0.90, 208.0, 196.0, 730.0, 1090.0, 2440.0 },
    };
    constexpr double phraseLength = 4.0;

    const auto n = (size_t) std::lround (sampleRate * seconds);
    std::vector<float> out (n, 0.0f);
    // Counted in cycles, 0 to 1, and carried from one syllable to the next.
    double phase = 0.0;

    for (double offset = 0.0; offset < seconds; offset += phraseLength)
    {
        for (const auto& s : phrase)
        {
            // Built anew for each syllable, so each starts with fresh filters.
            Formant formants[] = { { s.f1, 90.0, sampleRate }, { s.f2, 110.0, sampleRate }, { s.f3, 160.0, sampleRate } };
            const auto first = (size_t) std::lround ((offset + s.start) * sampleRate);
            const auto count = (size_t) std::lround (s.length * sampleRate);

            for (size_t i = 0; i < count && first + i < n; ++i)
            {
                const double t = (double) i / sampleRate;
                const double progress = t / s.length;
                // The vibrato fades in over 0.15 s: at 0.075 s it has half its 0.6 % depth.
                const double vibrato = 1.0 + 0.006 * std::sin (twoPi * 5.5 * t) * std::min (1.0, t / 0.15);
                phase += (s.fromHz + (s.toHz - s.fromHz) * progress) * vibrato / sampleRate;
                phase -= std::floor (phase);

                // A half sine fills the first 40 % of each cycle and the rest is closed; squared
                // and shifted, the source runs from -0.25 to 0.75.
                const double pulse = phase < 0.4 ? std::sin (3.141592653589793 * phase / 0.4) : 0.0;
                const double source = pulse * pulse - 0.25;
                double voiced = 0.0;
                for (auto& f : formants)
                    voiced += f.process (source);

                // Ramps of 30 ms at both ends avoid clicks, and the level sinks to 70 % by the end
                // of the syllable.
                const double envelope = std::min ({ 1.0, t / 0.03, (s.length - t) / 0.03 }) * (1.0 - 0.3 * progress);
                out[first + i] += (float) (voiced * envelope);
            }
        }
    }

    float peak = 0.0f;
    for (const float x : out)
        peak = std::max (peak, std::abs (x));
    // A silent or empty buffer has no peak to divide by.
    if (peak > 0.0f)
        for (auto& x : out)
            x *= 0.5f / peak; // peaks at -6 dBFS

    return { out, out };
}

} // namespace hostbench
