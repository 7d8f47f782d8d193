#pragma once

#include "EchoEngine.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace corvane::test
{

constexpr double pi = 3.14159265358979323846;

/** A stereo signal; for mono input only `left` is read. */
struct Signal
{
    std::vector<float> left, right;

    explicit Signal (size_t length = 0) : left (length, 0.0f), right (length, 0.0f) {}
    int size() const { return (int) left.size(); }

    void impulse (int at, float amplitude = 1.0f)
    {
        left[(size_t) at] += amplitude;
        right[(size_t) at] += amplitude;
    }

    void tone (int from, int length, double hz, float amplitude, double sampleRate)
    {
        for (int i = 0; i < length && from + i < size(); ++i)
        {
            const auto v = (float) (amplitude * std::sin (2.0 * pi * hz * i / sampleRate));
            left[(size_t) (from + i)] += v;
            right[(size_t) (from + i)] += v;
        }
    }

    /** Deterministic white noise in -amplitude..amplitude (independent per side). */
    void noise (int from, int length, float amplitude, unsigned seed = 1)
    {
        unsigned s = seed;
        auto next = [&s] { s = s * 1664525u + 1013904223u; return (float) (s >> 8) / 8388608.0f - 1.0f; };
        for (int i = 0; i < length && from + i < size(); ++i)
        {
            left[(size_t) (from + i)] += amplitude * next();
            right[(size_t) (from + i)] += amplitude * next();
        }
    }
};

struct Settings
{
    double sampleRate = 48000.0;
    int gear = 0;           // engine gear index: 0..4 = "1".."5", 5 = "R"
    double bpm = 120.0;
    float blend = 50.0f;
    bool send = true;       // echoes only, so the output is the wet signal
    int chunk = 512;
};

/** An engine prepared with some settings, run over whole signals block by block. */
struct Rig
{
    std::unique_ptr<EchoEngine> engine = std::make_unique<EchoEngine>();
    Settings settings;

    explicit Rig (Settings s = {}) : settings (s)
    {
        engine->setGear (s.gear);
        engine->setTempo (s.bpm);
        engine->setBlend (s.blend);
        engine->setSendMode (s.send);
        engine->prepare (s.sampleRate, s.chunk);
    }

    /** Runs the signal in blocks; `beforeBlock (start)` may change the engine between blocks. */
    Signal run (Signal s, int block = 512, int inputChannels = 2,
                const std::function<void (int)>& beforeBlock = {})
    {
        for (int start = 0; start < s.size(); start += block)
        {
            if (beforeBlock)
                beforeBlock (start);
            const int n = std::min (block, s.size() - start);
            engine->process (s.left.data() + start, s.right.data() + start, inputChannels, n);
        }
        return s;
    }
};

/** The engine-side surroundings of a lone voice: an input history and the shared sizes. */
struct VoiceBench
{
    std::vector<float> ring, scratch;
    VoiceContext context;

    explicit VoiceBench (double sr = 48000.0, int chunk = 512)
    {
        ring.assign ((size_t) (maxDelayFor (sr) + 2 + chunk), 0.0f);
        scratch.assign ((size_t) chunk * VoiceContext::scratchLanes, 0.0f);
        context.inputRing = ring.data();
        context.ringSize = (int) ring.size();
        context.lineSize = maxDelayFor (sr) + (int) std::ceil (0.02 * sr) + 2;
        context.fadeLength = (int) std::lround (0.02 * sr);
        context.grainLength = (int) std::lround (0.08 * sr);
        context.searchLength = (int) std::lround (0.012 * sr);
        context.matchLength = (int) std::lround (0.0058 * sr);
        context.matchStride = (int) std::max (1L, std::lround (sr / 22050.0));
        context.sampleRate = sr;
        context.scratch = scratch.data();
        context.scratchLength = chunk;
    }

    /** Writes an input sample at absolute index n. */
    void input (int64_t n, float x) { ring[(size_t) (n % context.ringSize)] = x; }
};

/** Index of the first sample at or after `from` whose magnitude exceeds `threshold`, or -1. */
inline int firstAbove (const std::vector<float>& x, int from, float threshold = 0.0f)
{
    for (int i = std::max (from, 0); i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > threshold)
            return i;
    return -1;
}

inline double energy (const std::vector<float>& x, int from, int to)
{
    double e = 0.0;
    for (int i = std::max (from, 0); i < std::min (to, (int) x.size()); ++i)
        e += (double) x[(size_t) i] * x[(size_t) i];
    return e;
}

inline double rms (const std::vector<float>& x, int from, int to)
{
    return std::sqrt (energy (x, from, to) / std::max (1, to - from));
}

inline double peak (const std::vector<float>& x, int from, int to)
{
    double p = 0.0;
    for (int i = std::max (from, 0); i < std::min (to, (int) x.size()); ++i)
        p = std::max (p, (double) std::abs (x[(size_t) i]));
    return p;
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

inline bool allFinite (const Signal& s)
{
    for (int i = 0; i < s.size(); ++i)
        if (! std::isfinite (s.left[(size_t) i]) || ! std::isfinite (s.right[(size_t) i]))
            return false;
    return true;
}

/** Magnitude of the analogue second-order Butterworth high-pass and low-pass pair at f. */
inline double butterworthBandGain (double f, double highPassHz, double lowPassHz)
{
    return 1.0 / std::sqrt ((1.0 + std::pow (highPassHz / f, 4.0)) * (1.0 + std::pow (f / lowPassHz, 4.0)));
}

} // namespace corvane::test
