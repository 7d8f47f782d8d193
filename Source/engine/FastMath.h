#pragma once

// exp and tanh without library calls or branches, written once for a float or an xsimd batch of
// them (Lanes.h), so that a loop of them runs a register of samples at a time with the same bits.
#include "Lanes.h"

namespace corvane
{

/** exp (x) to within a few units in the last place for x in -87 .. 88 (clamped outside). */
template <class V>
inline V fastExp (V x) noexcept
{
    using simd::lesserOf;
    using simd::greaterOf;
    using T = simd::Traits<V>;

    x = lesserOf (V (88.0f), x);     // x > 88 ? 88 : x
    x = greaterOf (V (-87.0f), x);   // x < -87 ? -87 : x

    // x = n ln 2 + r, |r| <= ln 2 / 2; the rounding constant keeps this free of library calls.
    const V rounder (12582912.0f); // 1.5 x 2^23
    const V n = (x * V (1.44269504089f) + rounder) - rounder;
    const V r = (x - n * V (0.693145751953125f)) - n * V (1.428606765330187e-06f);

    // e^r, Taylor to degree 7: error below 6e-9 relative for |r| <= 0.347.
    V p (1.0f / 5040.0f);
    p = p * r + V (1.0f / 720.0f);
    p = p * r + V (1.0f / 120.0f);
    p = p * r + V (1.0f / 24.0f);
    p = p * r + V (1.0f / 6.0f);
    p = p * r + V (0.5f);
    p = p * r + V (1.0f);
    p = p * r + V (1.0f);

    const auto bits = (T::truncate (n) + typename T::Int (127)) << 23;
    return p * T::fromBits (bits);
}

/** tanh (x) to within a few units in the last place: one odd/even rational form on a clamped
    range (beyond +-7.9 tanh is 1 in single precision), so that it never mispredicts on signals
    that cross +-1. */
template <class V>
inline V fastTanh (V x) noexcept
{
    using simd::lesserOf;
    using simd::greaterOf;

    const V limit (7.90531110763549805f);
    x = lesserOf (limit, x);
    x = greaterOf (-limit, x);
    const V x2 = x * x;

    V p (-2.76076847742355e-16f);
    p = p * x2 + V (2.00018790482477e-13f);
    p = p * x2 + V (-8.60467152213735e-11f);
    p = p * x2 + V (5.12229709037114e-08f);
    p = p * x2 + V (1.48572235717979e-05f);
    p = p * x2 + V (6.37261928875436e-04f);
    p = p * x2 + V (4.89352455891786e-03f);
    p = p * x;

    V q (1.19825839466702e-06f);
    q = q * x2 + V (1.18534705686654e-04f);
    q = q * x2 + V (2.26843463243900e-03f);
    q = q * x2 + V (4.89352518554385e-03f);
    return simd::quotient (p, q);
}

template <class V>
inline V softClip (V v) noexcept
{
    return V (0.7f) * fastTanh (simd::quotient (v, V (0.7f)));
}

} // namespace corvane
