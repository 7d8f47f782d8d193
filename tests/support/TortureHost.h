#pragma once

// What a careless host does to a plug-in, written once for every format: block lengths that jump
// anywhere between 0 and the bound the host gave, controls moved at every block, tempo sometimes
// sent and sometimes not, and bursts of input no microphone makes.
//
// A format's host type provides:
//   Host (const Setup&...);                one instance, its buffers sized for `bound` samples
//   bool valid() const;
//   void setControls (int gear, float blend, int mode);   gear index 0..6, blend 0..100, mode 0/1,
//                                                          reaching the plug-in with the next block
//   RunCount run (uint32_t frames, double bpm);   one block (bpm 0: no tempo), counted inside
//                                                 the plug-in's own call only
//   std::vector<float> inL, inR, outL, outR;

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace torture
{
constexpr double rate = 48000.0;
constexpr uint32_t bound = 8192;

/** What one call of the plug-in did on the calling thread. */
struct RunCount
{
    size_t allocations = 0, frees = 0, locks = 0;
};

/** A sung-like test voice: a vowel of a few harmonics under a syllable envelope, with gaps. */
inline float voice (uint64_t i)
{
    const auto t = (double) i / rate;
    const auto syllable = std::fmod (t, 0.6);
    const auto envelope = syllable < 0.4 ? std::sin (M_PI * syllable / 0.4) : 0.0;
    const auto phase = 2.0 * M_PI * 196.0 * t;
    return (float) (0.25 * envelope * (std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase)));
}

/** Blocks that grow again after a short one, all within the bound: the buffers prepared for the
    bound are enough for every one of them, whatever came before. */
template <typename Host, typename... Setup>
void expectGrowingBlocksAllocateNothing (const Setup&... setup)
{
    Host host (setup...);
    ASSERT_TRUE (host.valid());
    host.setControls (3, 50.0f, 0);

    const uint32_t lengths[] = { 512, 16, 512, 512, 8192, 1, 8192, 0, 8191, 2, 4096, 8192 };
    uint64_t position = 0;

    for (size_t call = 0; call < std::size (lengths); ++call)
    {
        for (uint32_t i = 0; i < lengths[call]; ++i)
            host.inL[i] = host.inR[i] = voice (position + i);
        position += lengths[call];

        const auto count = host.run (lengths[call], 120.0);
        EXPECT_EQ (count.allocations, 0u) << "call " << call + 1 << ", " << lengths[call] << " frames";
        EXPECT_EQ (count.frees, 0u) << "call " << call + 1 << ", " << lengths[call] << " frames";
    }
}

/** With its controls left alone, a block takes no lock and allocates nothing, with or without a
    tempo from the host and in every gear (N passes the voice through; the others run the engine). */
template <typename Host, typename... Setup>
void expectNoLockWhileControlsStayPut (const Setup&... setup)
{
    Host host (setup...);
    ASSERT_TRUE (host.valid());

    uint64_t position = 0;
    for (int gear = 0; gear <= 6; ++gear)
    {
        host.setControls (gear, 70.0f, gear % 2);

        // The first block after a change takes the new values; the ones after it are steady.
        host.run (64, 0.0);

        for (const auto bpm : { 0.0, 96.0, 0.0, 140.0 })
        {
            for (uint32_t i = 0; i < 1024; ++i)
                host.inL[i] = host.inR[i] = voice (position + i);
            position += 1024;

            const auto count = host.run (1024, bpm);
            EXPECT_EQ (count.locks, 0u) << "gear " << gear << (bpm > 0.0 ? ", tempo sent" : ", no tempo");
            EXPECT_EQ (count.allocations, 0u) << "gear " << gear;
        }
    }
}

/** Random block lengths from 0 to the bound (runs of growing ones among them), every control
    moved at most blocks, tempo sent or not: nothing is allocated, the output stays finite, and
    locks are taken only in blocks that carry a changed control. Prints the locks those take. */
template <typename Host, typename... Setup>
void expectRandomBlocksAllocateNothingAndStayFinite (const Setup&... setup)
{
    Host host (setup...);
    ASSERT_TRUE (host.valid());

    std::mt19937 random (2027);
    const auto uniform = [&] (uint32_t top) { return std::uniform_int_distribution<uint32_t> (0, top) (random); };

    uint64_t position = 0;
    size_t blocks = 0, allocations = 0, frees = 0, nonFinite = 0;
    size_t steadyBlocks = 0, steadyLocks = 0, changedBlocks = 0, changedLocks = 0, mostLocks = 0;
    uint32_t length = 1;

    for (int block = 0; block < 600; ++block)
    {
        // A third of the blocks grow from the one before; the rest land anywhere, 0 and the bound included.
        const auto kind = uniform (8);
        length = kind < 3 ? std::min (bound, length * 2 + uniform (64)) : kind == 3 ? 0 : kind == 4 ? bound : uniform (bound);

        const bool changeControls = uniform (3) != 0;
        if (changeControls)
            host.setControls ((int) uniform (6), (float) uniform (1000) * 0.1f, (int) uniform (1));
        const double bpm = uniform (1) == 0 ? 0.0 : 40.0 + uniform (200);

        for (uint32_t i = 0; i < length; ++i)
        {
            host.inL[i] = voice (position + i);
            host.inR[i] = 0.7f * voice (position + i + 100);
        }
        position += length;

        const auto count = host.run (length, bpm);
        ++blocks;
        allocations += count.allocations;
        frees += count.frees;
        (changeControls ? changedBlocks : steadyBlocks) += 1;
        (changeControls ? changedLocks : steadyLocks) += count.locks;
        mostLocks = std::max (mostLocks, count.locks);

        for (uint32_t i = 0; i < length; ++i)
            if (! std::isfinite (host.outL[i]) || ! std::isfinite (host.outR[i]))
                ++nonFinite;
    }

    EXPECT_EQ (allocations, 0u) << "over " << blocks << " blocks";
    EXPECT_EQ (frees, 0u) << "over " << blocks << " blocks";
    EXPECT_EQ (nonFinite, 0u);
    EXPECT_EQ (steadyLocks, 0u) << "over " << steadyBlocks << " blocks with no control changed";

    // What is left: the framework's parameter notification locks its listener lists when a
    // control changes. Printed, so that a change in it shows.
    std::cout << "blocks with changed controls: " << changedBlocks << ", locks " << changedLocks
              << " (at most " << mostLocks << " in one block); steady blocks: " << steadyBlocks
              << ", locks " << steadyLocks << "\n";
}

