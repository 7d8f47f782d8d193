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

/** tanh (x) to within a few units in the last place: a continued-fraction Pade form near zero,
    1 - 2 / (e^2|x| + 1) further out (where it does not cancel). */
inline float fastTanh (float x) noexcept
{
    const float a = std::abs (x);
    if (a < 1.0f)
    {
        const float x2 = x * x;
        const float num = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)));
        const float den = 135135.0f + x2 * (62370.0f + x2 * (3150.0f + x2 * 28.0f));
        return num / den;
    }
    const float t = 1.0f - 2.0f / (fastExp (2.0f * a) + 1.0f);
    return x < 0.0f ? -t : t;
}

} // namespace corvane
