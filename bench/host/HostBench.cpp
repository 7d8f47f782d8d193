// Corvane in a host, side by side with the delays people already run: the built LV2 bundles go
// through lilv with a copy-only plug-in of our own as the host's floor and Calf Vintage Delay and
// ZamDelay as peers, all in one run, interleaved round by round, on one core. Figures are CPU
// milliseconds per second of stereo audio at 48 kHz, and each one above the floor as a ratio to
// a peer above the floor.
//
//   host_bench [options] [LABEL=]Corvane.lv2 ...
//
// Several bundles (say a "before" and an "after" build) are measured in the same run. Corvane's
// gear is set through a control port "gear" when the bundle has one, else with a patch:Set on
// its atom input; the tempo reaches every plug-in as a time:Position on its atom input.
#include "BenchSignals.h"
#include "LilvHost.h"

#include <pmmintrin.h>
#include <xmmintrin.h>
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

constexpr double sampleRate = 48000.0;
const char* const corvaneUri = "https://mirrowen.audio/plugins/corvane";
const char* const calfUri = "http://calf.sourceforge.net/plugins/VintageDelay";
const char* const zamUri = "urn:zamaudio:ZamDelay";
const char* const gearNames[] = { "N", "1", "2", "3", "4", "5", "R" };

std::string gearLabel (int g)
{
    return g == 0 || g == 6 ? gearNames[g] : std::string ("gear ") + gearNames[g];
}

struct Options
{
    std::vector<int> blocks { 32, 64, 512 };
    std::vector<std::string> signals { "noise", "sung" };
    std::vector<int> gears { 0, 1, 2, 3, 4, 5, 6 };
    std::vector<std::pair<std::string, std::string>> bundles; // label, folder
    int rounds = 15;
    double seconds = 1.0;
    double warmUp = 6.0;
    double tempo = 120.0;
    bool positionEveryBlock = true;
    int cpu = -1;
    bool peers = true;
};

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
        "  --no-peers        Corvane and the floor only (for profiling)\n");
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
        else if (arg == "--signals") o.signals = splitList (value());
        else if (arg == "--gears")
        {
            o.gears.clear();
            for (const auto& g : splitList (value()))
                for (int k = 0; k < 7; ++k)
                    if (g == gearNames[k])
                        o.gears.push_back (k);
        }
        else if (arg == "--rounds") o.rounds = std::max (1, std::atoi (value().c_str()));
        else if (arg == "--seconds") o.seconds = std::max (0.01, std::atof (value().c_str()));
        else if (arg == "--warmup") o.warmUp = std::max (0.0, std::atof (value().c_str()));
        else if (arg == "--tempo") o.tempo = std::atof (value().c_str());
        else if (arg == "--position-once") o.positionEveryBlock = false;
        else if (arg == "--cpu") o.cpu = std::atoi (value().c_str());
        else if (arg == "--no-peers") o.peers = false;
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

    if (o.bundles.empty())
        o.bundles.emplace_back ("built", CORVANE_BUILT_BUNDLE);
    return true;
}

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

enum class Role { floor, calf, zam, zamPair, corvane };

/** One column of the table: a plug-in (or a pair of mono instances, one per side) with its settings. */
struct Unit
{
    std::string label;
    Role role;
    int build = -1; // index into the bundles, for Corvane
    int gear = 0;
    std::vector<std::unique_ptr<Instance>> instances;

    LV2_URID gearProperty = 0; // set by patch:Set in the first block when there is no gear port
    bool gearPending = false;
    long long frame = 0;
    size_t position = 0;
    float largestChange = 0.0f; // |output - input| seen in the last warm-up second
    std::vector<double> msPerSecond;
};

/** Copies `count` samples of a looped signal starting at `position` into `out`. */
void readLooped (const std::vector<float>& signal, size_t position, float* out, int count)
{
    size_t done = 0;
    while (done < (size_t) count)
    {
        const size_t at = (position + done) % signal.size();
        const size_t n = std::min ((size_t) count - done, signal.size() - at);
        std::memcpy (out + done, signal.data() + at, n * sizeof (float));
        done += n;
    }
}

void play (Unit& unit, const StereoSignal& signal, int block, long long frames, const Options& o, bool watch)
{
    for (long long done = 0; done < frames; done += block)
    {
        BlockMessages messages;
        messages.position = o.positionEveryBlock || unit.frame == 0;
        messages.frame = unit.frame;
        messages.bpm = o.tempo;
        messages.sampleRate = sampleRate;
        if (unit.gearPending)
        {
            messages.setProperty = unit.gearProperty;
            messages.setValue = (float) unit.gear;
            unit.gearPending = false;
        }

        for (size_t k = 0; k < unit.instances.size(); ++k)
        {
            auto& instance = *unit.instances[k];
            if (instance.audioInputs() >= 2)
            {
                readLooped (signal.left, unit.position, instance.input (0), block);
                readLooped (signal.right, unit.position, instance.input (1), block);
            }
            else if (instance.audioInputs() == 1)
            {
                readLooped (k == 0 ? signal.left : signal.right, unit.position, instance.input (0), block);
            }
            instance.run (block, messages);

            if (watch && instance.audioOutputs() > 0 && instance.audioInputs() > 0)
                for (int i = 0; i < block; ++i)
                    unit.largestChange = std::max (unit.largestChange, std::abs (instance.output (0)[i] - instance.input (0)[i]));
        }

        unit.frame += block;
        unit.position = (unit.position + (size_t) block) % signal.left.size();
    }
}