/** A burst of one kind of bad input. */
struct Burst
{
    const char* name;
    float value;
    bool alternateSign;
};

inline std::vector<Burst> nonFiniteAndDenormalBursts()
{
    return {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
        { "+Inf", std::numeric_limits<float>::infinity(), false },
        { "+Inf and -Inf", std::numeric_limits<float>::infinity(), true },
        { "denormals", std::numeric_limits<float>::denorm_min() * 3.0f, true },
    };
}

/** Bad samples enter the echoes as silence: once the voice's own echoes of what they replaced are
    gone (well within this), nothing of them is left. */
constexpr double nonFiniteRecoverySeconds = 5.0;

/** Huge samples enter the echoes held at a bound far above any real signal, and their echoes die
    away within the tail the plug-in reports to hosts, like those of any loud burst. */
constexpr double hugeRecoverySeconds = 90.0;

inline std::vector<Burst> hugeFiniteBursts()
{
    return {
        { "1e30", 1.0e30f, true },
        { "largest float", std::numeric_limits<float>::max(), true },
    };
}

/** Feeds a burst into one of two instances run in lockstep (same blocks, same controls, same
    tempo), the other hearing the clean voice throughout, and checks what comes out: nothing that
    is not finite, and within `recoverySeconds` of the burst's end the clean run's output again
    (within -60 dBFS), for good. Prints when that happened.

    Gears are drawn from 1 to R only: N hands its input on untouched, bad samples included. */
template <typename Host, typename... Setup>
void expectBurstRecovers (const Burst& burst, double recoverySeconds, const Setup&... setup)
{
    SCOPED_TRACE (burst.name);
    Host clean (setup...), hit (setup...);
    ASSERT_TRUE (clean.valid() && hit.valid());

    std::mt19937 random (7);
    const auto uniform = [&] (uint32_t top) { return std::uniform_int_distribution<uint32_t> (0, top) (random); };

    // 2 s of voice, a 0.25 s burst, then the voice again for the recovery time and 2 s more.
    const auto burstStart = (uint64_t) (2.0 * rate), burstEnd = (uint64_t) (2.25 * rate);
    const auto end = burstEnd + (uint64_t) ((recoverySeconds + 2.0) * rate);
    constexpr float tolerance = 1.0e-3f;

    clean.setControls (3, 50.0f, 0);
    hit.setControls (3, 50.0f, 0);

    size_t nonFinite = 0;
    uint64_t lastDifferent = burstEnd; // the last sample where the outputs differed by more than the tolerance
    float cleanPeak = 0.0f;

    for (uint64_t position = 0; position < end;)
    {
        const auto length = (uint32_t) std::min<uint64_t> (uniform (bound), end - position);

        if (uniform (2) != 0)
        {
            const auto gear = 1 + (int) uniform (5);
            const auto blend = (float) uniform (1000) * 0.1f;
            const auto mode = (int) uniform (1);
            clean.setControls (gear, blend, mode);
            hit.setControls (gear, blend, mode);
        }
        const double bpm = uniform (1) == 0 ? 0.0 : 60.0 + uniform (120);

        for (uint32_t i = 0; i < length; ++i)
        {
            const auto t = position + i;
            clean.inL[i] = hit.inL[i] = voice (t);
            clean.inR[i] = hit.inR[i] = voice (t + 37);

            if (t >= burstStart && t < burstEnd)
            {
                const auto value = burst.alternateSign && (t & 1) ? -burst.value : burst.value;
                hit.inL[i] = value;
                hit.inR[i] = (t % 3) == 0 ? value : clean.inR[i];
            }
        }

        clean.run (length, bpm);
        hit.run (length, bpm);

        for (uint32_t i = 0; i < length; ++i)
        {
            const auto t = position + i;
            if (! std::isfinite (hit.outL[i]) || ! std::isfinite (hit.outR[i]))
                ++nonFinite;

            if (t >= burstEnd)
            {
                cleanPeak = std::max ({ cleanPeak, std::abs (clean.outL[i]), std::abs (clean.outR[i]) });
                // Written so that a difference that is not a number counts as one.
                if (! (std::abs (hit.outL[i] - clean.outL[i]) <= tolerance && std::abs (hit.outR[i] - clean.outR[i]) <= tolerance))
                    lastDifferent = t;
            }
        }
        position += length;
    }

    const auto recoveredAfter = (double) (lastDifferent - burstEnd) / rate;
    std::cout << burst.name << ": the output is the clean one again " << recoveredAfter << " s after the burst\n";

    EXPECT_EQ (nonFinite, 0u);
    EXPECT_GT (cleanPeak, 0.01f) << "the clean run should be sounding";
    EXPECT_LE (recoveredAfter, recoverySeconds);
}
} // namespace torture
