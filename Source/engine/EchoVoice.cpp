#include "EchoVoice.h"

#include "BiquadPair.h"
#include "FastMath.h"
#include "GearVoicing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace corvane
{

namespace
{
    /** Counts a released voice's run of near-silence; false once it has lasted long enough
        for the voice to retire. Any louder output starts the count again. */
    inline bool stillSounding (std::initializer_list<float> outputs, int64_t& silentRun, int64_t retireAfter) noexcept
    {
        for (const auto x : outputs)
        {
            if (std::abs (x) >= 0.00001f)
            {
                silentRun = 0;
                return true;
            }
        }

        return ++silentRun <= retireAfter;
    }

    /** Whether any of a sample's outputs is above the retirement threshold. */
    inline bool heard (float a, float b, float c) noexcept
    {
        return std::abs (a) >= 0.00001f || std::abs (b) >= 0.00001f || std::abs (c) >= 0.00001f;
    }

    /** count samples of a circular buffer from index `at` on (count at most the buffer's size). */
    inline void readCircular (const float* buffer, int size, int at, float* out, int count) noexcept
    {
        const int first = std::min (count, size - at);
        std::memcpy (out, buffer + at, sizeof (float) * (size_t) first);
        std::memcpy (out + first, buffer, sizeof (float) * (size_t) (count - first));
    }

    inline void writeCircular (float* buffer, int size, int at, const float* in, int count) noexcept
    {
        const int first = std::min (count, size - at);
        std::memcpy (buffer + at, in, sizeof (float) * (size_t) first);
        std::memcpy (buffer, in + first, sizeof (float) * (size_t) (count - first));
    }

    int wrapIndex (int64_t i, int size) noexcept
    {
        const auto r = (int) (i % size);
        return r < 0 ? r + size : r;
    }

    /** exp (coefficient x envelope) for a run of samples; a plain loop that vectorises. */
    void duckGains (float* __restrict out, const float* __restrict envelope, float coefficient, int count) noexcept
    {
        for (int j = 0; j < count; ++j)
            out[j] = fastExp (coefficient * envelope[j]);
    }

    float softClip (float v) noexcept
    {
        return 0.7f * fastTanh (v / 0.7f);
    }

    /** The soft clip over a run of samples; a plain loop that vectorises. */
    void softClipRun (float* __restrict v, int count) noexcept
    {
        for (int j = 0; j < count; ++j)
            v[j] = softClip (v[j]);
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
        if (coefficient != 0.0f)
            duckGains (duck, envelope + done, coefficient, m);
        else
            std::fill (duck, duck + m, 1.0f);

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
            if (p > release + fade && ! stillSounding ({ outL, outR, outRBeforeHaas }, silent, retireAfter))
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

template <int P, typename Alongside>
void EchoVoice::runStaged (int64_t n0, int k, const float* envelope, float* sumLeft, float* sumRight, Alongside& steps) noexcept
{
    static_assert (P != crossCoupledPitched, "the shifters read the lines sample by sample");
    const auto& ctx = *context;
    Alongside alongside = steps; // a local, so that its state stays in registers

    // A mono loop filters one channel; the other paths filter two side by side.
    Biquad hp0 = highPass[0], lp0 = lowPass[0];
    BiquadPair highPasses (highPass[0], highPass[1]), lowPasses (lowPass[0], lowPass[1]);
    auto diffuser = inputDiffuser.run();
    auto decorrelator = sideDecorrelator.run();
    auto allpassA = blurA.run();
    auto allpassB = blurB.run();

    const float f = feedback, gainLeft = leftInputGain, gainRight = rightInputGain, lvl = level;
    const float coefficient = duckCoefficient;
    const bool diffuse = diffuseInput, clip = saturate;
    const int d = delaySamples, t = haasSamples, fade = ctx.fadeLength;
    const int64_t start = startSample, release = releaseSample, fadeInEnd = start + fade;
    const int64_t retireAfter = (int64_t) t + 64 + d;
    const float* const ring = ctx.inputRing;
    const int ringSize = ctx.ringSize, lineSize = ctx.lineSize;
    float* const line0 = lines[0].data();
    float* const line1 = lines[1].data();
    int hardFade = hardFadeCount;
    int64_t silent = silentRun;
    bool alive = active;

    const int lane = ctx.scratchLength;
    float* const gains = ctx.scratch;   // ducking gains
    float* const in = gains + lane;     // gated (and diffused) input
    float* const backL = in + lane;     // read-back, one period ago
    float* const backR = backL + lane;  // (then the right output after the Haas offset)
    float* const wetL = backR + lane;   // what goes into the lines
    float* const wetR = wetL + lane;
    float* const midSideL = wetR + lane; // the mid/side path's outputs
    float* const midSideR = midSideL + lane;

    // The voice's outputs before the Haas offset, by path: a mono loop plays what it writes into
    // its one line, the cross-coupled path what it writes into each line.
    const float* const outL = P == blurredMidSide ? midSideL : wetL;
    const float* const outR = P == blurredMidSide ? midSideR : (P == monoLoop ? wetL : wetR);

    Cursor c = cursorFor (n0);
    int done = 0;

    for (; done < k && alive;)
    {
        const int m = std::min ({ k - done, lane, d });
        const int64_t first = n0 + done;
        const int64_t p0 = c.p;

        // Input, gated: fades in over `fade` samples from the start, out over as many from the
        // release; in between it is the history as it is.
        if (p0 >= fadeInEnd && p0 + m <= release)
        {
            readCircular (ring, ringSize, c.ring, in, m);
        }
        else if (p0 + m <= start)
        {
            std::fill (in, in + m, 0.0f);
        }
        else
        {
            int r = c.ring;
            for (int j = 0; j < m; ++j)
            {
                const int64_t p = p0 + j;
                float x = 0.0f;
                if (p >= fadeInEnd && p < release)
                {
                    x = ring[r];
                }
                else if (p >= start)
                {
                    float g = std::min (1.0f, (float) (p - start) / (float) fade);
                    if (p >= release)
                        g *= std::max (0.0f, 1.0f - (float) (p - release) / (float) fade);
                    if (g > 0.0f)
                        x = g * ring[r];
                }
                in[j] = x;
                if (++r == ringSize)
                    r = 0;
            }
        }

        if (diffuse)
            for (int j = 0; j < m; ++j)
                in[j] = diffuser.process (in[j]);

        // Read-back: all of it was written before this piece (a mono loop reads one line only).
        if (first - d >= start)
        {
            readCircular (line0, lineSize, c.read, backL, m);
            if constexpr (P != monoLoop)
                readCircular (line1, lineSize, c.read, backR, m);
        }
        else
        {
            int r = c.read;
            for (int j = 0; j < m; ++j)
            {
                const bool written = first + j - d >= start;
                backL[j] = written ? line0[r] : 0.0f;
                backR[j] = written ? line1[r] : 0.0f;
                if (++r == lineSize)
                    r = 0;
            }
        }

        if constexpr (P == crossCoupled)
        {
            // Each pass crosses to the other side.
            for (int j = 0; j < m; ++j)
            {
                const float vL = in[j] * gainLeft + f * backR[j];
                const float vR = in[j] * gainRight + f * backL[j];
                const auto w = lowPasses.process (highPasses.process (samplePair (vL, vR)));
                wetL[j] = firstOf (w);
                wetR[j] = secondOf (w);
                alongside.next();
            }
        }
        else
        {
            for (int j = 0; j < m; ++j)
                in[j] = in[j] + f * backL[j];
            if (clip)
                softClipRun (in, m);

            if constexpr (P == monoLoop)
            {
                for (int j = 0; j < m; ++j)
                {
                    wetL[j] = lp0.process (hp0.process (in[j]));
                    alongside.next();
                }
            }
            else
            {
                // Mid loop through two allpasses; the side recirculates in the second line and grows.
                for (int j = 0; j < m; ++j)
                    in[j] = allpassB.process (allpassA.process (in[j]));
                for (int j = 0; j < m; ++j)
                {
                    const auto w = lowPasses.process (highPasses.process (samplePair (in[j], f * backR[j])));
                    wetL[j] = firstOf (w);  // mid
                    wetR[j] = secondOf (w); // the side's recirculation
                    alongside.next();
                }
                for (int j = 0; j < m; ++j)
                {
                    const float mid = wetL[j];
                    const float side = wetR[j] + 0.25f * decorrelator.process (mid);
                    wetR[j] = side;
                    midSideL[j] = mid + side;
                    midSideR[j] = mid - side;
                }
            }
        }

        // Into the lines. A mono loop's second line is never read: it is not written either.
        writeCircular (line0, lineSize, c.write, wetL, m);
        if constexpr (P != monoLoop)
            writeCircular (line1, lineSize, c.write, wetR, m);

        // The right output T samples behind the left, read back from the left line (all of the
        // piece is in it by now).
        const float* right = outR;
        if (t > 0)
        {
            if (first - t >= start)
            {
                readCircular (line0, lineSize, c.haas, backR, m);
            }
            else
            {
                int r = c.haas;
                for (int j = 0; j < m; ++j)
                {
                    backR[j] = first + j - t < start ? 0.0f : line0[r];
                    if (++r == lineSize)
                        r = 0;
                }
            }
            right = backR;
        }

        // Ducking gains exp (k e) for the piece; none when the gear is not ducked.
        if (coefficient != 0.0f)
            duckGains (gains, envelope + done, coefficient, m);

        // Samples from `watch` on count towards retirement (input position past the release fade).
        const int64_t watchFrom = std::max<int64_t> (0, std::min<int64_t> (m, release + fade + 1 - p0));
        const int watch = (int) watchFrom;
        const bool mayRetire = watch < m && silent + (m - watch) > retireAfter;

        float* const sl = sumLeft + done;
        float* const sr = sumRight + done;
        if (hardFade < 0 && ! mayRetire)
        {
            if (coefficient != 0.0f)
            {
                for (int j = 0; j < m; ++j)
                {
                    const float gain = lvl * gains[j];
                    sl[j] += gain * outL[j];
                    sr[j] += gain * right[j];
                }
            }
            else
            {
                for (int j = 0; j < m; ++j)
                {
                    sl[j] += lvl * outL[j];
                    sr[j] += lvl * right[j];
                }
            }

            // The run of near-silence goes on from the last sample heard.
            if (watch < m)
            {
                int j = m - 1;
                while (j >= watch && ! heard (outL[j], right[j], outR[j]))
                    --j;
                silent = j >= watch ? m - 1 - j : silent + (m - watch);
            }
        }
        else
        {
            // Fading out, or about to retire: sample by sample, stopping where the voice frees.
            for (int j = 0; j < m; ++j)
            {
                float gain = lvl * (coefficient != 0.0f ? gains[j] : 1.0f);
                if (hardFade >= 0)
                {
                    gain *= (float) hardFade / (float) fade;
                    if (--hardFade < 0)
                        alive = false;
                }

                sl[j] += gain * outL[j];
                sr[j] += gain * right[j];

                if (j >= watch && ! stillSounding ({ outL[j], right[j], outR[j] }, silent, retireAfter))
                    alive = false;

                if (! alive)
                    break;
            }
        }

        c.advanceBy (m, ringSize, lineSize);
        done += m;
    }

    if constexpr (P == monoLoop)
    {
        highPass[0] = hp0;
        lowPass[0] = lp0;
    }
    else
    {
        highPasses.storeStates (highPass[0], highPass[1]);
        lowPasses.storeStates (lowPass[0], lowPass[1]);
    }
    inputDiffuser.finishRun (diffuser);
    sideDecorrelator.finishRun (decorrelator);
    blurA.finishRun (allpassA);
    blurB.finishRun (allpassB);
    hardFadeCount = hardFade;
    silentRun = silent;
    active = alive;
    keepCursor (c, n0 + done);
    steps = alongside;
}

namespace
{
    struct NothingAlongside
    {
        void next() noexcept {}
    };
}

void EchoVoice::processRun (int64_t n0, int k, float* envelope, float* sumLeft, float* sumRight,
                            VoiceFollower::Steps* alongside) noexcept
{
    const auto staged = [&] (auto pathConstant) {
        constexpr int P = decltype (pathConstant)::value;
        if (alongside != nullptr)
            runStaged<P> (n0, k, envelope, sumLeft, sumRight, *alongside);
        else
        {
            NothingAlongside nothing;
            runStaged<P> (n0, k, envelope, sumLeft, sumRight, nothing);
        }
    };

    switch (path())
    {
        case monoLoop:            staged (std::integral_constant<int, monoLoop>()); break;
        case crossCoupled:        staged (std::integral_constant<int, crossCoupled>()); break;
        case blurredMidSide:      staged (std::integral_constant<int, blurredMidSide>()); break;
        case crossCoupledPitched:
            if (alongside != nullptr)
                alongside->runTo (k);
            run<crossCoupledPitched> (n0, k, envelope, sumLeft, sumRight);
            break;
    }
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

std::size_t EchoVoice::memoryBytes() const noexcept
{
    return sizeof (*this) + (lines[0].capacity() + lines[1].capacity()) * sizeof (float)
         + inputDiffuser.memoryBytes() + sideDecorrelator.memoryBytes() + blurA.memoryBytes() + blurB.memoryBytes();
}

} // namespace corvane
