#pragma once

// The reseed search of the pitch shifter, where a head restarts its grain, for the instruction set A.
#include "ShifterRun.h"

namespace corvane
{

namespace search
{
    /** Dot products of runs one sample apart with one reference, a - c for c = 0 .. Runs - 1, each
        summed in eight lanes (sample i into lane i mod 8), the lanes folded as
        ((l0 + l4) + (l1 + l5)) + ((l2 + l6) + (l3 + l7)), then the samples past the last eight added
        one by one. */
    template <class A, int Runs>
    inline void dots (const float* a, const float* b, int count, float (&out)[Runs]) noexcept
    {
        using B = xsimd::batch<float, A>;
        constexpr int per = (int) B::size;
        static_assert (8 % per == 0, "eight lanes in whole registers");
        constexpr int registers = 8 / per;

        B sums[Runs][registers];
        for (int c = 0; c < Runs; ++c)
            for (int r = 0; r < registers; ++r)
                sums[c][r] = B (0.0f);

        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            B reference[registers];
            for (int r = 0; r < registers; ++r)
                reference[r] = B::load_unaligned (b + i + r * per);
            for (int c = 0; c < Runs; ++c)
                for (int r = 0; r < registers; ++r)
                    sums[c][r] = sums[c][r] + B::load_unaligned (a - c + i + r * per) * reference[r];
        }

        for (int c = 0; c < Runs; ++c)
        {
            float tail = 0.0f;
            for (int t = i; t < count; ++t)
                tail += a[t - c] * b[t];

            // Lanes i and i + 4 first, in the register.
            B folded;
            if constexpr (registers == 2)
                folded = sums[c][0] + sums[c][1];
            else
                folded = sums[c][0] + xsimd::swizzle (sums[c][0], xsimd::batch_constant<xsimd::batch<uint32_t, A>, 4, 5, 6, 7, 0, 1, 2, 3> {});
            alignas (32) float x[per];
            folded.store_aligned (x);
            out[c] = ((x[0] + x[1]) + (x[2] + x[3])) + tail;
        }
    }
}

// The search as three steps, so that it can be spread over the samples before it lands: begin
// (the reference and the candidates gathered, the reference's energy), advance (the coarse
// candidates four at a time, up to a given one) and finish (the last coarse candidates, the fine
// scores around the best and the choice of the peak). However it is split, each candidate goes
// through the same operations in the same order, so the result is the same.
template <class A>
void ShifterRun<A>::beginSearch (PitchShifter& s, int k, const LineView& line, int64_t n) noexcept
{
    const int j = 1 - k;
    auto& p = s.pending;
    p = {};
    p.at = n;
    p.head = k;
    p.otherOffset = s.headOffset[j];
    p.otherPhase = s.headPhase[j];
    p.samples = line.samples;
    p.size = line.size;
    p.startSample = line.startSample;
    p.rate = s.rate;
    p.centre = s.centreOffset;
    p.weight = s.distancePenalty;
    p.search = s.search;
    p.stride = s.stride;
    p.match = s.match;

    const int st = s.stride;
    const int coarseSteps = s.search / st;             // candidates u = lo + a st, a = 0 .. coarseSteps
    const int matchTaps = (s.match + st - 1) / st;     // i = 0, st, 2 st, ... below match

    const double otherPosition = (double) n - (s.headOffset[j] - s.headPhase[j] * s.rate);
    const double whole = std::floor (otherPosition);
    p.r = (int64_t) whole;
    p.phi = otherPosition - whole;
    p.lo = (int64_t) std::floor (s.centreOffset - s.search * 0.5);
    p.reach = std::max (n - p.lo + s.match + 3, p.r + s.match);

    if (coarseSteps + matchTaps > PitchShifter::scratchCapacity || matchTaps > PitchShifter::scratchCapacity / 2)
    {
        p.plain = true;
        return;
    }

    // candidates[m] = x(n - lo + (m - coarseSteps) st): candidate a starts at m = coarseSteps - a.
    // All of them in one pass, which the processor's prefetching keeps quick.
    float* const candidates = s.candidates;
    const float* const reference = s.reference;
    s.gather (line, p.r, st, matchTaps, s.reference);
    s.gather (line, n - p.lo - (int64_t) coarseSteps * st, st, coarseSteps + matchTaps, candidates);

    // The reference's energy and the first candidate's, side by side (two chains of additions).
    double energy = 0.0, q = 0.0;
    for (int b = 0; b < matchTaps; ++b)
    {
        energy += (double) reference[b] * reference[b];
        q += (double) candidates[coarseSteps + b] * candidates[coarseSteps + b];
    }

    if (energy <= PitchShifter::silentEnergy)
    {
        p.silent = true;
        return;
    }

    p.q = q;
    p.inverseRootE = 1.0 / std::sqrt (energy);
    p.bestU = p.lo;
    p.bestScore = -1.0e300;

    // Each candidate's distance penalty from the table, worked out again when the sizes changed.
    if (s.penaltiesFor.centre != s.centreOffset || s.penaltiesFor.weight != s.distancePenalty
        || s.penaltiesFor.search != s.search || s.penaltiesFor.stride != s.stride)
        s.fillPenalties();
}

