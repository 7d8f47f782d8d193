// The LV2 plug-in driven as a careless host drives it: block lengths that jump anywhere between 0
// and the bound the host gave, controls moved at every block, tempo sometimes sent and sometimes
// not, and bursts of input no microphone makes. What run() does to the heap and to locks is
// counted inside run() alone.

#include <gtest/gtest.h>

#include "AudioThreadCounter.h"
#include "Lv2Host.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr uint32_t bound = 8192;

/** A sung-like test voice: a vowel of a few harmonics under a syllable envelope, with gaps. */
float voice (uint64_t i)
{
    const auto t = (double) i / rate;
    const auto syllable = std::fmod (t, 0.6);
    const auto envelope = syllable < 0.4 ? std::sin (M_PI * syllable / 0.4) : 0.0;
    const auto phase = 2.0 * M_PI * 196.0 * t;
    return (float) (0.25 * envelope * (std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase)));
}

/** One call of run(), as counted. */
struct RunCount
{
    size_t allocations = 0, frees = 0, locks = 0;
};

/** One instance under a host's audio thread, with buffers for the longest block it allows. */
class HostedRun
{
public:
    explicit HostedRun (const lv2host::World& world) : instance (world, urids, rate, (int) bound)
    {
        for (auto* channel : { &inL, &inR, &outL, &outR })
            channel->assign (bound, 0.0f);
    }

    bool valid() const { return instance.valid(); }

    void setControls (int gear, float blend, int mode)
    {
        instance.control ("gear") = (float) gear;
        instance.control ("blend") = blend;
        instance.control ("mode") = (float) mode;
    }

    /** Runs one block of the given input (filled by the caller into input()) and counts run(). */
    RunCount run (uint32_t frames, double bpm)
    {
        instance.prepareRun ({ inL.data(), inR.data() }, { outL.data(), outR.data() }, bpm);

        RunCount count;
        {
            testsupport::ScopedAudioThreadCounter counter;
            instance.run (frames);
            count = { counter.allocations(), counter.frees(), counter.locks() };
        }
        return count;
    }

    std::vector<float> inL, inR, outL, outR;

private:
    lv2host::UridMap urids;
    lv2host::Instance instance;
};

class Lv2Torture : public ::testing::Test
{
protected:
    lv2host::World world { CORVANE_LV2_FOLDER };
};
} // namespace

