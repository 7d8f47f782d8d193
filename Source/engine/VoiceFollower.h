#pragma once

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
        const float magnitude = std::fabs (m);
        const float level = select (magnitude > 1.0e-10f, decibels (magnitude), -200.0f);

        const float decayed = peakDb - peakDecayPerSample;
        const float held = select (level > decayed, level, decayed);
        peakDb = select (held > -70.0f, held, -70.0f);

        const float p = (level - (peakDb - 30.0f)) / 18.0f;
        presence = select (p > 0.0f, select (p < 1.0f, p, 1.0f), 0.0f);

        // Rises exponentially, falls linearly but never below the present presence.
        const float rising = envelope + (presence - envelope) * attackCoefficient;
        const float lowered = envelope - releasePerSample;
        const float falling = select (lowered > presence, lowered, presence);
        envelope = select (presence > envelope, rising, falling);
        return envelope;
    }

    /** 20 log10 x for a positive normal float x, without a library call or a branch: x = 2^e m with
        m in [2/3, 4/3), ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.2, summed to s^11. */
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
    // a when the condition holds, else b, without a branch: on voice material a branch here would
    // be mispredicted at every zero crossing.
    static float select (bool condition, float a, float b) noexcept
    {
        const uint32_t mask = 0u - (uint32_t) condition;
        uint32_t ia, ib;
        std::memcpy (&ia, &a, sizeof ia);
        std::memcpy (&ib, &b, sizeof ib);
        const uint32_t r = (ia & mask) | (ib & ~mask);
        float result;
        std::memcpy (&result, &r, sizeof result);
        return result;
    }

    double sampleRate = 44100.0;
    double tempo = 120.0;
};

} // namespace corvane
