#pragma once

// Small per-sample and per-run steps shared by the voice's sample-by-sample and chunk forms.
#include "FastMath.h"

#include <cmath>
#include <cstdint>

namespace corvane
{

/** Outputs below this magnitude count as silence for a released voice's retirement. */
constexpr float retirementThreshold = 0.00001f;

/** Whether any of a sample's outputs is at or above the retirement threshold. */
inline bool heard (float a, float b, float c) noexcept
{
    return std::abs (a) >= retirementThreshold || std::abs (b) >= retirementThreshold || std::abs (c) >= retirementThreshold;
}

/** Counts a released voice's run of near-silence over a sample's outputs; false once it has lasted
    long enough for the voice to retire. Any louder output starts the count again. */
inline bool stillSounding (float a, float b, float c, int64_t& silentRun, int64_t retireAfter) noexcept
{
    if (heard (a, b, c))
    {
        silentRun = 0;
        return true;
    }

    return ++silentRun <= retireAfter;
}

inline int wrapIndex (int64_t i, int size) noexcept
{
    const auto r = (int) (i % size);
    return r < 0 ? r + size : r;
}

/** exp (coefficient x envelope) for a run of samples; a plain loop that vectorises. */
inline void duckGains (float* __restrict out, const float* __restrict envelope, float coefficient, int count) noexcept
{
    for (int j = 0; j < count; ++j)
        out[j] = fastExp (coefficient * envelope[j]);
}

inline float softClip (float v) noexcept
{
    return 0.7f * fastTanh (v / 0.7f);
}

} // namespace corvane
