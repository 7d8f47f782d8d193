// Echo engine at 48 kHz, stereo, blocks of 512: each gear alone (on a voice-like line and on
// noise, and on noise in blocks of 32) and five voices ringing.
// "xRealTime" is seconds of audio processed per second of CPU time on one core. Gear argument
// 0..4 are gears "1".."5", 5 is "R".
#include "EnginePlayer.h"
#include "Dispatch.h"
#include "FlushDenormals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using benchsupport::sampleRate;
using benchsupport::block;

/** Ten seconds of a voice-like test signal: noise phrases with a pitch and gaps between them. */
const std::vector<float>& testSignal()
{
    static const std::vector<float> signal = [] {
        std::vector<float> s ((size_t) (10 * sampleRate));
        unsigned seed = 7;
        for (size_t i = 0; i < s.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const double t = (double) i / sampleRate;
            const bool phrase = std::fmod (t, 1.3) < 0.9;
            const double voice = 0.3 * std::sin (2.0 * 3.14159265358979 * 220.0 * t) + 0.1 * ((seed >> 8) / 8388608.0 - 1.0);
            s[i] = phrase ? (float) voice : 0.0f;
        }
        return s;
    }();
    return signal;
}

/** Ten seconds of white noise: the follower's presence jumps about from sample to sample. */
const std::vector<float>& noiseSignal()
{
    static const std::vector<float> signal = [] {
        std::vector<float> s ((size_t) (10 * sampleRate));
        unsigned seed = 3;
        for (auto& x : s)
        {
            seed = seed * 1664525u + 1013904223u;
            x = (float) (0.3 * ((seed >> 8) / 8388608.0 - 1.0));
        }
        return s;
    }();
    return signal;
}

using benchsupport::EnginePlayer;
using benchsupport::setRealTime;

void gearOnNoise (benchmark::State& state)
{
    EnginePlayer player ((int) state.range (0), noiseSignal());
    player.warmUp (4.0);

    for (auto _ : state)
        player.processBlock();

    setRealTime (state, block);
}

void gearOnNoiseInSmallBlocks (benchmark::State& state)
{
    constexpr int smallBlock = 32;
    EnginePlayer player ((int) state.range (0), noiseSignal(), smallBlock);
    player.warmUp (4.0);

    for (auto _ : state)
        player.processBlock();

    setRealTime (state, smallBlock);
}

void gearAlone (benchmark::State& state)
{
    EnginePlayer player ((int) state.range (0), testSignal());
    player.warmUp (4.0);

    for (auto _ : state)
        player.processBlock();

    setRealTime (state, block);
    state.counters["voices"] = player.engine->activeVoiceCount();
}

void fiveVoicesRinging (benchmark::State& state)
{
    // A change every block through gears 1 to 5: five voices always sound (one of them fading).
    EnginePlayer player (4, testSignal());
    player.warmUp (4.0);

    int gear = 0;
    double voiceSum = 0.0;
    for (auto _ : state)
    {
        player.engine->setGear (gear);
        gear = (gear + 1) % 5;
        player.processBlock();
        voiceSum += player.engine->activeVoiceCount();
    }

    setRealTime (state, block);
    state.counters["voices"] = voiceSum / (double) state.iterations();
}
} // namespace

// On a shared machine run with --benchmark_repetitions=N: "best" is the fastest repetition
// (lowest time, highest xRealTime), the figure least disturbed by other load.
static double lowest (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }
static double highest (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); }

BENCHMARK (gearAlone)->ArgName ("gear")->DenseRange (0, 5)->MinTime (1.0)
    ->ComputeStatistics ("fastest", lowest)->ComputeStatistics ("best_xRealTime", highest);
BENCHMARK (gearOnNoise)->ArgName ("gear")->DenseRange (0, 5)->MinTime (1.0)
    ->ComputeStatistics ("fastest", lowest)->ComputeStatistics ("best_xRealTime", highest);
BENCHMARK (gearOnNoiseInSmallBlocks)->ArgName ("gear")->DenseRange (0, 5)->MinTime (1.0)
    ->ComputeStatistics ("fastest", lowest)->ComputeStatistics ("best_xRealTime", highest);
BENCHMARK (fiveVoicesRinging)->MinTime (1.0)
    ->ComputeStatistics ("fastest", lowest)->ComputeStatistics ("best_xRealTime", highest);

int main (int argc, char** argv)
{
    corvane::flushDenormalsOnThisThread();

    {
        corvane::EchoEngine engine;
        engine.prepare (sampleRate, block);
        std::printf ("Memory per engine instance at 48 kHz, block 512: %.2f MB (%zu bytes)\n",
                     (double) engine.memoryBytes() / (1024.0 * 1024.0), engine.memoryBytes());
    }

    // --narrow: the 128-bit forms of the inner loops even where the processor has AVX2, to compare.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--narrow") == 0)
        {
            corvane::wide::allow (false);
            std::copy (argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    std::printf ("Inner loops: %s, %d-bit\n", corvane::kernels().name, corvane::kernels().registerBits);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
