// The engine's polynomial exp (ducking) and tanh (saturation) against the library's exact forms.
// Any error they add to the output is below -100 dB: both stay within -120 dB of the exact value,
// relative to that value, at every point of their ranges.
#include "FastMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;

namespace
{
template <typename Fast, typename Exact>
double worstRelativeErrorDb (Fast fast, Exact exact, double from, double to, double step)
{
    double worst = 0.0;
    for (double x = from; x <= to; x += step)
    {
        const auto xf = (float) x;
        const double reference = exact ((double) xf);
        if (reference == 0.0)
            continue;
        worst = std::max (worst, std::abs ((double) fast (xf) - reference) / std::abs (reference));
    }
    return 20.0 * std::log10 (std::max (worst, 1e-300));
}
} // namespace

TEST (FastMath, ExpWithinMinus120DbOverTheDuckingRangeAndBeyond)
{
    auto fast = [] (float x) { return fastExp (x); };
    auto exact = [] (double x) { return std::exp (x); };
    EXPECT_LT (worstRelativeErrorDb (fast, exact, -1.2, 0.0, 1e-6), -120.0); // 10 dB of ducking at most
    EXPECT_LT (worstRelativeErrorDb (fast, exact, -80.0, 80.0, 1e-3), -120.0);
    EXPECT_EQ (fastExp (0.0f), 1.0f); // undicked gears are not touched at all
}

TEST (FastMath, TanhWithinMinus120DbEverywhere)
{
    auto fast = [] (float x) { return fastTanh (x); };
    auto exact = [] (double x) { return std::tanh (x); };
    EXPECT_LT (worstRelativeErrorDb (fast, exact, -30.0, 30.0, 1e-4), -120.0);
    EXPECT_LT (worstRelativeErrorDb (fast, exact, -1e-3, 1e-3, 1e-8), -120.0);
    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_EQ (fastTanh (1000.0f), 1.0f);
    EXPECT_EQ (fastTanh (-1000.0f), -1.0f);
}

TEST (FastMath, SaturatedSignalWithinMinus100DbOfTheExactForm)
{
    // Gear 5's soft clip, 0.7 tanh (v / 0.7), on a loud tone with noise: error energy against
    // signal energy.
    double error = 0.0, signal = 0.0;
    unsigned seed = 3;
    for (int i = 0; i < 480000; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float v = (float) (1.5 * std::sin (i * 0.0123) + 0.3 * ((seed >> 8) / 8388608.0 - 1.0));
        const double exact = 0.7 * std::tanh ((double) (v / 0.7f));
        const double fast = 0.7f * fastTanh (v / 0.7f);
        error += (fast - exact) * (fast - exact);
        signal += exact * exact;
    }
    EXPECT_LT (10.0 * std::log10 (error / signal), -100.0);
}
