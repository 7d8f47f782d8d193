// How evenly the engine's cost falls on the blocks: each block of a gear timed on its own, over
// many seconds of a sung-like line, and the median and the slow tail of the block times reported.
// A block that takes many times the median is where a host at small buffers drops out.
//
//   engine_block_times [--gears LIST] [--blocks LIST] [--rates LIST] [--seconds S] [--engines N]
//                      [--repeats N] [--slowest K]
//
// With --engines N, N engines are started together and each block runs all of them (as N
// instances of the plug-in would), so that work they do at the same moments adds up.
// The engine does the same work in the same block every time the same line is played from the
// same start, so the whole run is made --repeats times (5 unless given) and each block's time is
// the fastest of its runs: what the block itself costs, without the interrupts, preemptions and
// cache upsets that the machine put into one run or another. --slowest K lists the K slowest
// blocks (their index and the sample they start at).
#include "EchoEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<int> listOf (const char* text)
{
    std::vector<int> values;
    for (const char* p = text; *p != 0;)
    {
        values.push_back (*p == 'R' ? 6 : std::atoi (p));
        while (*p != 0 && *p != ',')
            ++p;
        if (*p == ',')
            ++p;
    }
    return values;
}

/** A 12-harmonic tone at 196 Hz with 5 Hz vibrato and breath noise, in phrases with gaps. */
std::vector<float> sungLine (double sr, double seconds)
{
    std::vector<float> s ((size_t) (seconds * sr));
    unsigned seed = 11;
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double t = (double) i / sr;
        phase += 2.0 * M_PI * 196.0 * (1.0 + 0.015 * std::sin (2.0 * M_PI * 5.0 * t)) / sr;
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
            v += std::sin (h * phase) / (h * (1.0 + 0.3 * h));
        seed = seed * 1664525u + 1013904223u;
        const double gate = std::fmod (t, 2.3) < 1.7 ? 1.0 : 0.0;
        s[i] = (float) (gate * 0.3 * v + 0.01 * ((seed >> 8) / 8388608.0 - 1.0));
    }
    return s;
}

/** A monotonic clock read cheaply (no system call), so that the reading adds little to a block. */
double microseconds()
{
    using namespace std::chrono;
    return 1.0e-3 * (double) duration_cast<nanoseconds> (steady_clock::now().time_since_epoch()).count();
}

double percentile (std::vector<double>& sorted, double p)
{
    const auto i = (size_t) std::min<double> ((double) sorted.size() - 1.0, std::floor (p * (double) sorted.size()));
    return sorted[i];
}

/** Each block's time over one run of `count` blocks of the line, after 4 s to let the repeats
    build up, through fresh engines. */
std::vector<double> timeBlocks (const std::vector<float>& input, int gear, int rate, int block, int engines, int count)
{
    std::vector<std::unique_ptr<corvane::EchoEngine>> all;
    for (int e = 0; e < engines; ++e)
    {
        all.push_back (std::make_unique<corvane::EchoEngine>());
        all.back()->setGear (gear - 1);
        all.back()->prepare (rate, block);
    }

    std::vector<float> left ((size_t) block), right ((size_t) block);
    size_t position = 0;
    const auto play = [&] (corvane::EchoEngine& engine) {
        std::memcpy (left.data(), input.data() + position, sizeof (float) * (size_t) block);
        std::memcpy (right.data(), input.data() + position, sizeof (float) * (size_t) block);
        engine.process (left.data(), right.data(), 2, block);
    };
    const auto next = [&] {
        position += (size_t) block;
        if (position + (size_t) block > input.size())
            position = 0;
    };

    for (int b = 0; b < (int) (4.0 * rate) / block; ++b, next())
        for (auto& engine : all)
            play (*engine);

    std::vector<double> times ((size_t) count);
    for (int b = 0; b < count; ++b, next())
    {
        const double begin = microseconds();
        for (auto& engine : all)
            play (*engine);
        const double end = microseconds();
        times[(size_t) b] = end - begin;
    }
    return times;
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<int> gears { 6 }, blocks { 32, 64 }, rates { 48000, 96000 };
    double seconds = 30.0;
    int engines = 1, repeats = 5, slowest = 0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--gears") == 0) gears = listOf (argv[i + 1]);
        else if (std::strcmp (argv[i], "--blocks") == 0) blocks = listOf (argv[i + 1]);
        else if (std::strcmp (argv[i], "--rates") == 0) rates = listOf (argv[i + 1]);
        else if (std::strcmp (argv[i], "--seconds") == 0) seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--engines") == 0) engines = std::max (1, std::atoi (argv[i + 1]));
        else if (std::strcmp (argv[i], "--repeats") == 0) repeats = std::max (1, std::atoi (argv[i + 1]));
        else if (std::strcmp (argv[i], "--slowest") == 0) slowest = std::max (0, std::atoi (argv[i + 1]));
    }

    std::printf ("%-5s %7s %6s %8s %9s %10s %10s %10s %10s %9s\n", "gear", "rate", "block", "engines", "mean us", "median us",
                 "p99 us", "p99.9 us", "max us", "p99.9/med");
    for (const int rate : rates)
    {
        const auto input = sungLine (rate, 12.0);
        for (const int gear : gears)
            for (const int block : blocks)
            {
                const int count = (int) (seconds * rate) / block;
                std::vector<double> times ((size_t) count, 1.0e300);
                for (int run = 0; run < repeats; ++run)
                {
                    const auto once = timeBlocks (input, gear, rate, block, engines, count);
                    for (size_t b = 0; b < times.size(); ++b)
                        times[b] = std::min (times[b], once[b]);
                }

                if (slowest > 0)
                {
                    std::vector<int> order ((size_t) count);
                    for (int b = 0; b < count; ++b)
                        order[(size_t) b] = b;
                    std::sort (order.begin(), order.end(), [&] (int a, int b) { return times[(size_t) a] > times[(size_t) b]; });
                    for (int i = 0; i < std::min (slowest, count); ++i)
                        std::printf ("  slow block %d (sample %lld): %.2f us\n", order[(size_t) i],
                                     (long long) ((int64_t) order[(size_t) i] * block), times[(size_t) order[(size_t) i]]);
                }

                std::sort (times.begin(), times.end());
                const double med = percentile (times, 0.5);
                double mean = 0.0;
                for (const double t : times)
                    mean += t / (double) times.size();
                std::printf ("%-5s %7d %6d %8d %9.2f %10.2f %10.2f %10.2f %10.2f %9.2f\n",
                             gear == 6 ? "R" : std::to_string (gear).c_str(), rate, block, engines, mean, med,
                             percentile (times, 0.99), percentile (times, 0.999), times.back(), percentile (times, 0.999) / med);
            }
    }
    return 0;
}
