#pragma once

// The engine's inner loops are written once, over xsimd batches, and compiled once for each
// instruction set the build targets (kernels/Kernels.cpp, one translation unit per set with that
// set's compiler flags). At run time the widest set the processor and the system support is picked:
// AVX2 or SSE2 on x86-64, NEON on 64-bit ARM. Every set does the same operations in the same order
// on each value, with no fused multiply-adds, so all give the same output bit for bit; a wider set
// only does more of them per instruction.
#include "VoiceFollower.h"

#include <cstdint>

namespace corvane
{

class EchoVoice;
class PitchShifter;
struct LineView;

/** One instruction set's forms of the engine's inner loops. */
struct Kernels
{
    const char* name;   // the instruction set: "avx2", "sse2", "neon64"
    int registerBits;   // the width of its float registers

    /** The follower's levels in dB of count input samples. */
    void (*levels) (const float* input, float* levelsDb, int count) noexcept;

    /** The mono input (left alone for a mono input, else the mean of the two sides) held within
        +-1024, non-finite samples as 0, and its levels in dB for the follower. */
    void (*monoAndLevels) (const float* left, const float* right, bool monoInput, float* mono, float* levelsDb, int count) noexcept;

    /** left = dry x input + wet x sumL and right likewise, the inputs' non-finite samples as 0;
        a mono input is the input of both sides. */
    void (*mix) (float* left, float* right, bool stereoInput, const float* sumL, const float* sumR, int count,
                 float dry, float wet) noexcept;

    /** The follower's envelope steps on until `end` samples are done. */
    void (*followerSteps) (VoiceFollower::Steps& steps, int end) noexcept;

    /** PitchShifter::read, readRuns, readPiece and reseedHead. */
    float (*shifterRead) (PitchShifter& shifter, const LineView& line, int64_t n) noexcept;
    void (*shifterReadRuns) (PitchShifter& left, const LineView& leftLine, float* leftOut,
                             PitchShifter& right, const LineView& rightLine, float* rightOut, int64_t n0, int count) noexcept;
    void (*shifterReadPiece) (PitchShifter& left, const LineView& leftLine, float* leftOut,
                              PitchShifter& right, const LineView& rightLine, float* rightOut, int64_t n0, int count) noexcept;
    void (*reseed) (PitchShifter& shifter, int k, const LineView& line, int64_t n) noexcept;

    /** EchoVoice::processRun. */
    int (*voiceRun) (EchoVoice& voice, int64_t n0, int k, float* envelope, float* sumLeft, float* sumRight,
                     VoiceFollower::Steps* alongside, bool startSums) noexcept;
};

/** The forms in use: the widest the processor has, unless wide::allow turned them down. */
const Kernels& kernels() noexcept;

namespace wide
{
    /** True when the forms in use are wider than 128 bits. */
    bool inUse() noexcept;

    /** Lets tests and benchmarks run the 128-bit forms on a processor that has wider ones (false),
        or go back to the widest the processor supports (true). */
    void allow (bool allowed) noexcept;

    /** allow (allowed) for the guard's lifetime, then back to what was allowed before. */
    class ScopedAllow
    {
    public:
        explicit ScopedAllow (bool allowed) noexcept;
        ~ScopedAllow();
        ScopedAllow (const ScopedAllow&) = delete;
        ScopedAllow& operator= (const ScopedAllow&) = delete;

    private:
        bool before;
    };
}

} // namespace corvane
