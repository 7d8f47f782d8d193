#pragma once

#include <array>

namespace corvane::standalone
{

/** Tap tempo: the average beat of the last taps. A pause longer than any beat of the range
    (40 BPM is 1.5 s) starts a new count. */
class TapTempo
{
public:
    static constexpr int tapsKept = 8;
    static constexpr double pauseSeconds = 2.0;

    /** A tap at `seconds` (any steady clock). Returns the tempo of the taps counted so far,
        limited and rounded to a tenth, or 0 while there is only one. */
    double tap (double seconds) noexcept;

    void clear() noexcept { count = 0; }

private:
    std::array<double, tapsKept> times {};
    int count = 0;
};

} // namespace corvane::standalone
