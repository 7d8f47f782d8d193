#include "FreshRuns.h"

#include "BenchReport.h"
#include "FlushDenormals.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace hostbench
{

const char* const freshChildFlag = "--fresh-child";

namespace
{
    /** What a child reports of its run. */
    struct Run
    {
        bool ok = false;
        double msPerSecond = 0.0;   // CPU of the playing thread per second of audio, start to end
        double setupMs = 0.0;       // CPU of instantiating and activating
        double faults = 0.0;        // minor page faults while playing
        double migrations = 0.0;    // times the playing thread was found on another core, block to block
        std::vector<double> perSecond; // with --trace: ms of CPU in each second of audio
    };

    /** One measurement to make: a unit at a block size. */
    struct Job
    {
        std::string label;
        Role role;
        int build = -1;
        int gear = 0;
        int block = 512;
        std::string signal;
        std::vector<Run> runs; // one per round (NaN figures where a run failed, so rounds stay aligned)
        bool missing = false;  // its first run failed: the plug-in is not there
    };

    Run runChild (const Job& job, const Options& o)
    {
        const std::string bundle = job.build >= 0 ? o.bundles[(size_t) job.build].second : std::string ("-");
        std::vector<std::string> args { "host_bench", freshChildFlag, roleName (job.role), bundle, std::to_string (job.gear),
                                        std::to_string (job.block), fixed (o.seconds, 3), job.signal, fixed (o.tempo, 3),
                                        o.positionEveryBlock ? "every" : "once", o.trace ? "trace" : "-" };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        int fds[2];
        if (pipe (fds) != 0)
            return {};
        const pid_t pid = fork();
        if (pid == 0)
        {
            dup2 (fds[1], STDOUT_FILENO);
            close (fds[0]);
            close (fds[1]);
            execv ("/proc/self/exe", argv.data());
            _exit (127);
        }
        close (fds[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read (fds[0], buffer, sizeof buffer)) > 0;)
            text.append (buffer, (size_t) n);
        close (fds[0]);
        int status = 0;
        waitpid (pid, &status, 0);

        Run run;
        std::istringstream lines (text);
        for (std::string line; std::getline (lines, line);)
        {
            std::istringstream words (line);
            std::string key;
            words >> key;
            if (key == "run")
                run.ok = static_cast<bool> (words >> run.msPerSecond >> run.setupMs >> run.faults >> run.migrations);
            else if (key == "trace")
                for (double v; words >> v;)
                    run.perSecond.push_back (v);
        }
        run.ok = run.ok && WIFEXITED (status) && WEXITSTATUS (status) == 0;
        return run;
    }

    double medianOf (const std::vector<Run>& runs, double Run::*field)
    {
        std::vector<double> v;
        for (const auto& r : runs)
            if (r.ok)
                v.push_back (r.*field);
        return median (v);
    }
}

int measureFresh (const Options& o)
{
    std::vector<Job> jobs;
    for (const auto& signal : o.signals)
    {
        for (const int block : o.blocks)
        {
            const auto add = [&] (std::string label, Role role, int build = -1, int gear = 0) {
                jobs.push_back ({ std::move (label), role, build, gear, block, signal, {} });
            };
            add ("copy-only floor", Role::floor);
            if (o.peers)
            {
                add ("Calf Vintage Delay", Role::calf);
                add ("Calf Reverse Delay", Role::calfReverse);
                add ("ZamDelay (mono)", Role::zam);
            }
            for (size_t b = 0; b < o.bundles.size(); ++b)
                for (const int g : o.gears)
                    add (o.bundles[b].first + "  " + gearLabel (g), Role::corvane, (int) b, g);
        }
    }

    std::printf ("Host benchmark, fresh: lilv, %g kHz, stereo, %g s of %s from a fresh instance in a fresh process per "
                 "measurement, no warm-up, not pinned; %d rounds, each plug-in in turn; builds:",
                 sampleRate / 1000.0, o.seconds, o.signals.size() == 1 ? o.signals[0].c_str() : "each signal", o.rounds);
    for (const auto& [label, folder] : o.bundles)
        std::printf (" %s = %s;", label.c_str(), folder.c_str());
    std::printf ("\n");
    std::fflush (stdout);

    // Round by round, every job in turn; each round starts one job further on, so that no plug-in
    // always follows the same one.
    for (int r = 0; r < o.rounds; ++r)
    {
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            auto& job = jobs[(i + (size_t) r) % jobs.size()];
            if (job.missing)
                continue;
            job.runs.push_back (runChild (job, o));
            if (! job.runs.back().ok)
            {
                std::fprintf (stderr, "  %s at block %d: the run failed%s\n", job.label.c_str(), job.block,
                              job.runs.size() == 1 ? " (plug-in missing?): skipped" : "");
                job.missing = job.runs.size() == 1;
                job.runs.back().msPerSecond = NAN;
            }
        }
        std::fprintf (stderr, "  round %d of %d done\n", r + 1, o.rounds);
    }

    // Every unit's own figures: the run's mean cost, its start-up and what the system did to it.
    std::vector<Result> results;
    for (const auto& signal : o.signals)
    {
        for (const int block : o.blocks)
        {
            Result result { block, signal };
            std::printf ("\nblock %d, %s: median of %d runs: CPU ms per second of audio, CPU ms to instantiate and "
                         "activate, minor page faults while playing, core changes seen while playing\n",
                         block, signal.c_str(), o.rounds);
            std::printf ("  %-30s %8s %8s %8s %8s\n", "", "ms/s", "setup", "faults", "moves");
            for (const auto& job : jobs)
            {
                if (job.block != block || job.signal != signal || job.missing)
                    continue;
                auto& rounds = *result.roundsOf (job.role, job.build, job.gear);
                for (const auto& run : job.runs)
                    rounds.push_back (run.msPerSecond);
                std::printf ("  %-30s %8.3f %8.2f %8.0f %8.0f\n", job.label.c_str(), medianOf (job.runs, &Run::msPerSecond),
                             medianOf (job.runs, &Run::setupMs), medianOf (job.runs, &Run::faults), medianOf (job.runs, &Run::migrations));
                if (o.trace)
                {
                    // Second by second, the median of the runs.
                    std::printf ("  %-30s", "    ms in each second:");
                    for (size_t s = 0; s < job.runs.front().perSecond.size(); ++s)
                    {
                        std::vector<double> v;
                        for (const auto& run : job.runs)
                            if (s < run.perSecond.size())
                                v.push_back (run.perSecond[s]);
                        std::printf (" %.3f", median (v));
                    }
                    std::printf ("\n");
                }
            }
            results.push_back (std::move (result));
        }
    }

    // The ratios are worked out round by round: a unit's rounds line up with the floor's and the peers'.
    summarise (results, o, Figure::median);
    return 0;
}

