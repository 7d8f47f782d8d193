#include "MidiClockTempo.h"

#include "TempoRange.h"

#include <cmath>

namespace corvane::standalone
{

bool MidiClockTempo::clock (double seconds) noexcept
{
    if (count > 0)
    {
        const double last = times[(std::size_t) ((first + count - 1) % clocksKept)];
        const double sinceLast = seconds - last;

        if (! (sinceLast > 0.0) || sinceLast > pauseSeconds)
            count = 0;
    }

    if (count == clocksKept)
    {
        times[(std::size_t) first] = seconds;
        first = (first + 1) % clocksKept;
    }
    else
    {
        if (count == 0)
            first = 0;

        times[(std::size_t) ((first + count) % clocksKept)] = seconds;
        ++count;
    }

    if (count <= clocksPerBeat)
        return false;

    const double measured = fittedTempo();

    if (! (measured > 0.0))
        return false;

    if (followed > 0.0 && std::abs (measured - followed) <= deadband * followed)
        return false;

    followed = measured;
    return true;
}

double MidiClockTempo::fittedTempo() const noexcept
{
    // Least squares over (index, time), times taken relative to the oldest for precision.
    const double origin = times[(std::size_t) first];
    const double n = count;
    const double meanIndex = (n - 1.0) / 2.0;
    double meanTime = 0.0;

    for (int i = 0; i < count; ++i)
        meanTime += times[(std::size_t) ((first + i) % clocksKept)] - origin;

    meanTime /= n;
    double covariance = 0.0, spread = 0.0;

    for (int i = 0; i < count; ++i)
    {
        const double di = i - meanIndex;
        covariance += di * (times[(std::size_t) ((first + i) % clocksKept)] - origin - meanTime);
        spread += di * di;
    }

    const double secondsPerClock = covariance / spread;

    if (! (secondsPerClock > 0.0))
        return 0.0;

    return TempoRange::limit (60.0 / (secondsPerClock * clocksPerBeat));
}

} // namespace corvane::standalone
