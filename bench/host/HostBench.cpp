// Corvane in a host, side by side with the delays people already run: the built LV2 bundles go
// through lilv with a copy-only plug-in of our own as the host's floor and Calf Vintage Delay,
// Calf Reverse Delay and ZamDelay as peers, all in one run, interleaved round by round, on one
// core, after a warm-up. Figures are CPU milliseconds per second of stereo audio at 48 kHz, and
// each one above the floor as a ratio to a peer above the floor.
//
// With --fresh every measurement is made in a process of its own from a fresh instance instead,
// with no warm-up and not pinned (FreshRuns.cpp).
//
//   host_bench [options] [LABEL=]Corvane.lv2 ...
//
// Several bundles (say a "before" and an "after" build) are measured in the same run. Corvane's
// gear is set through a control port "gear" when the bundle has one, else with a patch:Set on
// its atom input; the tempo reaches every plug-in as a time:Position on its atom input.
#include "BenchReport.h"
#include "FlushDenormals.h"
#include "FreshRuns.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace hostbench;

void usage()
{
    std::printf (
        "usage: host_bench [options] [LABEL=]BUNDLE ...\n"
        "  BUNDLE            a Corvane.lv2 folder; give several to compare builds (default: this build's)\n"
        "  --blocks LIST     block sizes (default 32,64,512)\n"
        "  --signals LIST    noise,sung (default both)\n"
        "  --gears LIST      Corvane gears among N,1,2,3,4,5,R (default all)\n"
        "  --rounds N        interleaved rounds; each figure is the best round (default 15)\n"
        "  --seconds S       audio per plug-in per round (default 1)\n"
        "  --warmup S        audio played before measuring (default 6)\n"
        "  --tempo BPM       tempo sent as time:Position (default 120)\n"
        "  --position-once   send time:Position in the first block only (default: every block)\n"
        "  --cpu N           core to run on (default: the one it starts on)\n"
        "  --no-peers        Corvane and the floor only (for profiling)\n"
        "  --fresh           each measurement in a process of its own with a fresh instance: no\n"
        "                    warm-up, not pinned, the whole signal once (default 12 s of noise,\n"
        "                    5 rounds); each figure is the mean over the run, the median of rounds\n"
        "  --trace           with --fresh: each run's cost second by second as well\n");
}

std::vector<std::string> splitList (const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream (text);
    for (std::string item; std::getline (stream, item, ',');)
        if (! item.empty())
            items.push_back (item);
    return items;
}

bool parse (int argc, char** argv, Options& o)
{
    bool roundsGiven = false, secondsGiven = false, signalsGiven = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const auto value = [&] () -> std::string { return i + 1 < argc ? argv[++i] : ""; };

        if (arg == "--help" || arg == "-h") { usage(); std::exit (0); }
        else if (arg == "--blocks")
        {
            o.blocks.clear();
            for (const auto& b : splitList (value()))
                o.blocks.push_back (std::max (1, std::atoi (b.c_str())));
        }
        else if (arg == "--signals") { o.signals = splitList (value()); signalsGiven = true; }
        else if (arg == "--gears")
        {
            o.gears.clear();
            for (const auto& g : splitList (value()))
                for (int k = 0; k < 7; ++k)
                    if (g == gearNames[k])
                        o.gears.push_back (k);
        }
        else if (arg == "--rounds") { o.rounds = std::max (1, std::atoi (value().c_str())); roundsGiven = true; }
        else if (arg == "--seconds") { o.seconds = std::max (0.01, std::atof (value().c_str())); secondsGiven = true; }
        else if (arg == "--warmup") o.warmUp = std::max (0.0, std::atof (value().c_str()));
        else if (arg == "--tempo") o.tempo = std::atof (value().c_str());
        else if (arg == "--position-once") o.positionEveryBlock = false;
        else if (arg == "--cpu") o.cpu = std::atoi (value().c_str());
        else if (arg == "--no-peers") o.peers = false;
        else if (arg == "--fresh") o.fresh = true;
        else if (arg == "--trace") o.trace = true;
        else if (arg.rfind ("--", 0) == 0) { usage(); return false; }
        else
        {
            const auto eq = arg.find ('=');
            if (eq == std::string::npos)
                o.bundles.emplace_back (arg, arg);
            else
                o.bundles.emplace_back (arg.substr (0, eq), arg.substr (eq + 1));
        }
    }

    if (o.fresh)
    {
        // Long runs from a cold start, as a user's session starts: fewer rounds, more audio each.
        if (! roundsGiven) o.rounds = 5;
        if (! secondsGiven) o.seconds = 12.0;
        if (! signalsGiven) o.signals = { "noise" };
    }
    if (o.bundles.empty())
        o.bundles.emplace_back ("built", CORVANE_BUILT_BUNDLE);
    return true;
}