template <class A>
void ShifterRun<A>::advanceSearch (PitchShifter& s, int until) noexcept
{
    using V = Heads;
    constexpr int per = headsPerRegister;
    auto& p = s.pending;
    if (p.plain || p.silent)
        return;

    const int st = s.stride;
    const int coarseSteps = s.search / st;
    const int matchTaps = (s.match + st - 1) / st;

    const float* const candidates = s.candidates;
    const float* const reference = s.reference;
    const double inverseRootE = p.inverseRootE;
    double q = p.q;

    // The candidate's energy moves on by the sample that enters its window and the one that leaves.
    const auto stepEnergy = [&] (int candidate) {
        if (candidate > 0)
        {
            const double entering = candidates[coarseSteps - candidate];
            const double leaving = candidates[coarseSteps - candidate + matchTaps];
            q += entering * entering - leaving * leaving;
        }
    };

    // Four candidates at a time while four remain: their correlations side by side, their scores
    // c / sqrt (max (q, 0) + floor) x inverseRootE - penalty a register at a time; the best is
    // still picked in order.
    int a = p.next;
    for (; a + 3 <= coarseSteps && a < until; a += 4)
    {
        float products[4];
        alignas (32) double energies[4], scores[4];
        search::dots<A, 4> (candidates + coarseSteps - a, reference, matchTaps, products);
        for (int g = 0; g < 4; ++g)
        {
            stepEnergy (a + g);
            energies[g] = q;
        }
        for (int pair = 0; pair < 4; pair += per)
        {
            const V c = V::load_unaligned (products + pair);
            const V qq = simd::greaterOf (V::load_aligned (energies + pair), V (0.0)) + V (PitchShifter::energyFloor);
            const V score = c / xsimd::sqrt (qq) * V (inverseRootE) - V::load_unaligned (s.penalties + a + pair);
            score.store_aligned (scores + pair);
        }

        for (int g = 0; g < 4; ++g)
        {
            if (scores[g] > p.bestScore)
            {
                p.bestScore = scores[g];
                p.bestU = p.lo + (int64_t) (a + g) * st;
            }
        }
    }

    // The last few, one at a time.
    if (until > coarseSteps)
    {
        for (; a <= coarseSteps; ++a)
        {
            stepEnergy (a);
            const int64_t u = p.lo + (int64_t) a * st;
            float dot[1];
            search::dots<A, 1> (candidates + coarseSteps - a, reference, matchTaps, dot);
            const double c = dot[0];
            const double score = c / std::sqrt ((q > 0.0 ? q : 0.0) + PitchShifter::energyFloor) * inverseRootE - s.penalties[a];
            if (score > p.bestScore)
            {
                p.bestScore = score;
                p.bestU = u;
            }
        }
    }

    p.q = q;
    p.next = a;
}

