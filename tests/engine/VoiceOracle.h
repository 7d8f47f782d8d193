#pragma once

// A voice one sample at a time, written straight from the voice's description: the form the
// engine's chunk runs are proven against. It works on the voice's own state (its lines, filters,
// allpasses, shifters and counters), so a voice can be run by it and by the engine side by side.
#include "EchoVoice.h"
#include "FastMath.h"
#include "VoiceKernels.h"

#include <algorithm>
#include <cmath>

namespace corvane::test
{

inline int wrapped (int64_t i, int size)
{
    const auto r = (int) (i % size);
    return r < 0 ? r + size : r;
}

/** The voice's friend in the tests: it reads and steps the voice's private state directly. */
struct VoiceOracle
{
    /** One sample at absolute index n with follower envelope e: adds the voice's output to the sums. */
    static void sample (EchoVoice& v, const VoiceContext& ctx, int64_t n, float e, float& sumLeft, float& sumRight);
};

inline void voiceSample (EchoVoice& v, const VoiceContext& ctx, int64_t n, float e, float& sumLeft, float& sumRight)
{
    VoiceOracle::sample (v, ctx, n, e, sumLeft, sumRight);
}

inline void VoiceOracle::sample (EchoVoice& v, const VoiceContext& ctx, int64_t n, float e, float& sumLeft, float& sumRight)
{
    if (! v.active)
        return;

    const int d = v.delaySamples, t = v.haasSamples, fade = ctx.fadeLength;
    const int64_t start = v.startSample, release = v.releaseSample;
    float* const line0 = v.lines[0].data();
    float* const line1 = v.lines[1].data();

    // Input, gated: fades in over `fade` samples from the start, out over as many from the
    // release. A pitched voice takes the input as it comes, the others one period late.
    const int64_t p = v.pitched ? n : n - d;
    float x = 0.0f;
    if (p >= start + fade && p < release)
    {
        x = ctx.inputRing[wrapped (p, ctx.ringSize)];
    }
    else if (p >= start)
    {
        float g = std::min (1.0f, (float) (p - start) / (float) fade);
        if (p >= release)
            g *= std::max (0.0f, 1.0f - (float) (p - release) / (float) fade);
        if (g > 0.0f)
            x = g * ctx.inputRing[wrapped (p, ctx.ringSize)];
    }
    if (v.diffuseInput)
        x = v.inputDiffuser.process (x);

    // Read-back one period ago, or through the pitch shifters.
    float rl = 0.0f, rr = 0.0f;
    if (v.pitched)
    {
        rl = v.shifters[0].read (LineView { line0, ctx.lineSize, start }, n);
        rr = v.shifters[1].read (LineView { line1, ctx.lineSize, start }, n);
    }
    else if (n - d >= start)
    {
        rl = line0[wrapped (n - d, ctx.lineSize)];
        rr = line1[wrapped (n - d, ctx.lineSize)];
    }

    const float f = v.feedback;
    float wL, wR, outL, outR;
    if (v.pitched || v.pingPong)
    {
        // Each pass crosses to the other side.
        wL = v.lowPass[0].process (v.highPass[0].process (x * v.leftInputGain + f * rr));
        wR = v.lowPass[1].process (v.highPass[1].process (x * v.rightInputGain + f * rl));
        outL = v.pitched ? rl : wL;
        outR = v.pitched ? rr : wR;
    }
    else if (! v.blur)
    {
        float s = x + f * rl;
        if (v.saturate)
            s = softClip (s);
        wL = wR = outL = outR = v.lowPass[0].process (v.highPass[0].process (s));
    }
    else
    {
        // Mid loop through two allpasses; the side recirculates in the second line and grows.
        float s = x + f * rl;
        if (v.saturate)
            s = softClip (s);
        const float mid = v.lowPass[0].process (v.highPass[0].process (v.blurB.process (v.blurA.process (s))));
        const float side = v.lowPass[1].process (v.highPass[1].process (f * rr)) + 0.25f * v.sideDecorrelator.process (mid);
        wL = mid;
        wR = side;
        outL = mid + side;
        outR = mid - side;
    }
    line0[wrapped (n, ctx.lineSize)] = wL;
    line1[wrapped (n, ctx.lineSize)] = wR;

    // The right output T samples behind the left.
    const float outRBeforeHaas = outR;
    if (t > 0)
        outR = n - t < start ? 0.0f : line0[wrapped (n - t, ctx.lineSize)];

    float gain = v.level * (v.duckCoefficient != 0.0f ? fastExp (v.duckCoefficient * e) : 1.0f);
    bool alive = true;
    if (v.hardFadeCount >= 0)
    {
        gain *= (float) v.hardFadeCount / (float) fade;
        if (--v.hardFadeCount < 0)
            alive = false;
    }
    sumLeft += gain * outL;
    sumRight += gain * outR;

    // A released voice frees itself after a long enough run of silence.
    const int64_t retireAfter = (int64_t) t + 64 + d + (v.pitched ? ctx.searchLength + ctx.grainLength : 0);
    if (p > release + fade && ! stillSounding (outL, outR, outRBeforeHaas, v.silentRun, retireAfter))
        alive = false;
    v.active = alive;
}

} // namespace corvane::test
