#pragma once

// A voice over a chunk, stage by stage: each stage runs over a piece of samples before the next,
// and each sample goes through the arithmetic of the voice's algorithm in its order.
#include "../EchoVoice.h"
#include "../FastMath.h"
#include "../FilterCascade.h"
#include "../VoiceKernels.h"
#include "FollowerSteps.h"
#include "Runs.h"

#include <algorithm>
#include <type_traits>

namespace corvane
{

template <class A>
struct VoiceRun
{
    using B = xsimd::batch<float, A>;

    /** sumL += gain x left and sumR += gain x right over a run, the gain level x exp (k e) when the
        voice ducks (k non-zero) and level otherwise (formed first, as sample by sample); with
        `start`, sum = 0 + ... (the same as adding to zeros, without reading the sum first). */
    template <bool Ducked, bool Start>
    static void addOutputs (float* sumL, float* sumR, const float* left, const float* right, float level, float k,
                            const float* envelope, int count) noexcept
    {
        const B lvl (level), coefficient (k);
        runs::each<A> (count, { left, right, envelope, Start ? left : sumL, Start ? right : sumR }, { sumL, sumR },
                       [&] (const B (&x)[5], B (&y)[2]) {
                           const B gain = Ducked ? lvl * fastExp (coefficient * x[2]) : lvl;
                           y[0] = (Start ? B (0.0f) : x[3]) + gain * x[0];
                           y[1] = (Start ? B (0.0f) : x[4]) + gain * x[1];
                       });
    }

    static void addOutputs (bool ducked, bool start, float* sumL, float* sumR, const float* left, const float* right,
                            float level, float k, const float* envelope, int count) noexcept
    {
        if (ducked)
            start ? addOutputs<true, true> (sumL, sumR, left, right, level, k, envelope, count)
                  : addOutputs<true, false> (sumL, sumR, left, right, level, k, envelope, count);
        else
            start ? addOutputs<false, true> (sumL, sumR, left, right, level, k, envelope, count)
                  : addOutputs<false, false> (sumL, sumR, left, right, level, k, envelope, count);
    }

    /** exp (coefficient x envelope) over a run. */
    static void duckGains (float* out, const float* envelope, float coefficient, int count) noexcept
    {
        const B k (coefficient);
        runs::each<A> (count, { envelope }, { out }, [&] (const B (&x)[1], B (&y)[1]) { y[0] = fastExp (k * x[0]); });
    }

    /** v = x + f r over a run (x may be v), soft-clipped where asked: the mono and mid loops' input
        to the filters. */
    template <bool Clip>
    static void feedBack (float* v, const float* x, const float* r, float f, int count) noexcept
    {
        const B gain (f);
        runs::each<A> (count, { x, r }, { v }, [&] (const B (&in)[2], B (&out)[1]) {
            const B sum = in[0] + gain * in[1];
            out[0] = Clip ? softClip (sum) : sum;
        });
    }

    /** An allpass over a run of samples, from in to out or in place. Within a stretch that does not
        reach the buffer's end, every sample read was written at least a buffer's length ago, so
        the stretch goes through a register at a time; each sample's arithmetic is Allpass::process's. */
    static void allpass (Allpass::Run& r, const float* in, float* out, int count) noexcept
    {
        const B g (r.coefficient);
        int done = 0;
        while (done < count)
        {
            const int stretch = std::min (count - done, r.length - r.position);
            float* const held = r.buffer + r.position;
            runs::each<A> (stretch, { held, in + done }, { held, out + done }, [&] (const B (&x)[2], B (&y)[2]) {
                const B s = x[0];
                const B w = x[1] + g * s;
                y[0] = w;
                y[1] = s - g * w;
            });
            r.position += stretch;
            if (r.position == r.length)
                r.position = 0;
            done += stretch;
        }
    }

    struct NothingAlongside
    {
        void next() noexcept {}
        void runTo (int) noexcept {}
        void finish() noexcept {}
    };

    static int run (EchoVoice& v, int64_t n0, int k, float* envelope, float* sumLeft, float* sumRight,
                    VoiceFollower::Steps* alongside, bool startSums) noexcept
    {
        const auto staged = [&] (auto pathConstant) {
            constexpr int P = decltype (pathConstant)::value;
            if (alongside != nullptr)
            {
                FollowerSteps<A> steps (*alongside);
                const int ran = runStaged<P> (v, n0, k, envelope, sumLeft, sumRight, steps, startSums);
                steps.finish();
                return ran;
            }
            NothingAlongside nothing;
            return runStaged<P> (v, n0, k, envelope, sumLeft, sumRight, nothing, startSums);
        };

        switch (v.path())
        {
            case EchoVoice::monoLoop:            return staged (std::integral_constant<int, EchoVoice::monoLoop>());
            case EchoVoice::crossCoupled:        return staged (std::integral_constant<int, EchoVoice::crossCoupled>());
            case EchoVoice::crossCoupledPitched: return staged (std::integral_constant<int, EchoVoice::crossCoupledPitched>());
            case EchoVoice::blurredMidSide:      return staged (std::integral_constant<int, EchoVoice::blurredMidSide>());
        }
        return 0;
    }

