// A voice over a chunk, stage by stage: the same arithmetic as EchoVoice::run, sample by sample,
// in the same order for each sample, but each stage runs over a piece of samples before the next.
#include "EchoVoice.h"

#include "FilterCascade.h"
#include "VoiceKernels.h"
#include "WideVectors.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace corvane
{

namespace
{
    /** sumL += gain x left and sumR += gain x right over a run, the gain level x exp (k e) when the
        voice ducks (k non-zero) and level otherwise (formed first, as sample by sample); with
        `start`, sum = 0 + ... (the same as adding to zeros, without reading the sum first). */
    template <bool Ducked, bool Start>
    inline void addOutputs (float* __restrict sumL, float* __restrict sumR, const float* __restrict left,
                            const float* __restrict right, float level, float k, const float* __restrict envelope, int count) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            const float gain = Ducked ? level * fastExp (k * envelope[j]) : level;
            sumL[j] = (Start ? 0.0f : sumL[j]) + gain * left[j];
            sumR[j] = (Start ? 0.0f : sumR[j]) + gain * right[j];
        }
    }

    inline void addOutputs (bool ducked, bool start, float* sumL, float* sumR, const float* left, const float* right,
                            float level, float k, const float* envelope, int count) noexcept
    {
        if (ducked)
            start ? addOutputs<true, true> (sumL, sumR, left, right, level, k, envelope, count)
                  : addOutputs<true, false> (sumL, sumR, left, right, level, k, envelope, count);
        else
            start ? addOutputs<false, true> (sumL, sumR, left, right, level, k, envelope, count)
                  : addOutputs<false, false> (sumL, sumR, left, right, level, k, envelope, count);
    }

    /** v = x + f r over a run (x may be v), soft-clipped where asked: the mono and mid loops' input
        to the filters. */
    template <bool Clip>
    inline void feedBack (float* v, const float* x, const float* __restrict r, float f, int count) noexcept
    {
        const auto step = [f] (float in, float back) {
            const float sum = in + f * back;
            return Clip ? softClip (sum) : sum;
        };

        if (v == x)
        {
            float* __restrict inOut = v;
            for (int j = 0; j < count; ++j)
                inOut[j] = step (inOut[j], r[j]);
        }
        else
        {
            float* __restrict out = v;
            const float* __restrict in = x;
            for (int j = 0; j < count; ++j)
                out[j] = step (in[j], r[j]);
        }
    }

    struct NothingAlongside
    {
        void next() noexcept {}
        void runTo (int) noexcept {}
    };
}

// Samples are taken in pieces that are contiguous in the input history and in the lines, so each
// stage reads and writes them in place, and no longer than the delay (no longer than the pitch
// shifters' nearest reach for a pitched voice): everything a piece reads back was written before it.
template <int P, typename Alongside>
#if CORVANE_WIDE_VECTORS
__attribute__ ((always_inline)) inline
#endif
int EchoVoice::runStaged (int64_t n0, int k, const float* envelope, float* sumLeft, float* sumRight, Alongside& steps, bool startSums) noexcept
{
    constexpr bool isPitched = P == crossCoupledPitched;
    constexpr bool crossed = P == crossCoupled || P == crossCoupledPitched;
    const auto& ctx = *context;
    Alongside alongside = steps; // a local, so that its state stays in registers

    // A mono loop filters one channel; the other paths filter two side by side.
    auto& heldFilters = [this]() -> auto& {
        if constexpr (P == monoLoop)
            return monoFilters;
        else
            return stereoFilters;
    }();
    if (! filtersHeld)
    {
        heldFilters = std::remove_reference_t<decltype (heldFilters)> (highPass, lowPass);
        filtersHeld = true;
    }
    auto filters = heldFilters; // a local, so that its state stays in registers
    auto diffuser = inputDiffuser.run();
    auto decorrelator = sideDecorrelator.run();
    auto allpassA = blurA.run();
    auto allpassB = blurB.run();

    const float f = feedback, gainLeft = leftInputGain, gainRight = rightInputGain, lvl = level;
    const float coefficient = duckCoefficient;
    const bool diffuse = diffuseInput, clip = saturate;
    const int d = delaySamples, t = haasSamples, fade = ctx.fadeLength;
    const int64_t start = startSample, release = releaseSample, fadeInEnd = start + fade;
    const int64_t retireAfter = (int64_t) t + 64 + d + (isPitched ? ctx.searchLength + ctx.grainLength : 0);
    const float* const ring = ctx.inputRing;
    const int ringSize = ctx.ringSize, lineSize = ctx.lineSize;
    float* const line0 = lines[0].data();
    float* const line1 = lines[1].data();
    int hardFade = hardFadeCount;
    int64_t silent = silentRun;
    bool alive = active;

    const int longest = isPitched ? std::max (1, d - shifterReach) : d;

    const int lane = ctx.scratchLength;
    float* const gains = ctx.scratch;       // ducking gains
    float* const in = gains + lane;         // gated (and diffused, and fed back) input
    float* const backL = in + lane;         // read-back where it is not read in place
    float* const backR = backL + lane;
    float* const haasR = backR + lane;      // the right output behind the Haas offset, likewise
    float* const sideIn = haasR + lane;     // the mid/side path's side before its decorrelation
    float* const midSideL = sideIn + lane;  // the mid/side path's outputs
    float* const midSideR = midSideL + lane;

    Cursor c = cursorFor (n0);
    int done = 0, ran = 0;

    while (done < k && alive)
    {
        int m = std::min ({ k - done, lane, longest, ringSize - c.ring, lineSize - c.write, lineSize - c.read });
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
            diffuser.processRun (input, in, m);
            input = in;
        }

        // Read-back: one period ago in place, or through the pitch shifters.
        const float* readL = line0 + c.read;
        const float* readR = line1 + c.read;
        if constexpr (isPitched)
        {
            readAhead (first, m, longest);
            readL = ahead[0].data() + (first - aheadFrom);
            readR = ahead[1].data() + (first - aheadFrom);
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
                alongside);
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
                    m, [&] (int j, float* x) { x[0] = in[j]; }, [&] (int j, const float* y) { writeL[j] = y[0]; }, alongside);
            }
            else
            {
                // Mid loop through two allpasses; the side recirculates in the second line and grows.
                allpassA.processInPlace (in, m);
                allpassB.processInPlace (in, m);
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
                    alongside);
                float* const decorrelated = midSideL; // until the sum is written over it
                decorrelator.processRun (writeL, decorrelated, m);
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

    heldFilters = filters;
    inputDiffuser.finishRun (diffuser);
    sideDecorrelator.finishRun (decorrelator);
    blurA.finishRun (allpassA);
    blurB.finishRun (allpassB);
    hardFadeCount = hardFade;
    silentRun = silent;
    active = alive;
    keepCursor (c, n0 + done);
    steps = alongside;
    return ran;
}

