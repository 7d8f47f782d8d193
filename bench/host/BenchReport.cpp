/*
 * Gathers CPU figures round by round and prints them as Markdown tables on standard output.
 * Result::roundsOf hands out the vector that a unit's rounds belong in; summarise later reads
 * those vectors, for each signal first as ms per second of audio, then as ratios above the floor.
 * The index within a vector ties units together: entry r of the unit, the peer and the floor must
 * come from the same round, so a failed run has to hold its place as NAN. NAN also stands for a
 * figure with no data, which ends up as "-" in a table.
 */
#include "BenchReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace hostbench
{

// The pointer leads into this Result, so it must not outlive it. Neither index is checked: build
// must not be negative and gear must be 0 to 6.
std::vector<double>* Result::roundsOf (Role role, int build, int gear)
{
    switch (role)
    {
        case Role::floor:       return &floor;
        case Role::calf:        return &calf;
        case Role::calfReverse: return &calfReverse;
        case Role::zam:         return &zam;
        case Role::zamPair:     return &zamPair;
        case Role::corvane:
            // Builds are added on demand, each with seven empty gear slots. Asking for build 2
            // first also creates builds 0 and 1, whose empty vectors count as not measured.
            if (corvane.size() <= (size_t) build)
                corvane.resize ((size_t) build + 1, std::vector<std::vector<double>> (7));
            return &corvane[(size_t) build][(size_t) gear];
    }
    return nullptr;
}

// Subtracting the floor leaves the plugin's own cost. With unit 3, peer 5 and floor 1 ms/s, the
// round gives (3 - 1) / (5 - 1) = 0.5.
double Result::ratio (const std::vector<double>& unit, const std::vector<double>& peer) const
{
    if (unit.empty() || peer.empty() || floor.empty())
        return NAN;
    std::vector<double> ratios;
    // Stops at the shortest of the three vectors. One NAN makes the whole sum NAN, so a round
    // counts only if all three runs succeeded; if none did, median turns the empty list into NAN.
    for (size_t r = 0; r < unit.size() && r < peer.size() && r < floor.size(); ++r)
        if (! std::isnan (unit[r] + peer[r] + floor[r])) // a failed run
            ratios.push_back ((unit[r] - floor[r]) / (peer[r] - floor[r]));
    return median (ratios);
}

namespace
{
    // Failed rounds are dropped first, because NAN compares false with everything and would upset
    // both the minimum and the sort.
    double figureOf (const std::vector<double>& rounds, Figure figure)
    {
        std::vector<double> ran;
        for (const double v : rounds)
            if (! std::isnan (v))
                ran.push_back (v);
        // Needed before min_element, which returns the end iterator for an empty vector, and that
        // must not be dereferenced.
        if (ran.empty())
            return NAN;
        return figure == Figure::best ? *std::min_element (ran.begin(), ran.end()) : median (ran);
    }

    // The pointer to member names a field rather than one object's data, so this one table serves
    // every Result.
    struct Peer
    {
        const char* name;
        std::vector<double> Result::*rounds;
    };

    const Peer peers[] = {
        { "Calf Vintage Delay", &Result::calf },
        { "Calf Reverse Delay", &Result::calfReverse },
        { "ZamDelay", &Result::zam },
    };
}

namespace
{
    /** A table's head and rule: block, build, `third`, a column per gear, then `after`. */
    void printHead (const char* third, const Options& o, std::initializer_list<const char*> after)
    {
        // Three fixed columns come first, so two gears and one extra column make six. The rows
        // printed in summarise must have as many cells as this head.
        std::printf ("| block | build | %s |", third);
        for (const int g : o.gears)
            std::printf (" %s |", gearLabel (g).c_str());
        for (const char* column : after)
            std::printf (" %s |", column);
        std::printf ("\n|---|---|---|");
        for (size_t c = 0; c < o.gears.size() + after.size(); ++c)
            std::printf ("---|");
        std::printf ("\n");
    }
}

void summarise (const std::vector<Result>& results, const Options& o, Figure figure)
{
    for (const auto& signalName : o.signals)
    {
        std::printf ("\n## %s, %g kHz stereo, %g BPM as time:Position %s; %d rounds of %g s%s\n",
                     signalName == "sung" ? "sung line" : "noise", sampleRate / 1000.0, o.tempo,
                     o.positionEveryBlock ? "every block" : "once", o.rounds, o.seconds,
                     o.fresh ? ", each in a fresh process from a fresh instance" : "");

        std::printf ("\nCPU ms per second of audio (%s):\n\n",
                     figure == Figure::best ? "the best round" : "the median of the rounds, each the mean over its run");
        printHead ("floor", o, { "Calf Vintage Delay", "Calf Reverse Delay", "ZamDelay", "ZamDelay x2" });
        for (const auto& r : results)
        {
            if (r.signal != signalName)
                continue;
            // b indexes both o.bundles and r.corvane, so builds must be numbered in the order of
            // o.bundles. The floor and peer figures do not depend on the build and repeat on each
            // row.
            for (size_t b = 0; b < o.bundles.size(); ++b)
            {
                std::printf ("| %d | %s | %s |", r.block, o.bundles[b].first.c_str(), cell (figureOf (r.floor, figure)).c_str());
                for (const int g : o.gears)
                    std::printf (" %s |", cell (b < r.corvane.size() ? figureOf (r.corvane[b][(size_t) g], figure) : NAN).c_str());
                std::printf (" %s | %s | %s | %s |\n", cell (figureOf (r.calf, figure)).c_str(), cell (figureOf (r.calfReverse, figure)).c_str(),
                             cell (figureOf (r.zam, figure)).c_str(), cell (figureOf (r.zamPair, figure)).c_str());
            }
        }

        std::printf ("\nAbove the floor, as a ratio to the peer above the floor, the median of the rounds' ratios "
                     "(targets at blocks 512 and 64: gears 1-5 <= 0.6 x Calf Vintage, gear 1 <= 1 x Zam, "
                     "R <= 0.8 x Calf Vintage and <= 1 x Calf Reverse):\n\n");
        printHead ("peer", o, { "targets" });

        for (const auto& r : results)
        {
            if (r.signal != signalName)
                continue;
            for (size_t b = 0; b < o.bundles.size(); ++b)
            {
                // r.corvane grows only as far as the highest build stored, so it can be shorter
                // than o.bundles; the missing builds give NAN.
                const auto ratio = [&] (int g, const std::vector<double>& peer) {
                    return b < r.corvane.size() ? r.ratio (r.corvane[b][(size_t) g], peer) : NAN;
                };
                std::string missed;
                // A ratio equal to the limit meets the target, and a NAN ratio adds nothing to the
                // list.
                const auto check = [&] (int g, const std::vector<double>& peer, double limit, const char* peerName) {
                    const double x = ratio (g, peer);
                    if (! std::isnan (x) && x > limit)
                        missed += std::string (missed.empty() ? "" : ", ") + gearNames[g] + " " + fixed (x) + " x " + peerName;
                };
                // The targets are set at blocks 512 and 64.
                const bool targeted = r.block == 512 || r.block == 64;
                if (targeted)
                {
                    // These gears are checked whether or not o.gears gives them a column. Index 6
                    // is "R".
                    for (int g = 1; g <= 5; ++g)
                        check (g, r.calf, 0.6, "Calf Vintage");
                    check (1, r.zam, 1.0, "Zam");
                    check (6, r.calf, 0.8, "Calf Vintage");
                    check (6, r.calfReverse, 1.0, "Calf Reverse");
                }

                for (const auto& peer : peers)
                {
                    const auto& peerRounds = r.*(peer.rounds);
                    if (peerRounds.empty())
                        continue;
                    std::printf ("| %d | %s | %s |", r.block, o.bundles[b].first.c_str(), peer.name);
                    for (const int g : o.gears)
                        std::printf (" %s |", cell (ratio (g, peerRounds)).c_str());
                    const std::string verdict = ! targeted ? "(none at this block)" : (missed.empty() ? "met" : "missed: " + missed);
                    // The verdict covers the build against all peers, so it goes on the Calf
                    // Vintage row alone. Comparing addresses works because peer is a reference
                    // into peers, not a copy.
                    std::printf (" %s |\n", &peer == &peers[0] ? verdict.c_str() : "");
                }
            }
        }
    }
    std::fflush (stdout);
}

} // namespace hostbench
