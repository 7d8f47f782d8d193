#pragma once

// The second way of measuring: each measurement in a process of its own, from a fresh instance,
// with no warm-up and on whatever core the system gives it, as a user's session starts and as an
// independent host measures. The parent runs the children round after round, every plug-in in turn
// (the order turned by one each round), so that other load on the machine falls on all alike.
#include "BenchUnits.h"

namespace hostbench
{

/** The first argument that makes host_bench a child of measureFresh. */
extern const char* const freshChildFlag;

/** Runs every measurement in a child process and prints the tables. Returns the exit code. */
int measureFresh (const Options& o);

/** A child: one fresh instance, one run; prints its figures on a line of its own. */
int measureFreshChild (int argc, char** argv);

} // namespace hostbench