template <int P, typename Alongside>
CORVANE_WIDE int EchoVoice::runStagedWide (int64_t n0, int k, const float* envelope, float* sumLeft, float* sumRight, Alongside& steps, bool startSums) noexcept
{
    return runStaged<P> (n0, k, envelope, sumLeft, sumRight, steps, startSums);
}

void EchoVoice::readAhead (int64_t first, int m, int longest) noexcept
{
    const int64_t end = aheadFrom + aheadCount;
    if (first >= aheadFrom && first + m <= end)
        return;

    // What is read already from `first` on moves to the front; the shifters go on from the end.
    // (Runs that skip samples, which the engine never makes, start afresh at `first`.)
    float* const left = ahead[0].data();
    float* const right = ahead[1].data();
    int kept = 0;
    if (first >= aheadFrom && first < end)
    {
        kept = (int) (end - first);
        std::copy (left + (first - aheadFrom), left + (first - aheadFrom) + kept, left);
        std::copy (right + (first - aheadFrom), right + (first - aheadFrom) + kept, right);
    }

    // As far as a piece may reach, and never short of this piece.
    const int total = std::min (longest, (int) ahead[0].size());
    const auto& ctx = *context;
    const LineView leftLine { lines[0].data(), ctx.lineSize, startSample }, rightLine { lines[1].data(), ctx.lineSize, startSample };
    PitchShifter::readRuns (shifters[0], leftLine, left + kept, shifters[1], rightLine, right + kept, first + kept, total - kept);
    aheadFrom = first;
    aheadCount = total;
}

int EchoVoice::processRun (int64_t n0, int k, float* envelope, float* sumLeft, float* sumRight,
                           VoiceFollower::Steps* alongside, bool startSums) noexcept
{
    const bool wideForm = wide::inUse();
    const auto staged = [&] (auto pathConstant) {
        constexpr int P = decltype (pathConstant)::value;
        const auto run = [&] (auto& steps) {
            return wideForm ? runStagedWide<P> (n0, k, envelope, sumLeft, sumRight, steps, startSums)
                            : runStaged<P> (n0, k, envelope, sumLeft, sumRight, steps, startSums);
        };
        if (alongside != nullptr)
            return run (*alongside);

        NothingAlongside nothing;
        return run (nothing);
    };

    switch (path())
    {
        case monoLoop:            return staged (std::integral_constant<int, monoLoop>());
        case crossCoupled:        return staged (std::integral_constant<int, crossCoupled>());
        case crossCoupledPitched: return staged (std::integral_constant<int, crossCoupledPitched>());
        case blurredMidSide:      return staged (std::integral_constant<int, blurredMidSide>());
    }
    return 0;
}

} // namespace corvane