double best (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

std::string fixed (double v, int decimals = 2)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.*f", decimals, v);
    return text;
}

/** The figures of one block size and signal: ms/s per unit, round by round. */
struct Result
{
    int block;
    std::string signal;
    std::vector<double> floor, calf, zam, zamPair;
    std::vector<std::vector<std::vector<double>>> corvane; // [build][gear 0..6], empty when not measured

    /** The best round: the figure least disturbed by other load. */
    static double best (const std::vector<double>& rounds)
    {
        return rounds.empty() ? NAN : *std::min_element (rounds.begin(), rounds.end());
    }

    /** Above the floor, as a ratio to a peer above the floor: worked out within each round (when the
        machine's other load fell on all alike) and the median of the rounds taken. */
    double ratio (const std::vector<double>& unit, const std::vector<double>& peer) const
    {
        if (unit.empty() || peer.empty() || floor.empty())
            return NAN;
        std::vector<double> ratios;
        for (size_t r = 0; r < unit.size(); ++r)
            ratios.push_back ((unit[r] - floor[r]) / (peer[r] - floor[r]));
        return median (ratios);
    }
};

Result measure (int block, const std::string& signalName, const Options& o, UridMap& urids,
                const World& system, const std::vector<std::unique_ptr<World>>& builds)
{
    const auto signal = signalName == "sung" ? sungLine (sampleRate, 16.0) : noise (sampleRate, 10.0);
    std::vector<Unit> units;

    const auto add = [&] (std::string label, Role role, const World& world, const char* uri, int count, int build = -1, int gear = 0) {
        Unit unit { std::move (label), role, build, gear };
        const LilvPlugin* plugin = world.find (uri);
        std::map<std::string, float> controls;
        if (role == Role::corvane)
        {
            // A gear port is set from the start; without one the gear goes in the first block's messages.
            if (world.hasInputPort (plugin, "gear"))
            {
                controls["gear"] = (float) gear;
            }
            else
            {
                unit.gearProperty = urids.map ((std::string (corvaneUri) + ":gear").c_str());
                unit.gearPending = true;
            }
        }
        for (int k = 0; k < count; ++k)
        {
            auto instance = std::make_unique<Instance> (world, plugin, urids, sampleRate, block, controls);
            if (! instance->ok())
            {
                std::fprintf (stderr, "  (%s not available: skipped)\n", unit.label.c_str());
                return;
            }
            unit.instances.push_back (std::move (instance));
        }
        units.push_back (std::move (unit));
    };

    add ("copy-only floor", Role::floor, system, BENCH_COPY_URI, 1);
    if (o.peers)
    {
        add ("Calf Vintage Delay", Role::calf, system, calfUri, 1);
        add ("ZamDelay (mono)", Role::zam, system, zamUri, 1);
        add ("ZamDelay x2, one per side", Role::zamPair, system, zamUri, 2);
    }
    for (size_t b = 0; b < builds.size(); ++b)
        for (const int g : o.gears)
            add (o.bundles[b].first + "  " + gearLabel (g), Role::corvane, *builds[b], corvaneUri, 1, (int) b, g);

    // Warm-up: the repeats build up, the follower finds its level, the caches fill.
    const auto warmFrames = (long long) (o.warmUp * sampleRate);
    for (auto& unit : units)
    {
        play (unit, signal, block, std::max (0LL, warmFrames - (long long) sampleRate), o, false);
        play (unit, signal, block, (long long) sampleRate, o, true);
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
            play (unit, signal, block, roundFrames, o, false);
            unit.msPerSecond.push_back ((threadSeconds() - start) * 1000.0 / audioSeconds);
        }
    }

    Result result { block, signalName };
    result.corvane.assign (builds.size(), std::vector<std::vector<double>> (7));

    std::printf ("\nblock %d, %s: CPU ms per second of stereo audio (best and median of %d rounds of %.3g s)\n",
                 block, signalName.c_str(), o.rounds, o.seconds);
    std::printf ("  %-30s %8s %8s\n", "", "best", "median");
    for (const auto& unit : units)
    {
        const double b = best (unit.msPerSecond);
        std::string note;
        if (unit.role == Role::corvane)
        {
            result.corvane[(size_t) unit.build][(size_t) unit.gear] = unit.msPerSecond;
            const bool changed = unit.largestChange > 1.0e-4f;
            if (changed != (unit.gear != 0))
                note = unit.gear == 0 ? "  (warning: N changed the input)" : "  (warning: the output equals the input: gear not engaged?)";
        }
        else if (unit.role == Role::floor) result.floor = unit.msPerSecond;
        else if (unit.role == Role::calf) result.calf = unit.msPerSecond;
        else if (unit.role == Role::zam) result.zam = unit.msPerSecond;
        else if (unit.role == Role::zamPair) result.zamPair = unit.msPerSecond;

        std::printf ("  %-30s %8.3f %8.3f%s\n", unit.label.c_str(), b, median (unit.msPerSecond), note.c_str());
    }
    std::fflush (stdout);
    return result;
}

