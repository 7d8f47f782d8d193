#pragma once

// Loops over runs of samples, a register at a time, for the instruction set A.
#include "../Lanes.h"

#include <algorithm>

namespace corvane::runs
{

/** body (x, y) over count samples: x[i] holds a register of in[i]'s samples, body fills y[o] with
    out[o]'s. The last registers' worth of samples goes through a buffer padded with zeros, so every
    sample takes the same operations in its lane. An output may be one of the inputs. */
template <class A, int Ins, int Outs, class Body>
inline void each (int count, const float* const (&in)[Ins], float* const (&out)[Outs], Body&& body) noexcept
{
    using B = xsimd::batch<float, A>;
    constexpr int n = (int) B::size;

    int j = 0;
    for (; j + n <= count; j += n)
    {
        B x[Ins], y[Outs];
        for (int i = 0; i < Ins; ++i)
            x[i] = B::load_unaligned (in[i] + j);
        body (x, y);
        for (int o = 0; o < Outs; ++o)
            y[o].store_unaligned (out[o] + j);
    }

    if (j < count)
    {
        const int rest = count - j;
        alignas (64) float buffer[Ins > Outs ? Ins : Outs][n];
        B x[Ins], y[Outs];
        for (int i = 0; i < Ins; ++i)
        {
            std::fill (buffer[i], buffer[i] + n, 0.0f);
            std::copy (in[i] + j, in[i] + count, buffer[i]);
            x[i] = B::load_aligned (buffer[i]);
        }
        body (x, y);
        for (int o = 0; o < Outs; ++o)
        {
            y[o].store_aligned (buffer[o]);
            std::copy (buffer[o], buffer[o] + rest, out[o] + j);
        }
    }
}

} // namespace corvane::runs