    template <int P, typename Alongside>
    static int runStaged (EchoVoice& v, int64_t n0, int k, const float* envelope, float* sumLeft, float* sumRight,
                          Alongside& alongside, bool startSums) noexcept;
};

// Samples are taken in pieces that are contiguous in the input history and in the lines, so each
// stage reads and writes them in place, and no longer than the delay (no longer than the pitch
// shifters' nearest reach for a pitched voice): everything a piece reads back was written before it.
template <class A>
template <int P, typename Alongside>
int VoiceRun<A>::runStaged (EchoVoice& v, int64_t n0, int k, const float* envelope, float* sumLeft, float* sumRight,
                            Alongside& alongside, bool startSums) noexcept
{
    constexpr int monoLoop = EchoVoice::monoLoop, blurredMidSide = EchoVoice::blurredMidSide;
    constexpr bool isPitched = P == EchoVoice::crossCoupledPitched;
    constexpr bool crossed = P == EchoVoice::crossCoupled || isPitched;
    const auto& ctx = *v.context;
    Alongside steps = alongside; // a local, so that its state stays in registers

    // A mono loop filters one channel; the other paths filter two side by side.
    FilterCascade<A, P == monoLoop ? 1 : 2> filters (v.highPass, v.lowPass);
    auto diffuser = v.inputDiffuser.run();
    auto decorrelator = v.sideDecorrelator.run();
    auto allpassA = v.blurA.run();
    auto allpassB = v.blurB.run();

    const float f = v.feedback, gainLeft = v.leftInputGain, gainRight = v.rightInputGain, lvl = v.level;
    const float coefficient = v.duckCoefficient;
    const bool diffuse = v.diffuseInput, clip = v.saturate;
    const int d = v.delaySamples, t = v.haasSamples, fade = ctx.fadeLength;
    const int64_t start = v.startSample, release = v.releaseSample, fadeInEnd = start + fade;
    const int64_t retireAfter = (int64_t) t + 64 + d + (isPitched ? ctx.searchLength + ctx.grainLength : 0);
    const float* const ring = ctx.inputRing;
    const int ringSize = ctx.ringSize, lineSize = ctx.lineSize;
    float* const line0 = v.lines[0].data();
    float* const line1 = v.lines[1].data();
    int hardFade = v.hardFadeCount;
    int64_t silent = v.silentRun;
    bool alive = v.active;

    const int longest = isPitched ? std::max (1, d - v.shifterReach) : d;

    const int lane = ctx.scratchLength;
    float* const gains = ctx.scratch;       // ducking gains
    float* const in = gains + lane;         // gated (and diffused, and fed back) input
    float* const backL = in + lane;         // read-back where it is not read in place
    float* const backR = backL + lane;
    float* const haasR = backR + lane;      // the right output behind the Haas offset, likewise
    float* const sideIn = haasR + lane;     // the mid/side path's side before its decorrelation
    float* const midSideL = sideIn + lane;  // the mid/side path's outputs
    float* const midSideR = midSideL + lane;

    EchoVoice::Cursor c = v.cursorFor (n0);
    int done = 0, ran = 0;

    while (done < k && alive)
    {
        int m = std::min (std::min (std::min (k - done, lane), std::min (longest, ringSize - c.ring)), std::min (lineSize - c.write, lineSize - c.read));
        if (t > 0)
            m = std::min (m, lineSize - c.haas);

        const int64_t first = n0 + done;
        const int64_t p0 = c.p;

        // Input, gated: fades in over `fade` samples from the start, out over as many from the
        // release; in between it is the history as it is.
        const float* input = in;
        if (p0 >= fadeInEnd && p0 + m <= release)
        {
            input = ring + c.ring;
        }
        else if (p0 + m <= start)
        {
            std::fill (in, in + m, 0.0f);
        }
        else
        {
            for (int j = 0; j < m; ++j)
            {
                const int64_t p = p0 + j;
                float x = 0.0f;
                if (p >= fadeInEnd && p < release)
                {
                    x = ring[c.ring + j];
                }
                else if (p >= start)
                {
                    float g = std::min (1.0f, (float) (p - start) / (float) fade);
                    if (p >= release)
                        g *= std::max (0.0f, 1.0f - (float) (p - release) / (float) fade);
                    if (g > 0.0f)
                        x = g * ring[c.ring + j];
                }
                in[j] = x;
            }
        }

        if (diffuse)
        {
            allpass (diffuser, input, in, m);
            input = in;
        }

        // Read-back: one period ago in place, or through the pitch shifters.
        const float* readL = line0 + c.read;
        const float* readR = line1 + c.read;
        if constexpr (isPitched)
        {
            v.readShifters (first, m);
            readL = v.shifted[0].data();
            readR = v.shifted[1].data();
        }
        else if (first - d < start)
        {
            for (int j = 0; j < m; ++j)
            {
                const bool written = first + j - d >= start;
                backL[j] = written ? readL[j] : 0.0f;
                backR[j] = written ? readR[j] : 0.0f;
            }
            readL = backL;
            readR = backR;
        }

        // The path, writing straight into the lines. A mono loop's second line is never read and
        // is not written.
        float* const writeL = line0 + c.write;
        float* const writeR = line1 + c.write;
        if constexpr (crossed)
        {
            // Each pass crosses to the other side.
            filters.run (
                m,
                [&] (int j, float* x) {
                    x[0] = input[j] * gainLeft + f * readR[j];
                    x[1] = input[j] * gainRight + f * readL[j];
                },
                [&] (int j, const float* y) {
                    writeL[j] = y[0];
                    writeR[j] = y[1];
                },
                steps);
        }
        else
        {
            if (clip)
                feedBack<true> (in, input, readL, f, m);
            else
                feedBack<false> (in, input, readL, f, m);

            if constexpr (P == monoLoop)
            {
                filters.run (
                    m, [&] (int j, float* x) { x[0] = in[j]; }, [&] (int j, const float* y) { writeL[j] = y[0]; }, steps);
            }
            else
            {
                // Mid loop through two allpasses; the side recirculates in the second line and grows.
                allpass (allpassA, in, in, m);
                allpass (allpassB, in, in, m);
                filters.run (
                    m,
                    [&] (int j, float* x) {
                        x[0] = in[j];
                        x[1] = f * readR[j];
                    },
                    [&] (int j, const float* y) {
                        writeL[j] = y[0];  // mid
                        sideIn[j] = y[1];  // the side's recirculation
                    },
                    steps);
                float* const decorrelated = midSideL; // until the sum is written over it
                allpass (decorrelator, writeL, decorrelated, m);
                for (int j = 0; j < m; ++j)
                {
                    const float mid = writeL[j];
                    const float side = sideIn[j] + 0.25f * decorrelated[j];
                    writeR[j] = side;
                    midSideL[j] = mid + side;
                    midSideR[j] = mid - side;
                }
            }
        }

        // The voice's outputs: what a pitched voice reads back, what the mono or cross-coupled
        // path writes, the mid/side path's sum and difference.
        const float* const outL = isPitched ? readL : (P == blurredMidSide ? midSideL : writeL);
        const float* const outR = isPitched ? readR : (P == blurredMidSide ? midSideR : (P == monoLoop ? writeL : writeR));

        // The right output T samples behind the left, read back from the left line (which holds
        // all of this piece by now).
        const float* right = outR;
        if (t > 0)
        {
            right = line0 + c.haas;
            if (first - t < start)
            {
                for (int j = 0; j < m; ++j)
                    haasR[j] = first + j - t < start ? 0.0f : right[j];
                right = haasR;
            }
        }

        // Samples from `watch` on count towards retirement (input position past the release fade).
        const int watch = (int) std::max<int64_t> (0, std::min<int64_t> (m, release + fade + 1 - p0));
        const bool mayRetire = watch < m && silent + (m - watch) > retireAfter;

        float* const sl = sumLeft + done;
        float* const sr = sumRight + done;
        if (hardFade < 0 && ! mayRetire)
        {
            // The outputs under the level and the ducking gains exp (k e), into the sums.
            addOutputs (coefficient != 0.0f, startSums, sl, sr, outL, right, lvl, coefficient, envelope + done, m);

            ran += m;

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
            if (coefficient != 0.0f)
                duckGains (gains, envelope + done, coefficient, m);
            for (int j = 0; j < m; ++j)
            {
                float gain = lvl * (coefficient != 0.0f ? gains[j] : 1.0f);
                if (hardFade >= 0)
                {
                    gain *= (float) hardFade / (float) fade;
                    if (--hardFade < 0)
                        alive = false;
                }

                sl[j] = (startSums ? 0.0f : sl[j]) + gain * outL[j];
                sr[j] = (startSums ? 0.0f : sr[j]) + gain * right[j];

                if (j >= watch && ! stillSounding (outL[j], right[j], outR[j], silent, retireAfter))
                    alive = false;

                ++ran;
                if (! alive)
                    break;
            }
        }

        c.advanceBy (m, ringSize, lineSize);
        done += m;
    }

    filters.storeStates (v.highPass, v.lowPass);
    v.inputDiffuser.finishRun (diffuser);
    v.sideDecorrelator.finishRun (decorrelator);
    v.blurA.finishRun (allpassA);
    v.blurB.finishRun (allpassB);
    v.hardFadeCount = hardFade;
    v.silentRun = silent;
    v.active = alive;
    v.keepCursor (c, n0 + done);
    alongside = steps;
    return ran;
}

} // namespace corvane