std::string cell (double v, int decimals = 2) { return std::isnan (v) ? "-" : fixed (v, decimals); }

void summarise (const std::vector<Result>& results, const Options& o)
{
    for (const auto& signalName : o.signals)
    {
        std::printf ("\n## %s, %g kHz stereo, %g BPM as time:Position %s; %d rounds of %g s\n",
                     signalName == "sung" ? "sung line" : "noise", sampleRate / 1000.0, o.tempo,
                     o.positionEveryBlock ? "every block" : "once", o.rounds, o.seconds);

        std::printf ("\nCPU ms per second of audio (the best round):\n\n| block | build | floor |");
        for (const int g : o.gears)
            std::printf (" %s |", gearLabel (g).c_str());
        std::printf (" Calf Vintage Delay | ZamDelay | ZamDelay x2 |\n|---|---|---|");
        for (size_t g = 0; g < o.gears.size(); ++g)
            std::printf ("---|");
        std::printf ("---|---|---|\n");
        for (const auto& r : results)
        {
            if (r.signal != signalName)
                continue;
            for (size_t b = 0; b < o.bundles.size(); ++b)
            {
                std::printf ("| %d | %s | %s |", r.block, o.bundles[b].first.c_str(), cell (Result::best (r.floor)).c_str());
                for (const int g : o.gears)
                    std::printf (" %s |", cell (Result::best (r.corvane[b][(size_t) g])).c_str());
                std::printf (" %s | %s | %s |\n", cell (Result::best (r.calf)).c_str(), cell (Result::best (r.zam)).c_str(),
                             cell (Result::best (r.zamPair)).c_str());
            }
        }

        std::printf ("\nAbove the floor, as a ratio to the peer above the floor, the median of the rounds' ratios "
                     "(targets at blocks 512 and 64: gears 1-5 <= 0.6 x Calf, gear 1 <= 1 x Zam, R <= 1 x Calf):\n\n| block | build | peer |");
        for (const int g : o.gears)
            std::printf (" %s |", gearLabel (g).c_str());
        std::printf (" targets |\n|---|---|---|");
        for (size_t g = 0; g < o.gears.size(); ++g)
            std::printf ("---|");
        std::printf ("---|\n");

        for (const auto& r : results)
        {
            if (r.signal != signalName)
                continue;
            for (size_t b = 0; b < o.bundles.size(); ++b)
            {
                const auto ratio = [&] (int g, const std::vector<double>& peer) { return r.ratio (r.corvane[b][(size_t) g], peer); };
                std::string missed;
                const auto check = [&] (int g, const std::vector<double>& peer, double limit, const char* peerName) {
                    const double x = ratio (g, peer);
                    if (! std::isnan (x) && x > limit)
                        missed += std::string (missed.empty() ? "" : ", ") + (g == 6 ? "R" : gearNames[g]) + " " + fixed (x) + " x " + peerName;
                };
                // The targets are set at blocks 512 and 64.
                const bool targeted = r.block == 512 || r.block == 64;
                if (targeted)
                {
                    for (int g = 1; g <= 5; ++g)
                        check (g, r.calf, 0.6, "Calf");
                    check (1, r.zam, 1.0, "Zam");
                    check (6, r.calf, 1.0, "Calf");
                }

                for (const auto& [peer, peerRounds] : { std::pair<const char*, const std::vector<double>*> { "Calf", &r.calf }, { "Zam", &r.zam } })
                {
                    std::printf ("| %d | %s | %s |", r.block, o.bundles[b].first.c_str(), peer);
                    for (const int g : o.gears)
                        std::printf (" %s |", cell (ratio (g, *peerRounds)).c_str());
                    const std::string verdict = ! targeted ? "(none at this block)" : (missed.empty() ? "met" : "missed: " + missed);
                    std::printf (" %s |\n", std::strcmp (peer, "Calf") == 0 ? verdict.c_str() : "");
                }
            }
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    Options o;
    if (! parse (argc, argv, o))
        return 2;

    // As a host's audio thread: denormals flushed, one core.
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE (_MM_DENORMALS_ZERO_ON);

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

    std::printf ("Host benchmark: lilv, %g kHz, stereo, on core %d; builds:", sampleRate / 1000.0, cpu);
    for (const auto& [label, folder] : o.bundles)
        std::printf (" %s = %s;", label.c_str(), folder.c_str());
    std::printf ("\nZamDelay is mono: the ratios are to one instance (as it is usually measured); the figure of\n"
                 "one instance per side, as a host runs it on a stereo track, is shown beside it.\n");

    std::vector<Result> results;
    for (const auto& signalName : o.signals)
        for (const int block : o.blocks)
            results.push_back (measure (block, signalName, o, urids, *system, builds));

    summarise (results, o);
    return 0;
}
