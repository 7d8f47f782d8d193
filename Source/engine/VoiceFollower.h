#pragma once

#include "Lanes.h"

#include <cmath>
#include <cstdint>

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
        levels are taken first, a register of samples at a time, then the envelope runs over them. */
    void process (const float* input, float* envelopes, int count) noexcept;

    class Steps;

    /** Input level in dB: 20 log10 |m|, or -200 at or below 1e-10 (which is 20 log10 1e-10). */
    template <class V>
    static V level (V m) noexcept
    {
        return decibels (simd::greaterOf (simd::magnitude (m), V (1.0e-10f)));
    }

    static float level (float m) noexcept { return level<float> (m); }

    /** 20 log10 x for a positive normal float x without a branch or a library call: x = 2^e m with
        m in [2/3, 4/3), ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.2, summed to s^11.
        Within 2e-5 dB of the library's logarithm. */
    template <class V>
    static V decibels (V x) noexcept
    {
        using T = simd::Traits<V>;
        using I = typename T::Int;
        auto bits = T::toBits (x);
        const I exponent = (bits - I (0x3f2aaaab)) >> 23;
        bits = bits - (exponent << 23);
        const V m = T::fromBits (bits);
        const V s = simd::quotient (m - V (1.0f), m + V (1.0f));
        const V s2 = s * s;
        const V lnM = V (2.0f) * s * (V (1.0f) + s2 * (V (1.0f / 3.0f) + s2 * (V (0.2f) + s2 * (V (1.0f / 7.0f) + s2 * (V (1.0f / 9.0f) + s2 * V (1.0f / 11.0f))))));
        const V dbPerNeper (8.68588963806503655f);    // 20 / ln 10
        const V dbPerOctave (6.02059991327962390f);   // 20 log10 2
        return T::toFloat (exponent) * dbPerOctave + lnM * dbPerNeper;
    }

    /** Peak, presence and envelope after one sample of the given level, lane by lane: both ways of
        the envelope are worked out and one is selected, since on noise the presence jumps above and
        below the envelope at random and a branch would mispredict on every other sample. */
    template <class V>
    static V step (V levelDb, V e, V& peak, V& p, V decay, V attack, V release) noexcept
    {
        using simd::greaterOf;
        using simd::lesserOf;
        peak = greaterOf (peak - decay, greaterOf (V (-70.0f), levelDb));
        p = simd::quotient (levelDb - (peak - V (30.0f)), V (18.0f));
        p = lesserOf (V (1.0f), greaterOf (V (0.0f), p));

        // Rises exponentially, falls linearly but never below the present presence.
        const V rise = e + (p - e) * attack;
        const V fall = greaterOf (p, e - release);
        return xsimd::select (p > e, rise, fall);
    }

    float envelope = 0.0f;
    float peakDb = -70.0f;
    float attackCoefficient = 0.0f;
    float releasePerSample = 0.0f;
    float peakDecayPerSample = 0.0f;

    /** Presence of the last sample, 0..1, before smoothing. */
    float presence = 0.0f;

private:
    double sampleRate = 44100.0;
    double tempo = 120.0;
};

/** The envelope steps over a run of levels (in dB), turning them into envelopes in place. Each
    sample's envelope depends on the one before, so a loop of these steps waits on itself; taken in
    the same loop as other work of that kind (a voice's filters), the two overlap: the voice's run
    takes the steps from here and hands them back. */
class VoiceFollower::Steps
{
public:
    Steps (VoiceFollower& f, float* levelsToEnvelopes) noexcept : follower (&f), values (levelsToEnvelopes) {}

    /** Steps on until `end` samples are done; the state is the follower's after each call. */
    void runTo (int end) noexcept;

    int position() const noexcept { return done; }

    VoiceFollower* follower;
    float* values;
    int done = 0;
};

} // namespace corvane
