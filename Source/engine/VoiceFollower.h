#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define CORVANE_FOLLOWER_SSE2 1
#else
 #define CORVANE_FOLLOWER_SSE2 0
#endif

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

    /** The levels of count input samples, in dB, in a loop that vectorises: the first half of process. */
    static void levels (const float* input, float* levelsDb, int count) noexcept;

    class Steps;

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
    friend class Steps;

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

/** The second half of process, one sample at a time: turns a run of levels (in dB) into envelopes
    in place. Each sample's envelope depends on the one before, so a loop of these steps waits on
    itself; taken in the same loop as other work of that kind (a voice's filters), the two overlap.
    The steps are written without a branch: both ways of the envelope are worked out and one is
    selected by a mask, since on noise the presence jumps above and below the envelope at random
    and a branch would mispredict on every other sample. Each max and min takes its operands in the
    order that gives std::max and std::min exactly (the second when the first is not larger), so
    the envelopes are those of VoiceFollower::update. */
class VoiceFollower::Steps
{
public:
    Steps (VoiceFollower& f, float* levelsToEnvelopes) noexcept
        : follower (&f), values (levelsToEnvelopes)
    {
#if CORVANE_FOLLOWER_SSE2
        decay = _mm_set_ss (f.peakDecayPerSample);
        attack = _mm_set_ss (f.attackCoefficient);
        release = _mm_set_ss (f.releasePerSample);
        e = _mm_set_ss (f.envelope);
        peak = _mm_set_ss (f.peakDb);
        p = _mm_set_ss (f.presence);
#endif
    }

    // A copy may be taken into a loop as a local, where its state stays in registers, and
    // assigned back when the loop ends; the state reaches the follower through finish().
    Steps (const Steps&) = default;
    Steps& operator= (const Steps&) = default;

    /** The next sample's envelope. */
    void next() noexcept
    {
#if CORVANE_FOLLOWER_SSE2
        const __m128 levelDb = _mm_load_ss (values + done);
        peak = _mm_max_ss (_mm_sub_ss (peak, decay), _mm_max_ss (_mm_set_ss (-70.0f), levelDb));
        p = _mm_div_ss (_mm_sub_ss (levelDb, _mm_sub_ss (peak, _mm_set_ss (30.0f))), _mm_set_ss (18.0f));
        p = _mm_min_ss (_mm_set_ss (1.0f), _mm_max_ss (_mm_setzero_ps(), p));

        const __m128 rise = _mm_add_ss (e, _mm_mul_ss (_mm_sub_ss (p, e), attack));
        const __m128 fall = _mm_max_ss (p, _mm_sub_ss (e, release));
        const __m128 rising = _mm_cmpgt_ss (p, e);
        e = _mm_or_ps (_mm_and_ps (rising, rise), _mm_andnot_ps (rising, fall));
        _mm_store_ss (values + done, e);
#else
        values[done] = follower->step (values[done], follower->envelope, follower->peakDb, follower->presence);
        follower->envelope = values[done];
#endif
        ++done;
    }

    /** Steps on until `end` samples are done. */
    void runTo (int end) noexcept
    {
        while (done < end)
            next();
    }

    int position() const noexcept { return done; }

    /** Hands the state back to the follower. */
    void finish() noexcept
    {
#if CORVANE_FOLLOWER_SSE2
        follower->envelope = _mm_cvtss_f32 (e);
        follower->peakDb = _mm_cvtss_f32 (peak);
        follower->presence = _mm_cvtss_f32 (p);
#endif
    }

private:
    VoiceFollower* follower;
    float* values;
    int done = 0;
#if CORVANE_FOLLOWER_SSE2
    __m128 decay, attack, release, e, peak, p;
#endif
};

} // namespace corvane
