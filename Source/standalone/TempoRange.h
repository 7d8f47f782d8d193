#pragma once

#include <cmath>

namespace corvane::standalone
{

/** The tempi the Standalone offers: those the echo engine follows, with one decimal. */
struct TempoRange
{
    static constexpr double lowest = 40.0;
    static constexpr double highest = 300.0;
    static constexpr double fallback = 120.0;

    static double limit (double bpm) noexcept
    {
        if (! std::isfinite (bpm))
            return fallback;

        return bpm < lowest ? lowest : (bpm > highest ? highest : bpm);
    }

    /** Limited, then rounded to a tenth of a beat per minute. */
    static double toTenth (double bpm) noexcept
    {
        return std::round (limit (bpm) * 10.0) / 10.0;
    }
};

} // namespace corvane::standalone
