// A host that reactivates the VST3 on one thread while its audio thread keeps calling process(),
// as FL Studio's Patcher does: setActive(false), setupProcessing() with a new rate and block
// size, setActive(true), over and over, beside a running process() loop.

#include <gtest/gtest.h>

#include "HostedPlugins.h"
#include "Vst3Processor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <random>
#include <thread>

using namespace hosted;

// Without the wrapper keeping process() and the reactivating calls apart, the buffers are
// reallocated under the running block and the process aborts ("double free or corruption")
// within a second or two. With it, both threads run to the end, every block that comes out is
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
            plugin.setupProcessing (rates[round % 4], sizes[round % 5]);
            plugin.setActive (true);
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
