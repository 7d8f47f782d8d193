#include "EchoVoice.h"

#include "FastMath.h"
#include "GearVoicing.h"

#include <algorithm>
#include <cmath>

namespace corvane
{

#if defined (__GNUC__)
 #define CORVANE_ALWAYS_INLINE inline __attribute__ ((always_inline))
#elif defined (_MSC_VER)
 #define CORVANE_ALWAYS_INLINE __forceinline
#else
 #define CORVANE_ALWAYS_INLINE inline
#endif

namespace
{
    int wrapIndex (int64_t i, int size) noexcept
    {
        const auto r = (int) (i % size);
        return r < 0 ? r + size : r;
    }

    float softClip (float v) noexcept
    {
        return 0.7f * fastTanh (v / 0.7f);
    }
}

void EchoVoice::prepare (const VoiceContext& ctx)
{
    context = &ctx;
    for (auto& line : lines)
        line.assign ((std::size_t) ctx.lineSize, 0.0f);

    inputDiffuser.prepare (0.005, 0.5f, ctx.sampleRate);
    sideDecorrelator.prepare (0.0127, 0.2f, ctx.sampleRate);
    blurA.prepare (0.0071, 0.5f, ctx.sampleRate);
    blurB.prepare (0.0113, 0.5f, ctx.sampleRate);
    active = false;
}

void EchoVoice::start (int gear, double bpm, int64_t now) noexcept
{
    const auto& ctx = *context;
    const double sr = ctx.sampleRate;
    const auto& row = gearVoicings[(std::size_t) clampGearIndex (gear)];

    active = true;
    gearIndex = clampGearIndex (gear);
    delaySamples = delaySamplesFor (gearIndex, bpm, sr);
    haasSamples = haasSamplesFor (row, delaySamples, sr);
    feedback = row.feedback;
    level = linearLevel (row.levelDb);
    duckCoefficient = duckCoefficientFor (row.duckDb);
    pingPong = row.width > 0.0f;
    leftInputGain = leftInputGainFor (row.width);
    rightInputGain = rightInputGainFor (row.width);
    diffuseInput = row.diffuseInput != 0;
    blur = row.blur != 0;
    saturate = row.saturate != 0;
    pitched = row.semitones != 0.0f;

    if (pitched)
        for (auto& shifter : shifters)
            shifter.setup (row.semitones, delaySamples, ctx.grainLength, ctx.searchLength, ctx.matchLength, ctx.matchStride);

    startSample = now;
    silentRun = 0;
    releaseSample = never;
    hardFadeCount = -1;

    for (int ch = 0; ch < 2; ++ch)
    {
        highPass[ch].setHighPass (clampCutoff (row.highPassHz, sr), sr);
        lowPass[ch].setLowPass (clampCutoff (row.lowPassHz, sr), sr);
    }

    inputDiffuser.clear();
    sideDecorrelator.clear();
    blurA.clear();
    blurB.clear();
}

EchoVoice::Path EchoVoice::path() const noexcept
{
    if (pitched)
        return crossCoupledPitched;
    if (pingPong)
        return crossCoupled;
    return blur ? blurredMidSide : monoLoop;
}

EchoVoice::Cursor EchoVoice::cursorAt (int64_t n) const noexcept
{
    const auto& ctx = *context;
    Cursor c;
    c.p = pitched ? n : n - delaySamples;
    c.ring = wrapIndex (c.p, ctx.ringSize);
    c.write = wrapIndex (n, ctx.lineSize);
    c.read = wrapIndex (n - delaySamples, ctx.lineSize);
    c.haas = wrapIndex (n - haasSamples, ctx.lineSize);
    return c;
}

CORVANE_ALWAYS_INLINE void EchoVoice::advance (Cursor& c) const noexcept
{
    const int ringSize = context->ringSize;
    const int lineSize = context->lineSize;
    ++c.p;
    if (++c.ring == ringSize) c.ring = 0;
    if (++c.write == lineSize) c.write = 0;
    if (++c.read == lineSize) c.read = 0;
    if (++c.haas == lineSize) c.haas = 0;
}

template <int P>
CORVANE_ALWAYS_INLINE void EchoVoice::step (Cursor& c, int64_t n, float duckGain, float& sumLeft, float& sumRight) noexcept
{
    const auto& ctx = *context;
    const int fade = ctx.fadeLength;
    float* const line0 = lines[0].data();
    float* const line1 = lines[1].data();

    // Input, gated: fades in over `fade` samples from the start, out over as many from the release.
    const int64_t p = c.p;
    float x = 0.0f;
    if (p >= startSample + fade && p < releaseSample)
    {
        x = ctx.inputRing[c.ring];
    }
    else if (p >= startSample)
    {
        float g = std::min (1.0f, (float) (p - startSample) / (float) fade);
        if (p >= releaseSample)
            g *= std::max (0.0f, 1.0f - (float) (p - releaseSample) / (float) fade);
        if (g > 0.0f)
            x = g * ctx.inputRing[c.ring];
    }

    if (diffuseInput)
        x = inputDiffuser.process (x);

    // Read-back one period ago (or through the pitch shifters).
    float rl = 0.0f, rr = 0.0f;
    if constexpr (P == crossCoupledPitched)
    {
        rl = shifters[0].read (LineView { line0, ctx.lineSize, startSample }, n);
        rr = shifters[1].read (LineView { line1, ctx.lineSize, startSample }, n);
    }
    else if (n - delaySamples >= startSample)
    {
        rl = line0[c.read];
        if constexpr (P != monoLoop)
            rr = line1[c.read];
    }

    const float f = feedback;
    float wL, wR, outL, outR;

    if constexpr (P == crossCoupled || P == crossCoupledPitched)
    {
        // Each pass crosses to the other side.
        const float vL = x * leftInputGain + f * rr;
        const float vR = x * rightInputGain + f * rl;
        wL = lowPass[0].process (highPass[0].process (vL));
        wR = lowPass[1].process (highPass[1].process (vR));
        outL = P == crossCoupledPitched ? rl : wL;
        outR = P == crossCoupledPitched ? rr : wR;
    }
    else if constexpr (P == monoLoop)
    {
        float v = x + f * rl;
        if (saturate)
            v = softClip (v);
        const float y = lowPass[0].process (highPass[0].process (v));
        wL = wR = outL = outR = y;
    }
    else
    {
        // Mid loop through two allpasses; the side recirculates in the second line and grows.
        float v = x + f * rl;
        if (saturate)
            v = softClip (v);
        v = blurB.process (blurA.process (v));
        const float mid = lowPass[0].process (highPass[0].process (v));
        const float s = lowPass[1].process (highPass[1].process (f * rr));
        const float side = s + 0.25f * sideDecorrelator.process (mid);
        wL = mid;
        wR = side;
        outL = mid + side;
        outR = mid - side;
    }

    line0[c.write] = wL;
    line1[c.write] = wR;

    const float outRBeforeHaas = outR;
    if (haasSamples > 0)
        outR = n - haasSamples < startSample ? 0.0f : line0[c.haas];

    float gain = level * duckGain;

    if (hardFadeCount >= 0)
    {
        gain *= (float) hardFadeCount / (float) fade;
        if (--hardFadeCount < 0)
            active = false;
    }

    sumLeft += gain * outL;
    sumRight += gain * outR;

    // A released voice frees itself after a long enough run of silence.
    if (p > releaseSample + fade)
    {
        const float peak = std::max ({ std::abs (outL), std::abs (outR), std::abs (outRBeforeHaas) });
        if (peak < 0.00001f)
        {
            int64_t limit = (int64_t) haasSamples + 64 + delaySamples;
            if (pitched)
                limit += ctx.searchLength + ctx.grainLength;
            if (++silentRun > limit)
                active = false;
        }
        else
        {
            silentRun = 0;
        }
    }

    advance (c);
}

template <int P>
void EchoVoice::run (int64_t n0, int k, const float* envelope, float* sumLeft, float* sumRight) noexcept
{
    auto c = cursorAt (n0);
    float* const duck = context->duckScratch;
    const int scratchLength = context->scratchLength;

    for (int done = 0; done < k && active;)
    {
        const int m = std::min (k - done, scratchLength);

        // Ducking: exp (k e), 1 exactly when the gear is not ducked.
        const float coefficient = duckCoefficient;
        if (coefficient != 0.0f)
            for (int j = 0; j < m; ++j)
                duck[j] = fastExp (coefficient * envelope[done + j]);
        else
            std::fill (duck, duck + m, 1.0f);

        for (int j = 0; j < m && active; ++j)
            step<P> (c, n0 + done + j, duck[j], sumLeft[done + j], sumRight[done + j]);
        done += m;
    }
}

void EchoVoice::processRun (int64_t n0, int k, const float* envelope, float* sumLeft, float* sumRight) noexcept
{
    switch (path())
    {
        case monoLoop:            run<monoLoop> (n0, k, envelope, sumLeft, sumRight); break;
        case crossCoupled:        run<crossCoupled> (n0, k, envelope, sumLeft, sumRight); break;
        case crossCoupledPitched: run<crossCoupledPitched> (n0, k, envelope, sumLeft, sumRight); break;
        case blurredMidSide:      run<blurredMidSide> (n0, k, envelope, sumLeft, sumRight); break;
    }
}

void EchoVoice::processSample (int64_t n, float envelope, float& sumLeft, float& sumRight) noexcept
{
    if (active)
        processRun (n, 1, &envelope, &sumLeft, &sumRight);
}

std::size_t EchoVoice::memoryBytes() const noexcept
{
    return sizeof (*this) + (lines[0].capacity() + lines[1].capacity()) * sizeof (float)
         + inputDiffuser.memoryBytes() + sideDecorrelator.memoryBytes() + blurA.memoryBytes() + blurB.memoryBytes();
}

} // namespace corvane