template <class A>
void ShifterRun<A>::chooseSearch (PitchShifter& s, const LineView& line) noexcept
{
    auto& p = s.pending;
    if (p.plain || p.silent || p.chosen)
        return;

    advanceSearch (s, std::numeric_limits<int>::max());

    const double e = s.centreOffset;
    const double half = s.search * 0.5;
    const double norm = half > 1.0 ? half : 1.0;
    double sc[3];
    s.fineScores (line, p.at - (p.bestU - 1), p.r, p.inverseRootE, sc);
    for (int m = 0; m < 3; ++m)
    {
        const int64_t u = p.bestU - 1 + m;
        sc[m] = sc[m] - std::abs ((double) u - e) * s.distancePenalty / norm;
    }

    p.offset = PitchShifter::peakOffset ((double) p.bestU, sc, p.phi);
    p.chosen = true;
}

template <class A>
void ShifterRun<A>::finishSearch (PitchShifter& s, const LineView& line) noexcept
{
    auto& p = s.pending;
    const int k = p.head;
    const int64_t n = p.at;
    chooseSearch (s, line);
    p.at = -1;
    s.lastReseed = n;

    if (p.plain)
    {
        s.reseedHeadPlain (k, line, n);
        return;
    }

    s.headOffset[k] = p.silent ? s.centreOffset : p.offset;
    s.headPhase[k] = 0;
}

template <class A>
bool ShifterRun<A>::pendingFor (const PitchShifter& s, int k, const LineView& line, int64_t n) noexcept
{
    const auto& p = s.pending;
    const int j = 1 - k;
    return p.at == n && p.head == k && p.otherOffset == s.headOffset[j] && p.otherPhase == s.headPhase[j]
        && p.samples == line.samples && p.size == line.size && p.startSample == line.startSample
        && p.rate == s.rate && p.centre == s.centreOffset && p.weight == s.distancePenalty
        && p.search == s.search && p.stride == s.stride && p.match == s.match;
}

template <class A>
void ShifterRun<A>::reseed (PitchShifter& s, int k, const LineView& line, int64_t n) noexcept
{
    if (! pendingFor (s, k, line, n))
        beginSearch (s, k, line, n);
    finishSearch (s, line);
}

template <class A>
void ShifterRun<A>::searchAhead (PitchShifter& s, const LineView& line, int64_t next, int64_t written) noexcept
{
    // The head whose grain ends first reseeds at `at`, when its search looks at the other head as
    // it will then stand (head 1's looks at head 0 one sample on). The other head reseeded half a
    // grain before, so the search is begun just after that and spread evenly over the half grain.
    if (s.headPhase[0] == s.headPhase[1] || s.headPhase[0] > s.grain || s.headPhase[1] > s.grain)
        return;
    const int k = s.headPhase[0] > s.headPhase[1] ? 0 : 1;
    const int j = 1 - k;
    const int64_t at = next + (s.grain - s.headPhase[k]);
    const int span = std::max (1, s.grain / 2 - 1);
    const int64_t from = at - span;
    if (next <= from || s.headPhase[j] + (at - next) >= s.grain)
        return;

    if (s.pending.at != at || s.pending.head != k)
    {
        // Not in the samples of a reseed, which have work enough of their own.
        if (s.lastReseed > written)
            return;

        // Begun from the other head's phase as the search will find it, and only once every line
        // sample it reads is written.
        const int nowPhase = s.headPhase[j];
        s.headPhase[j] = nowPhase + (int) (at - next) + (k == 1 ? 1 : 0);
        const bool ready = pendingFor (s, k, line, at);
        if (! ready)
            beginSearch (s, k, line, at);
        s.headPhase[j] = nowPhase;
        if (s.pending.reach > written)
        {
            s.pending.at = -1;
            return;
        }
    }

    // The coarse candidates over the first three quarters of the span, sixteen at a time (in a
    // short block the setting up of a step would cost more than the step); the fine scores and
    // the choice in the next call after them.
    constexpr int quantum = 16;
    const int total = s.search / s.stride + 1;
    if (s.pending.next >= total)
    {
        if (! s.pending.chosen)
            chooseSearch (s, line);
        return;
    }
    const int64_t coarseSpan = std::max (1, span * 3 / 4);
    const int64_t share = ((int64_t) total * (next - from) + coarseSpan - 1) / coarseSpan;
    const int until = (int) std::min<int64_t> (total, (share + quantum - 1) / quantum * quantum);
    if (until > s.pending.next)
        advanceSearch (s, until);
}

} // namespace corvane
