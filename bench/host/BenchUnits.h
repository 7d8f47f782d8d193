#pragma once

// What both ways of measuring share: the options, the plug-ins measured (each a "unit": one
// instance, or a pair of mono instances, one per side) and playing a signal through a unit the way
// a host does, block by block with the tempo as time:Position.
#include "BenchSignals.h"
#include "LilvHost.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hostbench
{

constexpr double sampleRate = 48000.0;
extern const char* const corvaneUri;
extern const char* const calfUri;
extern const char* const calfReverseUri;
extern const char* const zamUri;
extern const char* const gearNames[7]; // "N", "1" .. "5", "R"

/** "N", "gear 1" .. "gear 5", "R". */
std::string gearLabel (int g);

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
    bool fresh = false;   // a fresh process and instance per measurement (FreshRuns.cpp)
    bool trace = false;   // fresh: the cost second by second as well
};

enum class Role { floor, calf, calfReverse, zam, zamPair, corvane };

/** A role's name on a child's command line, and back. */
const char* roleName (Role role);
bool roleFromName (const std::string& name, Role& role);

/** One column of a table: a plug-in (or a pair of mono instances, one per side) with its settings. */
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
    float largestChange = 0.0f; // |output - input| seen while watching
    std::vector<double> msPerSecond;
};

/** The plug-in of a role from a world: its URI and how many instances make one unit. */
const char* uriFor (Role role);
int instancesFor (Role role);

/** A unit of `role` instantiated and activated at the block size, or nothing (with a note on
    stderr) when the plug-in is not available. */
std::unique_ptr<Unit> makeUnit (std::string label, Role role, const World& world, UridMap& urids, int block,
                                int build = -1, int gear = 0);

/** Plays `frames` samples of the signal (looped) through the unit in blocks, with the messages a
    host sends; with `watch`, keeps the largest |output - input| of the first channel. */
void play (Unit& unit, const StereoSignal& signal, int block, long long frames, const Options& o, bool watch);

/** CPU seconds of the calling thread. */
double threadSeconds();

double median (std::vector<double> v);
std::string fixed (double v, int decimals = 2);
std::string cell (double v, int decimals = 2);

} // namespace hostbench
