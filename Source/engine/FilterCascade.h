#pragma once

#include "Biquad.h"
#include "Lanes.h"

#include <cstddef>

namespace corvane
{

/** A voice's high-pass into low-pass, for one channel or two (left and right, or mid and side,
    which share their coefficients), with every filter in a lane of one 128-bit register: the
    low-passes run one sample behind the high-passes, each taking what its high-pass gave the sample
    before. So one step of the register moves all the filters on, and each waits on its own last
    output only: the four (or two) chains of dependent steps overlap instead of following each
    other. Each lane goes through the operations of Biquad::process in the same order, so every
    output is Biquad's bit for bit. A is the instruction set (Dispatch.h). */
template <class A, int Channels>
class FilterCascade
{
    static_assert (Channels == 1 || Channels == 2, "one channel or two");
    using Q = simd::Quad<A>;
    static_assert (Q::size == 4, "four lanes");

public:
    /** The filters (with their states) of the channels: highPass[c], lowPass[c]. Lanes beyond
        them hold filters of all-zero coefficients. */
    FilterCascade (const Biquad* highPass, const Biquad* lowPass) noexcept
    {
        Biquad lanes[4];
        for (int c = 0; c < Channels; ++c)
        {
            lanes[c] = highPass[c];
            lanes[Channels + c] = lowPass[c];
        }
        for (int l = 2 * Channels; l < 4; ++l)
            lanes[l] = Biquad { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };

        const auto gather = [&lanes] (float Biquad::*member) {
            return Q { lanes[0].*member, lanes[1].*member, lanes[2].*member, lanes[3].*member };
        };
        b0 = gather (&Biquad::b0);
        b1 = gather (&Biquad::b1);
        b2 = gather (&Biquad::b2);
        a1 = gather (&Biquad::a1);
        a2 = gather (&Biquad::a2);
        z1 = gather (&Biquad::z1);
        z2 = gather (&Biquad::z2);
    }

    /** Hands the states back. */
    void storeStates (Biquad* highPass, Biquad* lowPass) const noexcept
    {
        alignas (16) float s1[4], s2[4];
        z1.store_aligned (s1);
        z2.store_aligned (s2);
        for (int c = 0; c < Channels; ++c)
        {
            highPass[c].z1 = s1[c];
            highPass[c].z2 = s2[c];
            lowPass[c].z1 = s1[Channels + c];
            lowPass[c].z2 = s2[Channels + c];
        }
    }

    /** count samples: input (j, x) fills x[0 .. Channels - 1] with sample j's inputs; output (j, y)
        takes its outputs; beside.next() is called once a sample, inside the same loop. */
    template <typename Input, typename Output, typename Beside>
    void run (int count, Input&& input, Output&& output, Beside& beside) noexcept
    {
        if (count < 1)
            return;

        const auto highLanes = Q { 0.0f, 1.0f, 2.0f, 3.0f } < Q ((float) Channels);

        // First sample: only the high-passes move.
        Q y;
        {
            const Q keep1 = z1, keep2 = z2;
            y = step (load (input, 0));
            z1 = xsimd::select (highLanes, z1, keep1);
            z2 = xsimd::select (highLanes, z2, keep2);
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
            const Q keep1 = z1, keep2 = z2;
            y = step (follow (Q (0.0f), y));
            z1 = xsimd::select (highLanes, keep1, z1);
            z2 = xsimd::select (highLanes, keep2, z2);
            store (output, count - 1, y);
        }
    }

private:
    Q step (Q x) noexcept
    {
        const Q out = b0 * x + z1;
        z1 = (b1 * x - a1 * out) + z2;
        z2 = b2 * x - a2 * out;
        return out;
    }

    template <typename Input>
    static Q load (Input& input, int j) noexcept
    {
        float x[static_cast<size_t> (Channels)];
        input (j, x);
        if constexpr (Channels == 2)
            return Q { x[0], x[1], 0.0f, 0.0f };
        else
            return Q { x[0], 0.0f, 0.0f, 0.0f };
    }

    /** The new inputs in the high-pass lanes, the high-passes' last outputs in the low-pass lanes. */
    static Q follow (Q inputs, Q last) noexcept
    {
        if constexpr (Channels == 2)
        {
            // x0, x1, y0, y1: the low halves of the two, as pairs.
            using D = xsimd::batch<double, typename Q::arch_type>;
            return xsimd::bitwise_cast<Q> (xsimd::zip_lo (xsimd::bitwise_cast<D> (inputs), xsimd::bitwise_cast<D> (last)));
        }
        else
        {
            return xsimd::zip_lo (inputs, last);  // x0, y0, 0, y1 (lanes 2 and 3 idle)
        }
    }

    template <typename Output>
    static void store (Output& output, int j, Q y) noexcept
    {
        alignas (16) float lanes[4];
        y.store_aligned (lanes);
        float out[static_cast<size_t> (Channels)];
        for (int c = 0; c < Channels; ++c)
            out[c] = lanes[Channels + c];
        output (j, out);
    }

    Q b0, b1, b2, a1, a2, z1, z2;
};

} // namespace corvane
