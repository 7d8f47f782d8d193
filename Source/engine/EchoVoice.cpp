#include "EchoVoice.h"

#include "GearVoicing.h"
#include "Dispatch.h"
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
            shifter.setup (row.semitones, delaySamples, ctx.grainLength, ctx.searchLength, ctx.matchLength, ctx.matchStride);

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

void EchoVoice::readShifters (int64_t first, int m) noexcept
{
    const auto& ctx = *context;
    const LineView leftLine { lines[0].data(), ctx.lineSize, startSample }, rightLine { lines[1].data(), ctx.lineSize, startSample };
    PitchShifter::readPiece (shifters[0], leftLine, shifted[0].data(), shifters[1], rightLine, shifted[1].data(), first, m);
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
