#include "TapTempo.h"

#include "TempoRange.h"

namespace corvane::standalone
{

double TapTempo::tap (double seconds) noexcept
{
    if (count > 0)
    {
        const double sinceLast = seconds - times[(std::size_t) count - 1];

        if (! (sinceLast > 0.0) || sinceLast > pauseSeconds)
            count = 0;
    }

    if (count == tapsKept)
    {
        for (int i = 1; i < tapsKept; ++i)
            times[(std::size_t) i - 1] = times[(std::size_t) i];

        --count;
    }

    times[(std::size_t) count++] = seconds;

    if (count < 2)
        return 0.0;

    const double span = times[(std::size_t) count - 1] - times[0];
    return TempoRange::toTenth (60.0 * (count - 1) / span);
}

} // namespace corvane::standalone
