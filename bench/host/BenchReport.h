#pragma once

// The tables both ways of measuring print: CPU ms per second of audio, and each gear above the
// floor as a ratio to a peer above the floor, with the targets checked.
#include "BenchUnits.h"

#include <string>
#include <vector>

namespace hostbench
{

/** The figures of one block size and signal: ms/s per unit, round by round. */
struct Result
{
    int block;
    std::string signal;
    std::vector<double> floor, calf, calfReverse, zam, zamPair;
    std::vector<std::vector<std::vector<double>>> corvane; // [build][gear 0..6], empty when not measured

    /** Where a unit's rounds go. */
    std::vector<double>* roundsOf (Role role, int build, int gear);

    /** Above the floor, as a ratio to a peer above the floor: worked out within each round (when the
        machine's other load fell on all alike) and the median of the rounds taken. */
    double ratio (const std::vector<double>& unit, const std::vector<double>& peer) const;
};

/** How one figure of ms/s is drawn from a unit's rounds. */
enum class Figure { best, median };

/** The tables of every signal and block, for all builds. */
void summarise (const std::vector<Result>& results, const Options& o, Figure figure);

} // namespace hostbench
