#pragma once

// The few lane-by-lane operations the engine's arithmetic needs beyond + - * /, for a plain float
// and for an xsimd batch alike, so that each formula is written once and runs on one value or on a
// register of them. Every one gives the same bits on every processor: the comparisons and selects
// are spelled out where a processor's own min and max treat equal zeros or NaNs differently.
#include <xsimd/xsimd.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace corvane::simd
{

template <class A>
constexpr bool x86Arch = std::is_base_of_v<xsimd::sse2, A> || std::is_base_of_v<xsimd::avx, A>;

// a > b ? a : b and a < b ? a : b, lane by lane (x86's max and min, operand for operand).
inline float greaterOf (float a, float b) noexcept { return a > b ? a : b; }
inline float lesserOf (float a, float b) noexcept { return a < b ? a : b; }
inline double greaterOf (double a, double b) noexcept { return a > b ? a : b; }

template <class T, class A>
xsimd::batch<T, A> greaterOf (const xsimd::batch<T, A>& a, const xsimd::batch<T, A>& b) noexcept
{
    if constexpr (x86Arch<A>)
        return xsimd::max (a, b);
    else
        return xsimd::select (a > b, a, b);
}

template <class T, class A>
xsimd::batch<T, A> lesserOf (const xsimd::batch<T, A>& a, const xsimd::batch<T, A>& b) noexcept
{
    if constexpr (x86Arch<A>)
        return xsimd::min (a, b);
    else
        return xsimd::select (a < b, a, b);
}

/** a / b, lane by lane, rounded correctly on every processor. xsimd 8.1 divides floats on 64-bit ARM
    by a refined reciprocal estimate, which is at times a unit in the last place off; there each
    lane is divided on its own (which the compiler turns into the processor's exact division). */
inline float quotient (float a, float b) noexcept { return a / b; }

template <class A>
xsimd::batch<float, A> quotient (const xsimd::batch<float, A>& a, const xsimd::batch<float, A>& b) noexcept
{
    if constexpr (x86Arch<A>)
    {
        return a / b;
    }
    else
    {
        using B = xsimd::batch<float, A>;
        alignas (64) float x[B::size], y[B::size];
        a.store_aligned (x);
        b.store_aligned (y);
        for (std::size_t i = 0; i < B::size; ++i)
            x[i] = x[i] / y[i];
        return B::load_aligned (x);
    }
}

template <class V> struct Traits;

template <> struct Traits<float>
{
    using Int = int32_t;
    static float fromBits (int32_t bits) noexcept { float f; std::memcpy (&f, &bits, sizeof f); return f; }
    static int32_t toBits (float f) noexcept { int32_t bits; std::memcpy (&bits, &f, sizeof bits); return bits; }
    static int32_t truncate (float f) noexcept { return (int32_t) f; }
    static float toFloat (int32_t i) noexcept { return (float) i; }
};

template <class A> struct Traits<xsimd::batch<float, A>>
{
    using Int = xsimd::batch<int32_t, A>;
    using Float = xsimd::batch<float, A>;
    static Float fromBits (const Int& bits) noexcept { return xsimd::bitwise_cast<Float> (bits); }
    static Int toBits (const Float& f) noexcept { return xsimd::bitwise_cast<Int> (f); }
    static Int truncate (const Float& f) noexcept { return xsimd::to_int (f); }
    static Float toFloat (const Int& i) noexcept { return xsimd::to_float (i); }
};

/** |x| with the sign bit cleared. */
inline float magnitude (float x) noexcept { return std::fabs (x); }

template <class A>
xsimd::batch<float, A> magnitude (const xsimd::batch<float, A>& x) noexcept { return xsimd::abs (x); }

} // namespace corvane::simd

namespace corvane::simd
{

/** The 128-bit set that goes with a set: itself, or for AVX2 the 128-bit forms of its instructions. */
template <class A> struct Narrow { using type = A; };
template <> struct Narrow<xsimd::avx2> { using type = xsimd::sse4_2; };

/** A register of four floats, for loops that run four chains of steps side by side. */
template <class A> using Quad = xsimd::batch<float, typename Narrow<A>::type>;

} // namespace corvane::simd
