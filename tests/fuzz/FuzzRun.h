#pragma once

#include "Mutator.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>

namespace fuzz
{
/** One way state comes in: its well-formed and hostile seeds, and what takes one input. A target
    fails by crashing, by a sanitizer's report, or by returning false. */
struct Target
{
    const char* name;
    std::function<std::vector<Blob>()> seeds;
    std::function<bool (const Blob&)> run;
};

/** Runs the named target (all of them when none is named) for the given number of inputs each,
    or on the one input in the file `--input` names. Returns the process's exit code: 0 when every
    input was taken, 1 otherwise. */
inline int runTargets (const std::vector<Target>& targets, int argc, char** argv)
{
    const auto options = parseOptions (argc, argv);
    bool found = false;

    for (const auto& target : targets)
    {
        if (! options.target.empty() && options.target != target.name)
            continue;

        found = true;

        if (! options.input.empty())
        {
            std::ifstream file (options.input, std::ios::binary);
            const Blob input { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
            const auto taken = target.run (input);
            std::printf ("%s: %s was taken %s\n", target.name, options.input.c_str(), taken ? "rightly" : "wrongly");
            if (! taken)
                return 1;
            continue;
        }

        Mutator mutator (options.seed, target.seeds());
        const auto start = std::chrono::steady_clock::now();

        for (long long i = 0; i < options.runs; ++i)
        {
            const auto input = mutator.next();

            if (i < options.from)
                continue;

            if (! target.run (input))
            {
                // Kept for --input, to take it again on its own.
                const auto kept = std::string ("fuzz-") + target.name + "-" + std::to_string (options.seed) + "-" + std::to_string (i) + ".bin";
                std::ofstream (kept, std::ios::binary).write (input.data(), (std::streamsize) input.size());
                std::printf ("%s: input %lld of seed %llu was taken wrongly (kept in %s)\n", target.name, i,
                             (unsigned long long) options.seed, kept.c_str());
                return 1;
            }
        }

        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        std::printf ("%s: %lld executions in %.1f s (seed %llu)\n", target.name, options.runs, seconds.count(),
                     (unsigned long long) options.seed);
        std::fflush (stdout);
    }

    if (! found)
    {
        std::printf ("no target named %s\n", options.target.c_str());
        return 1;
    }

    return 0;
}
} // namespace fuzz
