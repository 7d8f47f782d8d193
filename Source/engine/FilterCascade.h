#pragma once

#include "Biquad.h"

#include <cstddef>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define CORVANE_CASCADE_SSE2 1
#else
 #define CORVANE_CASCADE_SSE2 0
#endif

namespace corvane
{

/** A voice's high-pass into low-pass, for one channel or two (left and right, or mid and side,
    which share their coefficients), with every filter in a lane of one register: the low-passes
    run one sample behind the high-passes, each taking what its high-pass gave the sample before.
    So one step of the register moves all the filters on, and each waits on its own last output
    only: the four (or two) chains of dependent steps overlap instead of following each other.
    Each lane goes through the operations of Biquad::process in the same order, so every output is
    Biquad's bit for bit. */
template <int Channels>
class FilterCascade
{
    static_assert (Channels == 1 || Channels == 2, "one channel or two");

public:
    FilterCascade() noexcept : FilterCascade (passThrough, passThrough) {}

    /** The filters (with their states) of the channels: highPass[c], lowPass[c]. */
    FilterCascade (const Biquad* highPass, const Biquad* lowPass) noexcept
    {
#if CORVANE_CASCADE_SSE2
        Biquad lanes[4];
        for (int c = 0; c < Channels; ++c)
        {
            lanes[c] = highPass[c];
            lanes[Channels + c] = lowPass[c];
        }
        for (int l = 2 * Channels; l < 4; ++l)
            lanes[l] = Biquad { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };

        b0 = _mm_setr_ps (lanes[0].b0, lanes[1].b0, lanes[2].b0, lanes[3].b0);
        b1 = _mm_setr_ps (lanes[0].b1, lanes[1].b1, lanes[2].b1, lanes[3].b1);
        b2 = _mm_setr_ps (lanes[0].b2, lanes[1].b2, lanes[2].b2, lanes[3].b2);
        a1 = _mm_setr_ps (lanes[0].a1, lanes[1].a1, lanes[2].a1, lanes[3].a1);
        a2 = _mm_setr_ps (lanes[0].a2, lanes[1].a2, lanes[2].a2, lanes[3].a2);
        z1 = _mm_setr_ps (lanes[0].z1, lanes[1].z1, lanes[2].z1, lanes[3].z1);
        z2 = _mm_setr_ps (lanes[0].z2, lanes[1].z2, lanes[2].z2, lanes[3].z2);
#else
        for (int c = 0; c < Channels; ++c)
        {
            high[c] = highPass[c];
            low[c] = lowPass[c];
        }
#endif
    }

    /** Hands the states back. */
    void storeStates (Biquad* highPass, Biquad* lowPass) const noexcept
    {
#if CORVANE_CASCADE_SSE2
        float s1[4], s2[4];
        _mm_storeu_ps (s1, z1);
        _mm_storeu_ps (s2, z2);
        for (int c = 0; c < Channels; ++c)
        {
            highPass[c].z1 = s1[c];
            highPass[c].z2 = s2[c];
            lowPass[c].z1 = s1[Channels + c];
            lowPass[c].z2 = s2[Channels + c];
        }
#else
        for (int c = 0; c < Channels; ++c)
        {
            highPass[c] = high[c];
            lowPass[c] = low[c];
        }
#endif
    }

    /** count samples: input (j, x) fills x[0 .. Channels - 1] with sample j's inputs; output (j, y)
        takes its outputs; beside.next() is called once a sample, inside the same loop. */
    template <typename Input, typename Output, typename Beside>
    void run (int count, Input&& input, Output&& output, Beside& beside) noexcept
    {
        if (count < 1)
            return;

#if CORVANE_CASCADE_SSE2
        const __m128 highLanes = Channels == 2 ? _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0))
                                               : _mm_castsi128_ps (_mm_setr_epi32 (-1, 0, 0, 0));
        // First sample: only the high-passes move.
        __m128 y;
        {
            const __m128 keep1 = z1, keep2 = z2;
            y = step (load (input, 0));
            z1 = select (highLanes, z1, keep1);
            z2 = select (highLanes, z2, keep2);
            beside.next();
        }

        for (int j = 1; j < count; ++j)
        {
            // The low-passes take the high-passes' outputs of sample j - 1 and give theirs for it.
            y = step (follow (load (input, j), y));
            store (output, j - 1, y);
            beside.next();
        }

        // Last sample: only the low-passes move.
        {
            const __m128 keep1 = z1, keep2 = z2;
            y = step (follow (_mm_setzero_ps(), y));
            z1 = select (highLanes, keep1, z1);
            z2 = select (highLanes, keep2, z2);
            store (output, count - 1, y);
        }
#else
        for (int j = 0; j < count; ++j)
        {
            float x[static_cast<size_t> (Channels)], out[static_cast<size_t> (Channels)];
            input (j, x);
            for (int c = 0; c < Channels; ++c)
                out[c] = low[c].process (high[c].process (x[c]));
            output (j, out);
            beside.next();
        }
#endif
    }

private:
    static inline const Biquad passThrough[2] {};

#if CORVANE_CASCADE_SSE2
    __m128 step (__m128 x) noexcept
    {
        const __m128 out = _mm_add_ps (_mm_mul_ps (b0, x), z1);
        z1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, out)), z2);
        z2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, out));
        return out;
    }

    static __m128 select (__m128 mask, __m128 ifSet, __m128 otherwise) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, otherwise));
    }

    template <typename Input>
    static __m128 load (Input& input, int j) noexcept
    {
        float x[static_cast<size_t> (Channels)];
        input (j, x);
        if constexpr (Channels == 2)
            return _mm_unpacklo_ps (_mm_set_ss (x[0]), _mm_set_ss (x[1]));
        else
            return _mm_set_ss (x[0]);
    }

    /** The new inputs in the high-pass lanes, the high-passes' last outputs in the low-pass lanes. */
    static __m128 follow (__m128 inputs, __m128 last) noexcept
    {
        if constexpr (Channels == 2)
            return _mm_movelh_ps (inputs, last);                // x0, x1, y0, y1
        else
            return _mm_unpacklo_ps (inputs, last);              // x0, y0, 0, y1 (lanes 2 and 3 idle)
    }

    template <typename Output>
    static void store (Output& output, int j, __m128 y) noexcept
    {
        float out[static_cast<size_t> (Channels)];
        if constexpr (Channels == 2)
        {
            out[0] = _mm_cvtss_f32 (_mm_movehl_ps (y, y));
            out[1] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 3, 3)));
        }
        else
        {
            out[0] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
        }
        output (j, out);
    }

    __m128 b0, b1, b2, a1, a2, z1, z2;
#else
    Biquad high[static_cast<size_t> (Channels)], low[static_cast<size_t> (Channels)];
#endif
};

} // namespace corvane
