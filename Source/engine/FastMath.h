#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvane
{

/** exp (x) to within a few units in the last place for x in -87 .. 88 (clamped outside),
    branch-free so that a loop of it vectorises. */
inline float fastExp (float x) noexcept
{
    x = x > 88.0f ? 88.0f : x;
    x = x < -87.0f ? -87.0f : x;

    // x = n ln 2 + r, |r| <= ln 2 / 2; the rounding constant keeps this free of library calls.
    const float rounder = 12582912.0f; // 1.5 x 2^23
    const float n = (x * 1.44269504089f + rounder) - rounder;
    const float r = (x - n * 0.693145751953125f) - n * 1.428606765330187e-06f;

    // e^r, Taylor to degree 7: error below 6e-9 relative for |r| <= 0.347.
    float p = 1.0f / 5040.0f;
    p = p * r + 1.0f / 720.0f;
    p = p * r + 1.0f / 120.0f;
    p = p * r + 1.0f / 24.0f;
    p = p * r + 1.0f / 6.0f;
    p = p * r + 0.5f;
    p = p * r + 1.0f;
    p = p * r + 1.0f;

    const int32_t bits = ((int32_t) n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return p * scale;
}

/** tanh (x) to within a few units in the last place: one odd/even rational form on a clamped
    range (beyond +-7.9 tanh is 1 in single precision), branch-free so that it never mispredicts
    on signals that cross +-1. */
inline float fastTanh (float x) noexcept
{
    const float limit = 7.90531110763549805f;
    x = x > limit ? limit : x;
    x = x < -limit ? -limit : x;
    const float x2 = x * x;

    float p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 + -8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    p = p * x;

    float q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return p / q;
}

} // namespace corvane
