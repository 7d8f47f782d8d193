#pragma once

// Small per-sample steps of a voice's retirement, shared by its sample-by-sample and chunk forms.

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

} // namespace corvane