Result measure (int block, const std::string& signalName, const Options& o, UridMap& urids,
                const World& system, const std::vector<std::unique_ptr<World>>& builds)
{
    const auto signal = signalName == "sung" ? sungLine (sampleRate, 16.0) : noise (sampleRate, 10.0);
    std::vector<std::unique_ptr<Unit>> units;

    const auto add = [&] (std::string label, Role role, const World& world, int build = -1, int gear = 0) {
        if (auto unit = makeUnit (std::move (label), role, world, urids, block, build, gear))
            units.push_back (std::move (unit));
    };

    add ("copy-only floor", Role::floor, system);
    if (o.peers)
    {
        add ("Calf Vintage Delay", Role::calf, system);
        add ("Calf Reverse Delay", Role::calfReverse, system);
        add ("ZamDelay (mono)", Role::zam, system);
        add ("ZamDelay x2, one per side", Role::zamPair, system);
    }
    for (size_t b = 0; b < builds.size(); ++b)
        for (const int g : o.gears)
            add (o.bundles[b].first + "  " + gearLabel (g), Role::corvane, *builds[b], (int) b, g);

    // Warm-up: the repeats build up, the follower finds its level, the caches fill.
    const auto warmFrames = (long long) (o.warmUp * sampleRate);
    for (auto& unit : units)
    {
        play (*unit, signal, block, std::max (0LL, warmFrames - (long long) sampleRate), o, false);
        play (*unit, signal, block, (long long) sampleRate, o, true);
    }

    // Interleaved rounds: every unit plays the same length in turn, so that the load of others on
    // the machine falls on all of them alike; each figure is its best round.
    const auto roundFrames = (long long) (o.seconds * sampleRate);
    const double audioSeconds = (double) ((roundFrames + block - 1) / block * block) / sampleRate;
    for (int r = 0; r < o.rounds; ++r)
    {
        for (auto& unit : units)
        {
            const double start = threadSeconds();
            play (*unit, signal, block, roundFrames, o, false);
            unit->msPerSecond.push_back ((threadSeconds() - start) * 1000.0 / audioSeconds);
        }
    }

    Result result { block, signalName };
    result.corvane.assign (builds.size(), std::vector<std::vector<double>> (7));

    std::printf ("\nblock %d, %s: CPU ms per second of stereo audio (best and median of %d rounds of %.3g s)\n",
                 block, signalName.c_str(), o.rounds, o.seconds);
    std::printf ("  %-30s %8s %8s\n", "", "best", "median");
    for (const auto& unit : units)
    {
        std::string note;
        if (unit->role == Role::corvane)
        {
            const bool changed = unit->largestChange > 1.0e-4f;
            if (changed != (unit->gear != 0))
                note = unit->gear == 0 ? "  (warning: N changed the input)" : "  (warning: the output equals the input: gear not engaged?)";
        }
        *result.roundsOf (unit->role, unit->build, unit->gear) = unit->msPerSecond;

        const double best = *std::min_element (unit->msPerSecond.begin(), unit->msPerSecond.end());
        std::printf ("  %-30s %8.3f %8.3f%s\n", unit->label.c_str(), best, median (unit->msPerSecond), note.c_str());
    }
    std::fflush (stdout);
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    // A child of --fresh: one measurement, its figures on stdout.
    if (argc > 1 && std::strcmp (argv[1], freshChildFlag) == 0)
        return measureFreshChild (argc, argv);

    Options o;
    if (! parse (argc, argv, o))
        return 2;

    if (o.fresh)
        return measureFresh (o);

    // As a host's audio thread: denormals flushed, one core.
    corvane::flushDenormalsOnThisThread();

    UridMap urids;
    const auto system = World::system ({ BENCH_COPY_BUNDLE });
    std::vector<std::unique_ptr<World>> builds;
    for (const auto& [label, folder] : o.bundles)
    {
        builds.push_back (World::bundle (folder));
        if (builds.back()->find (corvaneUri) == nullptr)
        {
            std::fprintf (stderr, "no Corvane plug-in in %s\n", folder.c_str());
            return 1;
        }
    }

    const int cpu = o.cpu >= 0 ? o.cpu : sched_getcpu();
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (cpu, &set);
    sched_setaffinity (0, sizeof set, &set);

    std::printf ("Host benchmark: lilv, %g kHz, stereo, on core %d, %g s warm-up; builds:", sampleRate / 1000.0, cpu, o.warmUp);
    for (const auto& [label, folder] : o.bundles)
        std::printf (" %s = %s;", label.c_str(), folder.c_str());
    std::printf ("\nZamDelay is mono: the ratios are to one instance (as it is usually measured); the figure of\n"
                 "one instance per side, as a host runs it on a stereo track, is shown beside it.\n");

    std::vector<Result> results;
    for (const auto& signalName : o.signals)
        for (const int block : o.blocks)
            results.push_back (measure (block, signalName, o, urids, *system, builds));

    summarise (results, o, Figure::best);
    return 0;
}
