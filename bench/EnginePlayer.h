#pragma once

// What the engine benchmarks share: the rate and block they run at, a player that loops a test
// signal through one engine block by block, and the times-real-time counter.
#include "EchoEngine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace benchsupport
{
constexpr double sampleRate = 48000.0;
constexpr int block = 512;

/** Loops `signal` into one engine set to `gear`, a block at a time, on both input channels. */
struct EnginePlayer
{
    EnginePlayer (int gear, const std::vector<float>& signalToPlay) : signal (signalToPlay)
    {
        engine->gearIndex = gear;
        engine->prepare (sampleRate, block);
    }

    /** Plays `seconds` of the signal so that the repeats build up before measuring. */
    void warmUp (double seconds)
    {
        for (int i = 0; i < (int) (seconds * sampleRate) / block; ++i)
            processBlock();
    }

    void processBlock()
    {
        if (position + block > signal.size())
            position = 0;
        std::memcpy (left.data(), signal.data() + position, sizeof (float) * block);
        std::memcpy (right.data(), signal.data() + position, sizeof (float) * block);
        position += block;
        engine->process (left.data(), right.data(), 2, block);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    const std::vector<float>& signal;
    std::unique_ptr<corvane::EchoEngine> engine = std::make_unique<corvane::EchoEngine>();
    std::vector<float> left = std::vector<float> (block), right = std::vector<float> (block);
    size_t position = 0;
};

/** "xRealTime": seconds of audio processed per second of CPU time. */
inline void setRealTime (benchmark::State& state, double samplesPerIteration)
{
    state.counters["xRealTime"] = benchmark::Counter ((double) state.iterations() * samplesPerIteration / sampleRate,
                                                      benchmark::Counter::kIsRate);
}
} // namespace benchsupport