// Blocks that grow again after a short one, all within the host's bound: the buffers the plug-in
// prepared for the bound are enough for every one of them, whatever came before.
TEST_F (Lv2Torture, BlocksGrowingWithinTheBoundAllocateNothing)
{
    HostedRun host (world);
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

// With its controls left alone, run() takes no lock, with or without a tempo from the host and in
// every gear (N passes the voice through; the others run the engine).
TEST_F (Lv2Torture, RunTakesNoLockWhileItsControlsStayPut)
{
    HostedRun host (world);
    ASSERT_TRUE (host.valid());

    uint64_t position = 0;
    for (int gear = 0; gear <= 6; ++gear)
    {
        host.setControls (gear, 70.0f, gear % 2);

        // The first run after a change reads the new values; the ones after it are steady.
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

// Random block lengths from 0 to the bound (runs of growing ones among them), every control
// moved at every block, tempo sent or not: nothing is allocated in run(), the output stays
// finite, and locks are taken only in runs where a control changed.
TEST_F (Lv2Torture, RandomBlocksAndControlsAllocateNothingAndStayFinite)
{
    HostedRun host (world);
    ASSERT_TRUE (host.valid());

    std::mt19937 random (2027);
    const auto uniform = [&] (uint32_t top) { return std::uniform_int_distribution<uint32_t> (0, top) (random); };

    uint64_t position = 0;
    size_t runs = 0, allocations = 0, frees = 0, nonFinite = 0;
    size_t steadyRuns = 0, steadyLocks = 0, changedRuns = 0, changedLocks = 0, mostLocks = 0;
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
        ++runs;
        allocations += count.allocations;
        frees += count.frees;
        (changeControls ? changedRuns : steadyRuns) += 1;
        (changeControls ? changedLocks : steadyLocks) += count.locks;
        mostLocks = std::max (mostLocks, count.locks);

        for (uint32_t i = 0; i < length; ++i)
            if (! std::isfinite (host.outL[i]) || ! std::isfinite (host.outR[i]))
                ++nonFinite;
    }

    EXPECT_EQ (allocations, 0u) << "over " << runs << " runs";
    EXPECT_EQ (frees, 0u) << "over " << runs << " runs";
    EXPECT_EQ (nonFinite, 0u);
    EXPECT_EQ (steadyLocks, 0u) << "over " << steadyRuns << " runs with no control changed";

    // What is left: the framework's parameter notification, which locks its listener lists when
    // a control port changes. Reported, so that a change in it shows.
    RecordProperty ("locks_per_run_with_changed_controls",
                    std::to_string (changedRuns > 0 ? (double) changedLocks / (double) changedRuns : 0.0));
    RecordProperty ("most_locks_in_one_run", std::to_string (mostLocks));
    std::cout << "runs with changed controls: " << changedRuns << ", locks " << changedLocks
              << " (at most " << mostLocks << " in one run); steady runs: " << steadyRuns
              << ", locks " << steadyLocks << "\n";
}

namespace
{
/** A burst of one kind of bad input. */
struct Burst
{
    const char* name;
    float value;
    bool alternateSign;
};

/** Feeds the burst into one of two instances run in lockstep (same blocks, same controls, same
    tempo), the other hearing the clean voice throughout, and measures what comes out. */
struct BurstOutcome
{
    size_t nonFiniteOutputs = 0;
    float peakAfterRecovery = 0.0f, cleanPeakAfterRecovery = 0.0f, largestDifferenceAfterRecovery = 0.0f;
};

BurstOutcome runBurst (const lv2host::World& world, const Burst& burst)
{
    HostedRun clean (world), hit (world);
    if (! clean.valid() || ! hit.valid())
        return { 1 };

    std::mt19937 random (7);
    const auto uniform = [&] (uint32_t top) { return std::uniform_int_distribution<uint32_t> (0, top) (random); };

    // 2 s of voice, a 0.25 s burst, then the voice again: 13 s for the echoes of the burst to die
    // away (the tail is 12 s), and 2 s in which the two outputs must agree again.
    const auto burstStart = (uint64_t) (2.0 * rate), burstEnd = (uint64_t) (2.25 * rate);
    const auto recovered = burstEnd + (uint64_t) (13.0 * rate), end = recovered + (uint64_t) (2.0 * rate);

    clean.setControls (3, 50.0f, 0);
    hit.setControls (3, 50.0f, 0);

    BurstOutcome outcome;
    for (uint64_t position = 0; position < end;)
    {
        const auto length = (uint32_t) std::min<uint64_t> (uniform (bound), end - position);

        // Every gear but N (which hands its input on untouched, bad samples included).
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
            if (! std::isfinite (hit.outL[i]) || ! std::isfinite (hit.outR[i]))
                ++outcome.nonFiniteOutputs;

            if (position + i >= recovered)
            {
                outcome.peakAfterRecovery = std::max ({ outcome.peakAfterRecovery, std::abs (hit.outL[i]), std::abs (hit.outR[i]) });
                outcome.cleanPeakAfterRecovery = std::max ({ outcome.cleanPeakAfterRecovery, std::abs (clean.outL[i]), std::abs (clean.outR[i]) });
                outcome.largestDifferenceAfterRecovery = std::max ({ outcome.largestDifferenceAfterRecovery,
                                                                     std::abs (hit.outL[i] - clean.outL[i]),
                                                                     std::abs (hit.outR[i] - clean.outR[i]) });
            }
        }
        position += length;
    }
    return outcome;
}

void expectRecovered (const BurstOutcome& outcome, const char* name)
{
    EXPECT_EQ (outcome.nonFiniteOutputs, 0u) << name;
    EXPECT_GT (outcome.cleanPeakAfterRecovery, 0.01f) << name << ": the clean run should be sounding";
    // Not a NaN, and back to what the clean run plays: the burst has left nothing behind.
    EXPECT_LE (outcome.largestDifferenceAfterRecovery, 1.0e-3f) << name << ": peak after recovery "
        << outcome.peakAfterRecovery << ", clean " << outcome.cleanPeakAfterRecovery;
}
} // namespace

// Not-a-number, infinities and denormals in the input: the echoes take them as silence, nothing
// that comes out is not finite, and once the burst's echoes are gone the output is the clean one.
TEST_F (Lv2Torture, NonFiniteAndDenormalBurstsLeaveTheOutputFiniteAndRecover)
{
    const Burst bursts[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
        { "+Inf", std::numeric_limits<float>::infinity(), false },
        { "+Inf and -Inf", std::numeric_limits<float>::infinity(), true },
        { "denormals", std::numeric_limits<float>::denorm_min() * 3.0f, true },
    };

    for (const auto& burst : bursts)
        expectRecovered (runBurst (world, burst), burst.name);
}

// Finite but enormous input (a broken converter, a mis-scaled file): nothing that comes out is
// infinite or not a number, and the output recovers as above.
TEST_F (Lv2Torture, HugeFiniteBurstsLeaveTheOutputFiniteAndRecover)
{
    const Burst bursts[] = {
        { "1e30", 1.0e30f, true },
        { "largest float", std::numeric_limits<float>::max(), true },
    };

    for (const auto& burst : bursts)
        expectRecovered (runBurst (world, burst), burst.name);
}
