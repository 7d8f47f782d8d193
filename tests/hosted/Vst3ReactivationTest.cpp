// A host that reactivates the VST3 on one thread while its audio thread keeps calling process(),
// as FL Studio's Patcher does: setActive(false), the buses arranged and enabled again,
// setupProcessing() with a new rate and block size, setActive(true), over and over, beside a
// running process() loop; and, as some hosts do, buses enabled while the plug-in is active.

#include <gtest/gtest.h>

#include "HostedPlugins.h"
#include "Vst3Processor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <thread>

#if ! JUCE_WINDOWS
 #include <sys/resource.h>
#endif

using namespace hosted;

// Without the wrapper keeping process() and the reactivating calls apart, the buffers and the
// channel maps are reallocated under the running block and the process aborts ("double free or
// corruption") within a second or two. With it, both threads run to the end, every block that comes out is
// finite, and the plug-in plays on normally afterwards.
TEST (HostedVst3, ProcessBesideReactivationOnAnotherThread)
{
    Vst3Processor plugin (vst3Bundle());
    ASSERT_TRUE (plugin.valid());
    const auto& ids = plugin.parameterIds();
    ASSERT_EQ (ids.count ("Gear"), 1u);

    ASSERT_EQ (plugin.setupProcessing (48000.0, 512), Steinberg::kResultOk);
    ASSERT_EQ (plugin.setActive (true), Steinberg::kResultOk);
    plugin.setProcessing (true);

    // Gear 4 keeps the engine running (and its buffers in use) in every block.
    ParameterChanges gear;
    gear.add (ids.at ("Gear"), 4.0 / 6.0);

    constexpr int longest = 64; // within every block size the host sets up
    std::vector<float> inL (longest), inR (longest), outL (longest), outR (longest);
    const float* inputs[] { inL.data(), inR.data() };
    float* outputs[] { outL.data(), outR.data() };

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, reactivations { 0 }, nonFinite { 0 };

    std::thread audio ([&]
    {
        std::mt19937 random (5);
        long sample = 0;
        while (! stop.load())
        {
            const auto frames = std::uniform_int_distribution<int> (1, longest) (random);
            for (int i = 0; i < frames; ++i, ++sample)
                inL[(size_t) i] = inR[(size_t) i] = 0.25f * (float) std::sin (0.05 * (double) sample);

            plugin.process (inputs, outputs, frames, blocks.load() == 0 ? &gear : nullptr, 120.0);

            for (int i = 0; i < frames; ++i)
                if (! std::isfinite (outL[(size_t) i]) || ! std::isfinite (outR[(size_t) i]))
                    nonFinite.fetch_add (1);
            blocks.fetch_add (1);
        }
    });

    std::thread control ([&]
    {
        const double rates[] { 44100.0, 48000.0, 96000.0, 22050.0 };
        const int sizes[] { 4096, 128, 2048, 512, 1024 };

        for (int round = 0; ! stop.load(); ++round)
        {
            plugin.setActive (false);
            plugin.arrangeStereoBuses();
            plugin.setupProcessing (rates[round % 4], sizes[round % 5]);
            plugin.setActive (true);
            plugin.arrangeStereoBuses(); // the arrangement is refused, the buses are enabled
            reactivations.fetch_add (1);
        }
    });

    std::this_thread::sleep_for (std::chrono::seconds (3));
    stop = true;
    audio.join();
    control.join();

    std::cout << blocks.load() << " blocks beside " << reactivations.load() << " reactivations\n";
    EXPECT_GT (blocks.load(), 1000);
    EXPECT_GT (reactivations.load(), 100);
    EXPECT_EQ (nonFinite.load(), 0);

    // Afterwards the plug-in plays as before: gear 4's dotted eighth at 120 BPM is 375 ms, and an
    // impulse (100 ms in, once the voice has faded its input in) comes back then.
    ASSERT_EQ (plugin.setActive (false), Steinberg::kResultOk);
    ASSERT_EQ (plugin.setupProcessing (48000.0, longest), Steinberg::kResultOk);
    ASSERT_EQ (plugin.setActive (true), Steinberg::kResultOk);

    const long impulseAt = 4800, echoAt = impulseAt + (long) (0.375 * 48000.0);
    long loudestAt = -1;
    float loudest = 0.0f;
    for (long start = 0; start < echoAt + 4800; start += longest)
    {
        for (int i = 0; i < longest; ++i)
            inL[(size_t) i] = inR[(size_t) i] = start + i == impulseAt ? 1.0f : 0.0f;
        plugin.process (inputs, outputs, longest, start == 0 ? &gear : nullptr, 120.0);

        for (int i = 0; i < longest; ++i)
            if (start + i > impulseAt + 2400 && std::abs (outL[(size_t) i]) + std::abs (outR[(size_t) i]) > loudest)
            {
                loudest = std::abs (outL[(size_t) i]) + std::abs (outR[(size_t) i]);
                loudestAt = start + i;
            }
    }
    EXPECT_GT (loudest, 0.05f);
    EXPECT_NEAR ((double) loudestAt, (double) echoAt, 0.02 * 48000.0);

    plugin.setProcessing (false);
    plugin.setActive (false);
}

