// Reverse gear and ducking, run by hand with the engine benchmark: gear "R" and every gear under a
// continuous voice (the follower ducking throughout), and the costly steps on their own: the reseed
// search (fast and plain forms), a shifter's read and the follower's update.
// "xRealTime" is seconds of audio processed per second of CPU time on one core.
#include "EnginePlayer.h"
#include "PitchShifter.h"
#include "SearchOracle.h"
#include "VoiceFollower.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using benchsupport::sampleRate;
using benchsupport::block;

/** Ten seconds of a sung-like line: a 12-harmonic tone at 196 Hz with 5 Hz vibrato and breath noise. */
const std::vector<float>& sungLine()
{
    static const std::vector<float> signal = [] {
        std::vector<float> s ((size_t) (10 * sampleRate));
        unsigned seed = 11;
        double phase = 0.0;
        for (size_t i = 0; i < s.size(); ++i)
        {
            const double t = (double) i / sampleRate;
            phase += 2.0 * M_PI * 196.0 * (1.0 + 0.015 * std::sin (2.0 * M_PI * 5.0 * t)) / sampleRate;
            double v = 0.0;
            for (int h = 1; h <= 12; ++h)
                v += std::sin (h * phase) / (h * (1.0 + 0.3 * h));
            seed = seed * 1664525u + 1013904223u;
            s[i] = (float) (0.3 * v + 0.01 * ((seed >> 8) / 8388608.0 - 1.0));
        }
        return s;
    }();
    return signal;
}

using benchsupport::EnginePlayer;
using benchsupport::setRealTime;

void gearUnderVoice (benchmark::State& state)
{
    EnginePlayer player ((int) state.range (0), sungLine());
    player.warmUp (4.0);
    for (auto _ : state)
        player.processBlock();
    setRealTime (state, block);
    state.counters["envelope"] = player.engine->voiceFollower().envelope;
}

// A shifter set up as gear "R" at 120 BPM over a line holding the sung line.
struct ShifterRig
{
    std::vector<float> line;
    corvane::LineView view;
    corvane::PitchShifter shifter;

    ShifterRig()
    {
        const int lineSize = (int) std::ceil (3.0 * sampleRate) + (int) std::ceil (0.02 * sampleRate) + 2;
        const auto& s = sungLine();
        line.resize ((size_t) lineSize);
        for (int i = 0; i < lineSize; ++i)
            line[(size_t) i] = s[(size_t) i % s.size()];
        view = { line.data(), lineSize, 0 };
        shifter.setup (0.75, 24000, 3840, 576, 278, 2);
    }
};

template <bool fast>
void reseedSearch (benchmark::State& state)
{
    ShifterRig rig;
    int64_t n = 100000;
    for (auto _ : state)
    {
        rig.shifter.headPhase[1] = (int) (n % 3840);
        if (fast)
            rig.shifter.reseedHead (0, rig.view, n);
        else
            corvane::test::plainReseed (rig.shifter, 0, rig.view, n);
        benchmark::DoNotOptimize (rig.shifter.headOffset[0]);
        n += 97;
        if (n > 140000)
            n = 100000;
    }
}

void shifterRead (benchmark::State& state)
{
    ShifterRig rig;
    int64_t n = 30000;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < block; ++i)
            sum += rig.shifter.read (rig.view, n++);
        benchmark::DoNotOptimize (sum);
        if (n > 140000)
        {
            n = 30000;
            rig.shifter.setup (0.75, 24000, 3840, 576, 278, 2);
        }
    }
    setRealTime (state, block);
}

void shifterReadRuns (benchmark::State& state)
{
    // A voice's two shifters over their two lines, a block at a time.
    ShifterRig left, right;
    std::vector<float> outL (block), outR (block);
    int64_t n = 30000;
    for (auto _ : state)
    {
        corvane::PitchShifter::readRuns (left.shifter, left.view, outL.data(), right.shifter, right.view, outR.data(), n, block);
        n += block;
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        if (n > 140000)
        {
            n = 30000;
            left.shifter.setup (0.75, 24000, 3840, 576, 278, 2);
            right.shifter.setup (0.75, 24000, 3840, 576, 278, 2);
        }
    }
    setRealTime (state, block);
}

void followerUpdate (benchmark::State& state)
{
    corvane::VoiceFollower follower;
    follower.prepare (sampleRate);
    follower.setTempo (120.0);
    const auto& s = sungLine();
    size_t position = 0;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < block; ++i)
            sum += follower.update (s[position + (size_t) i]);
        benchmark::DoNotOptimize (sum);
        position = position + 2 * block > s.size() ? 0 : position + block;
    }
    setRealTime (state, block);
}

void followerProcess (benchmark::State& state)
{
    corvane::VoiceFollower follower;
    follower.prepare (sampleRate);
    follower.setTempo (120.0);
    const auto& s = sungLine();
    std::vector<float> envelopes (block);
    size_t position = 0;
    for (auto _ : state)
    {
        follower.process (s.data() + position, envelopes.data(), block);
        benchmark::DoNotOptimize (envelopes.data());
        position = position + 2 * block > s.size() ? 0 : position + block;
    }
    setRealTime (state, block);
}
} // namespace

BENCHMARK (gearUnderVoice)->ArgName ("gear")->DenseRange (0, 5)->MinTime (1.0);
BENCHMARK (reseedSearch<true>)->Name ("reseedHead/fast");
BENCHMARK (reseedSearch<false>)->Name ("reseedHead/plain");
BENCHMARK (shifterRead)->Name ("shifterRead/block512");
BENCHMARK (shifterReadRuns)->Name ("shifterReadRuns/twoShifters/block512");
BENCHMARK (followerUpdate)->Name ("followerUpdate/block512");
BENCHMARK (followerProcess)->Name ("followerProcess/block512");
