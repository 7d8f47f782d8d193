#pragma once

#include <array>

namespace corvane::standalone
{

/** The tempo of a MIDI clock (24 clocks a quarter note), from the times its clocks arrive.

    The beat is the slope of a straight line fitted to the last two beats of clocks (one beat at
    first), which averages out the jitter of each clock's arrival; nothing is followed before one
    beat has been counted. The tempo it gives moves only when the clock has moved by more than
    `deadband` (a fraction), so a steady clock gives a steady tempo and the echoes it sets are never
    restarted for its jitter, while a real change of tempo is followed within a beat or two.
    A clock that stops for longer than `pauseSeconds` is counted afresh when it comes back; the
    tempo stays where it was meanwhile. Start, stop and continue are not its business. */
class MidiClockTempo
{
public:
    static constexpr int clocksPerBeat = 24;
    static constexpr int clocksKept = 2 * clocksPerBeat + 1;
    static constexpr double pauseSeconds = 0.25;  // 40 BPM sends a clock every 62.5 ms
    static constexpr double deadband = 0.0025;

    /** One timing clock (0xF8) that arrived at `seconds`. Returns true when tempo() changed. */
    bool clock (double seconds) noexcept;

    /** The followed tempo, limited to the range; 0 until a beat has been counted. */
    double tempo() const noexcept { return followed; }

    /** The clocks counted since the last pause, at most clocksKept. */
    int clocksCounted() const noexcept { return count; }

private:
    double fittedTempo() const noexcept;

    std::array<double, clocksKept> times {};  // a ring: the oldest at `first`
    int first = 0;
    int count = 0;
    double followed = 0.0;
};

} // namespace corvane::standalone
