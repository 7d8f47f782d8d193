#pragma once

#include "Biquad.h"

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define CORVANE_BIQUAD_PAIR_SSE2 1
#else
 #define CORVANE_BIQUAD_PAIR_SSE2 0
#endif

namespace corvane
{

#if CORVANE_BIQUAD_PAIR_SSE2
/** Two samples side by side, one per lane (the upper two lanes are unused). */
using SamplePair = __m128;

inline SamplePair samplePair (float first, float second) noexcept
{
    return _mm_unpacklo_ps (_mm_set_ss (first), _mm_set_ss (second));
}

inline float firstOf (SamplePair x) noexcept { return _mm_cvtss_f32 (x); }
inline float secondOf (SamplePair x) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1))); }
#else
struct SamplePair { float v[2]; };

inline SamplePair samplePair (float first, float second) noexcept { return { { first, second } }; }
inline float firstOf (SamplePair x) noexcept { return x.v[0]; }
inline float secondOf (SamplePair x) noexcept { return x.v[1]; }
#endif

/** Two biquads with the same coefficients (a voice's left and right filters, or its mid and side
    filters) run side by side, one per lane: each lane goes through the operations of
    Biquad::process in the same order, so its output is Biquad's bit for bit, for about half the
    instructions and registers. */
class BiquadPair
{
public:
    /** The coefficients of `first` (which `second` shares) and the states of both. */
    BiquadPair (const Biquad& first, const Biquad& second) noexcept
    {
#if CORVANE_BIQUAD_PAIR_SSE2
        b0 = _mm_set1_ps (first.b0);
        b1 = _mm_set1_ps (first.b1);
        b2 = _mm_set1_ps (first.b2);
        a1 = _mm_set1_ps (first.a1);
        a2 = _mm_set1_ps (first.a2);
        z1 = samplePair (first.z1, second.z1);
        z2 = samplePair (first.z2, second.z2);
#else
        filters[0] = first;
        filters[1] = second;
#endif
    }

    /** Hands the states back. */
    void storeStates (Biquad& first, Biquad& second) const noexcept
    {
#if CORVANE_BIQUAD_PAIR_SSE2
        first.z1 = firstOf (z1);
        first.z2 = firstOf (z2);
        second.z1 = secondOf (z1);
        second.z2 = secondOf (z2);
#else
        first = filters[0];
        second = filters[1];
#endif
    }

    SamplePair process (SamplePair x) noexcept
    {
#if CORVANE_BIQUAD_PAIR_SSE2
        const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), z1);
        z1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), z2);
        z2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        return y;
#else
        return { { filters[0].process (x.v[0]), filters[1].process (x.v[1]) } };
#endif
    }

private:
#if CORVANE_BIQUAD_PAIR_SSE2
    __m128 b0, b1, b2, a1, a2, z1, z2;
#else
    Biquad filters[2];
#endif
};

} // namespace corvane
