#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvane
{

/** Follows the presence of the voice in the input, relative to its own decaying peak.
    The envelope (0 = no voice, 1 = voice present) drives the ducking of the echoes. */
class VoiceFollower
{
public:
    /** Sets the sample-rate constants and clears the envelope and the peak. */
    void prepare (double sampleRate) noexcept;

    /** Release time follows the tempo: one eighth note, 0.12 to 0.4 s. */
    void setTempo (double bpm) noexcept;

    /** One mono input sample in (finite), the new envelope out. */
    float update (float m) noexcept
    {
        float e;
        process (&m, &e, 1);
        return e;
    }

    /** The same as count calls of update: the envelope after each of count input samples. The
        levels are taken first in a loop that vectorises, then the envelope runs over them. */
    void process (const float* input, float* envelopes, int count) noexcept;

    /** Input level in dB: 20 log10 |m|, or -200 at or below 1e-10 (which is 20 log10 1e-10). */
    static float level (float m) noexcept
    {
        return decibels (std::max (std::abs (m), 1.0e-10f));
    }

    /** 20 log10 x for a positive normal float x, inline and without a branch, so that a loop of
        them vectorises: x = 2^e m with m in [2/3, 4/3), ln m = 2 atanh s with s = (m - 1) / (m + 1),
        |s| <= 0.2, summed to s^11. Within 2e-5 dB of the library's logarithm. */
    static float decibels (float x) noexcept
    {
        int32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        const int32_t exponent = (bits - 0x3f2aaaab) >> 23;
        bits -= exponent * (1 << 23);
        float m;
        std::memcpy (&m, &bits, sizeof m);
        const float s = (m - 1.0f) / (m + 1.0f);
        const float s2 = s * s;
        const float lnM = 2.0f * s * (1.0f + s2 * (1.0f / 3.0f + s2 * (0.2f + s2 * (1.0f / 7.0f + s2 * (1.0f / 9.0f + s2 * (1.0f / 11.0f))))));
        constexpr float dbPerNeper = 8.68588963806503655f;    // 20 / ln 10
        constexpr float dbPerOctave = 6.02059991327962390f;   // 20 log10 2
        return (float) exponent * dbPerOctave + lnM * dbPerNeper;
    }

    float envelope = 0.0f;
    float peakDb = -70.0f;
    float attackCoefficient = 0.0f;
    float releasePerSample = 0.0f;
    float peakDecayPerSample = 0.0f;

    /** Presence of the last sample, 0..1, before smoothing. */
    float presence = 0.0f;

private:
    // Peak, presence and envelope after one sample of the given level.
    float step (float levelDb, float e, float& peak, float& p) const noexcept
    {
        peak = std::max (std::max (levelDb, -70.0f), peak - peakDecayPerSample);
        p = std::clamp ((levelDb - (peak - 30.0f)) / 18.0f, 0.0f, 1.0f);

        // Rises exponentially, falls linearly but never below the present presence.
        if (p > e)
            return e + (p - e) * attackCoefficient;
        return std::max (e - releasePerSample, p);
    }

    double sampleRate = 44100.0;
    double tempo = 120.0;
};

} // namespace corvane
