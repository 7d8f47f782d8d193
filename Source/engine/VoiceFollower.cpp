#include "VoiceFollower.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define CORVANE_FOLLOWER_SSE2 1
#else
 #define CORVANE_FOLLOWER_SSE2 0
#endif

namespace corvane
{

void VoiceFollower::prepare (double sr) noexcept
{
    sampleRate = sr > 0.0 ? sr : 44100.0;
    attackCoefficient = (float) (1.0 - std::exp (-1.0 / (0.005 * sampleRate)));
    peakDecayPerSample = (float) (3.0 / sampleRate);
    envelope = 0.0f;
    peakDb = -70.0f;
    presence = 0.0f;
    setTempo (tempo);
}

void VoiceFollower::setTempo (double bpm) noexcept
{
    tempo = std::clamp (bpm, 40.0, 300.0);
    const double releaseSeconds = std::clamp (30.0 / tempo, 0.12, 0.4);
    releasePerSample = (float) (1.0 / (releaseSeconds * sampleRate));
}

void VoiceFollower::process (const float* input, float* envelopes, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        envelopes[i] = level (input[i]);

#if CORVANE_FOLLOWER_SSE2
    // The step of the header without a branch: both ways of the envelope are worked out and one
    // is selected by a mask. On noise the presence jumps above and below the envelope at random,
    // and a branch would mispredict on every other sample. Each max and min takes its operands in
    // the order that gives std::max and std::min exactly (the second when the first is not larger).
    const __m128 decay = _mm_set_ss (peakDecayPerSample), floorDb = _mm_set_ss (-70.0f);
    const __m128 thirty = _mm_set_ss (30.0f), eighteen = _mm_set_ss (18.0f);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set_ss (1.0f);
    const __m128 attack = _mm_set_ss (attackCoefficient), release = _mm_set_ss (releasePerSample);
    __m128 e = _mm_set_ss (envelope), peak = _mm_set_ss (peakDb), p = _mm_set_ss (presence);

    for (int i = 0; i < count; ++i)
    {
        const __m128 levelDb = _mm_load_ss (envelopes + i);
        peak = _mm_max_ss (_mm_sub_ss (peak, decay), _mm_max_ss (floorDb, levelDb));
        p = _mm_div_ss (_mm_sub_ss (levelDb, _mm_sub_ss (peak, thirty)), eighteen);
        p = _mm_min_ss (one, _mm_max_ss (zero, p));

        const __m128 rise = _mm_add_ss (e, _mm_mul_ss (_mm_sub_ss (p, e), attack));
        const __m128 fall = _mm_max_ss (p, _mm_sub_ss (e, release));
        const __m128 rising = _mm_cmpgt_ss (p, e);
        e = _mm_or_ps (_mm_and_ps (rising, rise), _mm_andnot_ps (rising, fall));
        _mm_store_ss (envelopes + i, e);
    }

    envelope = _mm_cvtss_f32 (e);
    peakDb = _mm_cvtss_f32 (peak);
    presence = _mm_cvtss_f32 (p);
#else
    float e = envelope, peak = peakDb, p = presence;
    for (int i = 0; i < count; ++i)
        envelopes[i] = e = step (envelopes[i], e, peak, p);
    envelope = e;
    peakDb = peak;
    presence = p;
#endif
}

} // namespace corvane