int measureFreshChild (int argc, char** argv)
{
    if (argc < 11)
        return 2;

    Role role {};
    if (! roleFromName (argv[2], role))
        return 2;
    const std::string bundle = argv[3];
    const int gear = std::atoi (argv[4]);
    const int block = std::max (1, std::atoi (argv[5]));
    Options o;
    o.seconds = std::atof (argv[6]);
    const std::string signalName = argv[7];
    o.tempo = std::atof (argv[8]);
    o.positionEveryBlock = std::strcmp (argv[9], "every") == 0;
    const bool trace = std::strcmp (argv[10], "trace") == 0;

    // As a host's audio thread: denormals flushed. Not pinned: the system places it.
    corvane::flushDenormalsOnThisThread();

    UridMap urids;
    const auto world = role == Role::corvane ? World::bundle (bundle) : World::system ({ BENCH_COPY_BUNDLE });
    const auto frames = (long long) std::llround (o.seconds * sampleRate);
    // The whole signal once, never looped: as long as the run.
    const auto signal = signalName == "sung" ? sungLine (sampleRate, o.seconds + 1.0) : noise (sampleRate, o.seconds + 1.0);

    const double setupStart = threadSeconds();
    auto unit = makeUnit (roleName (role), role, *world, urids, block, 0, gear);
    const double setupMs = (threadSeconds() - setupStart) * 1000.0;
    if (unit == nullptr)
        return 1;

    rusage before {}, after {};
    getrusage (RUSAGE_THREAD, &before);

    // Second by second (so that --trace can show how the cost runs from the start); the figure is
    // the whole run's. The core is looked at once per block.
    const auto secondFrames = (long long) sampleRate / block * block;
    std::vector<double> perSecond;
    int migrations = 0, core = sched_getcpu();
    const double start = threadSeconds();
    double mark = start;
    long long done = 0;
    while (done < frames)
    {
        const long long piece = std::min (secondFrames, frames - done);
        for (long long p = 0; p < piece; p += block)
        {
            play (*unit, signal, block, block, o, false);
            const int now = sched_getcpu();
            migrations += now != core ? 1 : 0;
            core = now;
        }
        done += (piece + block - 1) / block * block;
        const double t = threadSeconds();
        perSecond.push_back ((t - mark) * 1000.0 * sampleRate / (double) piece);
        mark = t;
    }
    const double total = threadSeconds() - start;
    getrusage (RUSAGE_THREAD, &after);

    const double audioSeconds = (double) done / sampleRate;
    std::printf ("run %.6f %.4f %ld %d\n", total * 1000.0 / audioSeconds, setupMs, after.ru_minflt - before.ru_minflt, migrations);
    if (trace)
    {
        std::printf ("trace");
        for (const double v : perSecond)
            std::printf (" %.4f", v);
        std::printf ("\n");
    }
    return 0;
}

} // namespace hostbench
