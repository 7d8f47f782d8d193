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

/** Loops `signal` into one engine set to `gear`, a block at a time (512 unless given), on both input channels. */
struct EnginePlayer
{
    EnginePlayer (int gear, const std::vector<float>& signalToPlay, int blockSize = block)
        : signal (signalToPlay), size (blockSize), left ((size_t) blockSize), right ((size_t) blockSize)
    {
        engine->setGear (gear);
        engine->prepare (sampleRate, size);
    }

    /** Plays `seconds` of the signal so that the repeats build up before measuring. */
    void warmUp (double seconds)
    {
        for (int i = 0; i < (int) (seconds * sampleRate) / size; ++i)
            processBlock();
    }

    void processBlock()
    {
        if (position + (size_t) size > signal.size())
            position = 0;
        std::memcpy (left.data(), signal.data() + position, sizeof (float) * (size_t) size);
        std::memcpy (right.data(), signal.data() + position, sizeof (float) * (size_t) size);
        position += (size_t) size;
        engine->process (left.data(), right.data(), 2, size);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    const std::vector<float>& signal;
    const int size;
    std::unique_ptr<corvane::EchoEngine> engine = std::make_unique<corvane::EchoEngine>();
    std::vector<float> left, right;
    size_t position = 0;
};

/** "xRealTime": seconds of audio processed per second of CPU time. */
inline void setRealTime (benchmark::State& state, double samplesPerIteration)
{
    state.counters["xRealTime"] = benchmark::Counter ((double) state.iterations() * samplesPerIteration / sampleRate,
                                                      benchmark::Counter::kIsRate);
}
} // namespace benchsupport
