#include "EchoVoice.h"

#include "GearVoicing.h"
#include "Dispatch.h"
#include "FastMath.h"
#include "VoiceKernels.h"

#include <algorithm>
#include <cmath>

namespace corvane
{

void EchoVoice::prepare (const VoiceContext& ctx)
{
    context = &ctx;
    for (auto& line : lines)
        line.assign ((std::size_t) ctx.lineSize, 0.0f);
    for (auto& out : shifted)
        out.assign ((std::size_t) ctx.scratchLength, 0.0f);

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
    {
        for (auto& shifter : shifters)
        {
            shifter.setup (row.semitones, delaySamples, ctx.grainLength, ctx.searchLength, ctx.matchLength, ctx.matchStride);
            shifter.windows = ctx.grainWindows;
        }

        // How much nearer than the delay the shifters may read or search: their heads stay within
        // half the search span and a grain's drift of the centre offset, plus the match window and
        // the interpolation's taps.
        const auto& s = shifters[0];
        shifterReach = (int) std::ceil (s.search * 0.5 + std::abs (s.rate) * s.grain) + s.match + 8;
    }

    startSample = now;
    cursorSample = -1;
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

EchoVoice::Cursor EchoVoice::cursorFor (int64_t n) const noexcept
{
    return n == cursorSample ? cursor : cursorAt (n);
}

void EchoVoice::keepCursor (const Cursor& c, int64_t n) noexcept
{
    cursor = c;
    cursorSample = n;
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

template <int P>
void EchoVoice::run (int64_t n0, int k, const float* envelope, float* sumLeft, float* sumRight) noexcept
{
    const auto& ctx = *context;

    // The voice's state as locals for the length of the run, so that it stays in registers
    // (the line and sum stores could otherwise alias every float member).
    Biquad hp0 = highPass[0], hp1 = highPass[1], lp0 = lowPass[0], lp1 = lowPass[1];
    auto diffuser = inputDiffuser.run();
    auto decorrelator = sideDecorrelator.run();
    auto allpassA = blurA.run();
    auto allpassB = blurB.run();

    const float f = feedback, gainLeft = leftInputGain, gainRight = rightInputGain, lvl = level;
    const float coefficient = duckCoefficient;
    const bool diffuse = diffuseInput, clip = saturate;
    const int d = delaySamples, t = haasSamples, fade = ctx.fadeLength;
    const int64_t start = startSample, release = releaseSample, fadeInEnd = start + fade;
    const int64_t retireAfter = (int64_t) t + 64 + d + (pitched ? ctx.searchLength + ctx.grainLength : 0);
    const float* const ring = ctx.inputRing;
    const int ringSize = ctx.ringSize, lineSize = ctx.lineSize;
    float* const line0 = lines[0].data();
    float* const line1 = lines[1].data();
    float* const duck = ctx.scratch;
    int hardFade = hardFadeCount;
    int64_t silent = silentRun;
    bool alive = active;

    auto c = cursorFor (n0);
    int64_t processed = 0;

    for (int done = 0; done < k && alive;)
    {
        const int m = std::min (k - done, ctx.scratchLength);

        // Ducking gains exp (k e) for the piece; exactly 1 when the gear is not ducked.
        for (int j = 0; j < m; ++j)
            duck[j] = coefficient != 0.0f ? fastExp (coefficient * envelope[done + j]) : 1.0f;

        for (int j = 0; j < m; ++j)
        {
            const int64_t n = n0 + done + j;

            // Input, gated: fades in over `fade` samples from the start, out over as many from the release.
            const int64_t p = c.p;
            float x = 0.0f;
            if (p >= fadeInEnd && p < release)
            {
                x = ring[c.ring];
            }
            else if (p >= start)
            {
                float g = std::min (1.0f, (float) (p - start) / (float) fade);
                if (p >= release)
                    g *= std::max (0.0f, 1.0f - (float) (p - release) / (float) fade);
                if (g > 0.0f)
                    x = g * ring[c.ring];
            }

            if (diffuse)
                x = diffuser.process (x);

            // Read-back one period ago (or through the pitch shifters).
            float rl = 0.0f, rr = 0.0f;
            if constexpr (P == crossCoupledPitched)
            {
                rl = shifters[0].read (LineView { line0, ctx.lineSize, start }, n);
                rr = shifters[1].read (LineView { line1, ctx.lineSize, start }, n);
            }
            else if (n - d >= start)
            {
                rl = line0[c.read];
                if constexpr (P != monoLoop)
                    rr = line1[c.read];
            }

            float wL, wR, outL, outR;
            if constexpr (P == crossCoupled || P == crossCoupledPitched)
            {
                // Each pass crosses to the other side.
                const float vL = x * gainLeft + f * rr;
                const float vR = x * gainRight + f * rl;
                wL = lp0.process (hp0.process (vL));
                wR = lp1.process (hp1.process (vR));
                outL = P == crossCoupledPitched ? rl : wL;
                outR = P == crossCoupledPitched ? rr : wR;
            }
            else if constexpr (P == monoLoop)
            {
                float v = x + f * rl;
                if (clip)
                    v = softClip (v);
                const float y = lp0.process (hp0.process (v));
                wL = wR = outL = outR = y;
            }
            else
            {
                // Mid loop through two allpasses; the side recirculates in the second line and grows.
                float v = x + f * rl;
                if (clip)
                    v = softClip (v);
                v = allpassB.process (allpassA.process (v));
                const float mid = lp0.process (hp0.process (v));
                const float s = lp1.process (hp1.process (f * rr));
                const float side = s + 0.25f * decorrelator.process (mid);
                wL = mid;
                wR = side;
                outL = mid + side;
                outR = mid - side;
            }

            line0[c.write] = wL;
            line1[c.write] = wR;

            const float outRBeforeHaas = outR;
            if (t > 0)
                outR = n - t < start ? 0.0f : line0[c.haas];

            float gain = lvl * duck[j];
            if (hardFade >= 0)
            {
                gain *= (float) hardFade / (float) fade;
                if (--hardFade < 0)
                    alive = false;
            }

            sumLeft[done + j] += gain * outL;
            sumRight[done + j] += gain * outR;

            // A released voice frees itself after a long enough run of silence.
            if (p > release + fade && ! stillSounding (outL, outR, outRBeforeHaas, silent, retireAfter))
                alive = false;

            c.advance (ringSize, lineSize);
            ++processed;
            if (! alive)
                break;
        }
        done += m;
    }

    highPass[0] = hp0;
    highPass[1] = hp1;
    lowPass[0] = lp0;
    lowPass[1] = lp1;
    inputDiffuser.finishRun (diffuser);
    sideDecorrelator.finishRun (decorrelator);
    blurA.finishRun (allpassA);
    blurB.finishRun (allpassB);
    hardFadeCount = hardFade;
    silentRun = silent;
    active = alive;
    keepCursor (c, n0 + processed);
}

void EchoVoice::processSample (int64_t n, float envelope, float& sumLeft, float& sumRight) noexcept
{
    if (! active)
        return;

    switch (path())
    {
        case monoLoop:            run<monoLoop> (n, 1, &envelope, &sumLeft, &sumRight); break;
        case crossCoupled:        run<crossCoupled> (n, 1, &envelope, &sumLeft, &sumRight); break;
        case crossCoupledPitched: run<crossCoupledPitched> (n, 1, &envelope, &sumLeft, &sumRight); break;
        case blurredMidSide:      run<blurredMidSide> (n, 1, &envelope, &sumLeft, &sumRight); break;
    }
}

void EchoVoice::readShifters (int64_t first, int m) noexcept
{
    const auto& ctx = *context;
    const LineView leftLine { lines[0].data(), ctx.lineSize, startSample }, rightLine { lines[1].data(), ctx.lineSize, startSample };
    PitchShifter::readRuns (shifters[0], leftLine, shifted[0].data(), shifters[1], rightLine, shifted[1].data(), first, m);

    // The lines hold the samples before `first`.
    shifters[0].searchAhead (leftLine, first + m, first - 1);
    shifters[1].searchAhead (rightLine, first + m, first - 1);
}

int EchoVoice::processRun (int64_t n0, int k, float* envelope, float* sumLeft, float* sumRight,
                           VoiceFollower::Steps* alongside, bool startSums) noexcept
{
    return kernels().voiceRun (*this, n0, k, envelope, sumLeft, sumRight, alongside, startSums);
}

std::size_t EchoVoice::memoryBytes() const noexcept
{
    return sizeof (*this) + (lines[0].capacity() + lines[1].capacity() + shifted[0].capacity() + shifted[1].capacity()) * sizeof (float)
         + inputDiffuser.memoryBytes() + sideDecorrelator.memoryBytes() + blurA.memoryBytes() + blurB.memoryBytes();
}

} // namespace corvane
