#pragma once

// Runs a prepared echo engine over a mono input for the reverse-gear and ducking tests.

#include "EchoEngine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace corvanetest
{

struct Stereo
{
    std::vector<float> left, right;
};

inline std::unique_ptr<corvane::EchoEngine> makeEngine (double sr, int gear, double bpm, bool send, float blend = 50.0f, int chunk = 512)
{
    auto engine = std::make_unique<corvane::EchoEngine>();
    engine->setGear (gear);
    engine->setTempo (bpm);
    engine->setSendMode (send);
    engine->setBlend (blend);
    engine->prepare (sr, chunk);
    return engine;
}

/** Mono input through the engine in blocks; afterBlock (end) runs after each block. */
inline Stereo render (corvane::EchoEngine& engine, const std::vector<float>& input, int block = 512,
                      const std::function<void (int)>& afterBlock = {})
{
    Stereo out { input, std::vector<float> (input.size(), 0.0f) };
    for (int start = 0; start < (int) input.size(); start += block)
    {
        const int k = std::min (block, (int) input.size() - start);
        engine.process (out.left.data() + start, out.right.data() + start, 1, k);
        if (afterBlock)
            afterBlock (start + k);
    }
    return out;
}

/** A sine with raised-cosine edges of edgeSeconds added into x from sample `from`. */
inline void addBurst (std::vector<float>& x, int from, int length, double hz, double amplitude, double sr, double edgeSeconds = 0.005)
{
    const int edge = std::max (1, (int) (edgeSeconds * sr));
    for (int i = 0; i < length && from + i < (int) x.size(); ++i)
    {
        double g = 1.0;
        if (i < edge)
            g = 0.5 - 0.5 * std::cos (M_PI * i / edge);
        else if (length - 1 - i < edge)
            g = 0.5 - 0.5 * std::cos (M_PI * (length - 1 - i) / edge);
        x[(size_t) (from + i)] += (float) (g * amplitude * std::sin (2.0 * M_PI * hz * i / sr));
    }
}

} // namespace corvanetest