// A host that breaks its word: blocks longer than the longest it set up, and negative lengths.
// The wrapper copies each block into buffers allocated for what was set up, so a longer block
// overran them (heap corruption, then an abort). It runs in pieces instead: an impulse through
// gear 4 in blocks of 8192 after a set-up for 64 sounds as it does after a set-up for 8192, its
// dotted eighth (375 ms at 120 BPM) included.
TEST (HostedVst3, BlocksLongerThanSetUpRunInPieces)
{
    constexpr int block = 8192, blocks = 3, impulseAt = 4800, echoAt = impulseAt + 18000;

    const auto render = [&] (int setUp)
    {
        std::vector<float> outL ((size_t) (block * blocks)), outR (outL.size());
        Vst3Processor plugin (vst3Bundle());
        if (! plugin.valid() || plugin.parameterIds().count ("Gear") == 0)
            return std::make_pair (outL, outR);

        ParameterChanges gear;
        gear.add (plugin.parameterIds().at ("Gear"), 4.0 / 6.0);
        plugin.setupProcessing (48000.0, setUp);
        plugin.setActive (true);
        plugin.setProcessing (true);

        std::vector<float> inL (block), inR (block);
        const float* inputs[] { inL.data(), inR.data() };
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
                inL[(size_t) i] = inR[(size_t) i] = b * block + i == impulseAt ? 1.0f : 0.0f;
            float* outputs[] { outL.data() + b * block, outR.data() + b * block };
            plugin.process (inputs, outputs, block, b == 0 ? &gear : nullptr, 120.0);

            float* nowhere[] { nullptr, nullptr };
            plugin.process (inputs, nowhere, -setUp, nullptr, 120.0);
        }

        plugin.setProcessing (false);
        plugin.setActive (false);
        return std::make_pair (outL, outR);
    };

    const auto reference = render (block);
    const auto pieces = render (64);

    float worst = 0.0f, loudest = 0.0f;
    int loudestAt = -1;
    for (size_t i = 0; i < reference.first.size(); ++i)
    {
        worst = std::max ({ worst, std::abs (pieces.first[i] - reference.first[i]), std::abs (pieces.second[i] - reference.second[i]) });
        const auto level = std::abs (pieces.first[i]) + std::abs (pieces.second[i]);
        if ((int) i > impulseAt + 2400 && level > loudest)
        {
            loudest = level;
            loudestAt = (int) i;
        }
    }
    EXPECT_LT (worst, 1e-5f);
    EXPECT_GT (loudest, 0.05f);
    EXPECT_NEAR (loudestAt, echoAt, 0.02 * 48000.0);
}

// Linux only: the child process's address space is limited, so that a build without the mend
// fails instead of taking the machine's memory.
#if ! JUCE_WINDOWS
namespace
{
/** In a child process: 0 when the plug-in, set up for blocks of the largest int and then of a
    negative length, plays a block of 8192 (the voice passes in Insert) without running out of
    memory. */
int runUnderHugeAndNegativeSetUps()
{
   #if ! defined (__SANITIZE_ADDRESS__) // the sanitizer reserves more address space
    const rlimit limit { 3ull << 30, 3ull << 30 };
    ::setrlimit (RLIMIT_AS, &limit);
   #endif
    Vst3Processor plugin (vst3Bundle());
    if (! plugin.valid() || plugin.parameterIds().count ("Gear") == 0)
        return 2;

    ParameterChanges gear;
    gear.add (plugin.parameterIds().at ("Gear"), 4.0 / 6.0);
    std::vector<float> inL (8192, 0.0f), inR (8192, 0.0f), outL (8192), outR (8192);
    inL[4800] = inR[4800] = 1.0f;
    const float* inputs[] { inL.data(), inR.data() };
    float* outputs[] { outL.data(), outR.data() };

    for (const auto setUp : { std::numeric_limits<int32_t>::max(), -512 })
    {
        plugin.setupProcessing (48000.0, setUp);
        plugin.setActive (true);
        plugin.process (inputs, outputs, 8192, &gear, 120.0);
        plugin.setActive (false);
        if (outL[4800] != 1.0f || outR[4800] != 1.0f)
            return 3;
    }
    return 0;
}
} // namespace

// A set-up for blocks of the largest int prepared buffers of that length (24 GB for the wrapper's
// two stereo scratch buffers), and a negative one a negative length: both ended the host. Blocks
// longer than 65536 run in pieces, so nothing longer is prepared.
TEST (HostedVst3, SetUpsForHugeOrNegativeBlocksPrepareWhatThePiecesNeed)
{
   #ifdef CORVANE_TARGET_EMULATOR
    // Under the emulator of a cross build the test program cannot start itself again: it forks.
    GTEST_FLAG_SET (death_test_style, "fast");
   #else
    GTEST_FLAG_SET (death_test_style, "threadsafe");
   #endif
    EXPECT_EXIT (std::_Exit (runUnderHugeAndNegativeSetUps()), ::testing::ExitedWithCode (0), "");
}
#endif
