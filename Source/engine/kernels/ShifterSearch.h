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

// The search in steps, so that it can be spread over the samples before it lands: begin (the
// reference gathered), gatherFirst (the first candidate's samples), measure (their energies),
// advance (the coarse candidates four at a time up to a given one, gathering the line's samples
// as it comes to them), fineStep (the fine sums around the best, a stretch of the match window at
// a time) and choose (the peak). However it is split, each candidate goes through the same
// operations in the same order, so the result is the same.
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
    // Candidates u = lo + a st, a = 0 .. coarseSteps; taps i = 0, st, 2 st, ... below match. Setup
    // keeps them within the scratch; sizes written into the shifter since are held to it as well.
    const int matchTaps = std::min ((s.match + st - 1) / st, PitchShifter::scratchCapacity / 2);
    const int coarseSteps = std::min (s.search / st, PitchShifter::scratchCapacity - matchTaps);

    const double otherPosition = (double) n - (s.headOffset[j] - s.headPhase[j] * s.rate);
    const double whole = std::floor (otherPosition);
    p.r = (int64_t) whole;
    p.phi = otherPosition - whole;
    p.lo = (int64_t) std::floor (s.centreOffset - s.search * 0.5);
    p.reach = std::max (n - p.lo + s.match + 3, p.r + s.match);

    // candidates[m] = x(n - lo + (m - coarseSteps) st): candidate a starts at m = coarseSteps - a.
    // The reference now, the candidates as the steps come to them.
    p.coarseSteps = coarseSteps;
    p.matchTaps = matchTaps;
    p.base = n - p.lo - (int64_t) coarseSteps * st;
    p.baseSlot = (int) (((p.base % line.size) + line.size) % line.size);
    s.gather (line, p.r, st, matchTaps, s.reference);
    p.gathered = coarseSteps + matchTaps;
}

template <class A>
void ShifterRun<A>::gatherFirst (PitchShifter& s, const LineView& line) noexcept
{
    auto& p = s.pending;
    if (p.gathered <= p.coarseSteps)
        return;
    s.gather (line, p.at - p.lo, s.stride, p.matchTaps, s.candidates + p.coarseSteps);
    p.gathered = p.coarseSteps;
}

template <class A>
void ShifterRun<A>::measureSearch (PitchShifter& s, const LineView& line) noexcept
{
    auto& p = s.pending;
    if (p.measured)
        return;
    gatherFirst (s, line);
    p.measured = true;

    // The reference's energy and the first candidate's, side by side (two chains of additions).
    const float* const first = s.candidates + p.coarseSteps;
    const float* const reference = s.reference;
    double energy = 0.0, q = 0.0;
    for (int b = 0; b < p.matchTaps; ++b)
    {
        energy += (double) reference[b] * reference[b];
        q += (double) first[b] * first[b];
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
void ShifterRun<A>::gatherCandidates (PitchShifter& s, const LineView& line, int need) noexcept
{
    auto& p = s.pending;
    if (need >= p.gathered)
        return;
    const int st = s.stride;
    const int64_t first = p.base + (int64_t) need * st;
    if (first >= line.startSample)
    {
        const int slot = p.baseSlot + need * st; // need st < the line's size
        s.gatherLive (line, slot < line.size ? slot : slot - line.size, st, p.gathered - need, s.candidates + need);
    }
    else
    {
        s.gather (line, first, st, p.gathered - need, s.candidates + need);
    }
    p.gathered = need;
}

template <class A>
void ShifterRun<A>::advanceSearch (PitchShifter& s, const LineView& line, int until) noexcept
{
    using V = Heads;
    constexpr int per = headsPerRegister;
    auto& p = s.pending;
    measureSearch (s, line);
    if (p.silent)
        return;

    const int st = s.stride;
    const int coarseSteps = p.coarseSteps;
    const int matchTaps = p.matchTaps;

    // The samples of the candidates up to the last this call may reach (four at a time may pass
    // `until` by three), gathered where they are not yet.
    const int reached = until > coarseSteps ? coarseSteps : std::min (coarseSteps, until + 3);
    gatherCandidates (s, line, coarseSteps - reached);

    const float* const candidates = s.candidates;
    const float* const reference = s.reference;
    const double inverseRootE = p.inverseRootE;
    // What the loop carries from candidate to candidate, in locals (so in registers).
    double q = p.q, bestScore = p.bestScore;
    int64_t bestU = p.bestU;
    const int64_t lo = p.lo;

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
        double energies[4];
        alignas (32) double scores[4];
        search::dots<A, 4> (candidates + coarseSteps - a, reference, matchTaps, products);
        for (int g = 0; g < 4; ++g)
        {
            stepEnergy (a + g);
            energies[g] = q;
        }
        for (int pair = 0; pair < 4; pair += per)
        {
            // Put together in registers (loading values just stored one by one waits for the stores).
            V c, e;
            if constexpr (per == 4)
            {
                c = V { (double) products[0], (double) products[1], (double) products[2], (double) products[3] };
                e = V { energies[0], energies[1], energies[2], energies[3] };
            }
            else
            {
                c = V { (double) products[pair], (double) products[pair + 1] };
                e = V { energies[pair], energies[pair + 1] };
            }
            const V qq = simd::greaterOf (e, V (0.0)) + V (PitchShifter::energyFloor);
            const V score = c / xsimd::sqrt (qq) * V (inverseRootE) - V::load_unaligned (s.penalties + a + pair);
            score.store_aligned (scores + pair);
        }

        for (int g = 0; g < 4; ++g)
        {
            if (scores[g] > bestScore)
            {
                bestScore = scores[g];
                bestU = lo + (int64_t) (a + g) * st;
            }
        }
    }

    // The last few, one at a time.
    if (until > coarseSteps)
    {
        for (; a <= coarseSteps; ++a)
        {
            stepEnergy (a);
            const int64_t u = lo + (int64_t) a * st;
            float dot[1];
            search::dots<A, 1> (candidates + coarseSteps - a, reference, matchTaps, dot);
            const double c = dot[0];
            const double score = c / std::sqrt ((q > 0.0 ? q : 0.0) + PitchShifter::energyFloor) * inverseRootE - s.penalties[a];
            if (score > bestScore)
            {
                bestScore = score;
                bestU = u;
            }
        }
    }

    p.q = q;
    p.bestScore = bestScore;
    p.bestU = bestU;
    p.next = a;
}

template <class A>
void ShifterRun<A>::fineStep (PitchShifter& s, const LineView& line, int count) noexcept
{
    auto& p = s.pending;
    if (p.fineDone >= s.match)
        return;

    // The candidates u0 - 1, u0, u0 + 1 around the best, u0: their windows start at firstStart,
    // firstStart - 1 and firstStart - 2.
    const int64_t firstStart = p.at - (p.bestU - 1);
    if (p.fineDone == 0 && ! s.fineSideBySide (line, firstStart, p.r))
    {
        for (int m = 0; m < 3; ++m)
            p.fine[m] = s.fineScore (line, firstStart - m, p.r, p.inverseRootE);
        p.fineWhole = true;
        p.fineDone = s.match;
        return;
    }

    if (p.fineDone == 0)
        for (int m = 0; m < 3; ++m)
            p.fineC[m] = 0.0, p.fineQ[m] = PitchShifter::energyFloor;
    const int to = std::min (s.match, p.fineDone + count);
    s.fineSums (line, firstStart, p.r, p.fineDone, to, p.fineC, p.fineQ);
    p.fineDone = to;
}

template <class A>
void ShifterRun<A>::chooseSearch (PitchShifter& s, const LineView& line) noexcept
{
    auto& p = s.pending;
    measureSearch (s, line);
    if (p.silent || p.chosen)
        return;

    advanceSearch (s, line, std::numeric_limits<int>::max());
    fineStep (s, line, s.match);

    const double e = s.centreOffset;
    const double half = s.search * 0.5;
    const double norm = half > 1.0 ? half : 1.0;
    double sc[3];
    for (int m = 0; m < 3; ++m)
    {
        const int64_t u = p.bestU - 1 + m;
        const double fine = p.fineWhole ? p.fine[m]
                                        : p.fineC[m] / std::sqrt (p.fineQ[m]) * p.inverseRootE / std::sqrt ((double) s.stride);
        sc[m] = fine - std::abs ((double) u - e) * s.distancePenalty / norm;
    }

    p.offset = PitchShifter::peakOffset ((double) p.bestU, sc, p.phi);
    p.chosen = true;
}

template <class A>
void ShifterRun<A>::finishSearch (PitchShifter& s, const LineView& line) noexcept
{
    auto& p = s.pending;
    const int k = p.head;
    chooseSearch (s, line);
    p.at = -1;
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
void ShifterRun<A>::searchAhead (PitchShifter& s, const LineView& line, int64_t next, int64_t written, bool second) noexcept
{
    // The head whose grain ends first reseeds at `at`, when its search looks at the other head as
    // it will then stand (head 1's looks at head 0 one sample on). The other head reseeded half a
    // grain before, so the search is begun just after that and spread evenly over the first three
    // quarters of the half grain, in steps of about the same cost: the reference gathered, the
    // first candidate gathered, their energies, the coarse candidates sixteen at a time, the fine
    // sums a stretch of the match window at a time (the last one with the choice).
    if (s.headPhase[0] == s.headPhase[1] || s.headPhase[0] > s.grain || s.headPhase[1] > s.grain)
        return;
    const int k = s.headPhase[0] > s.headPhase[1] ? 0 : 1;
    const int j = 1 - k;
    const int64_t at = next + (s.grain - s.headPhase[k]);
    const int span = std::max (1, s.grain / 2 - 1);
    const int64_t from = at - span;
    if (next <= from || s.headPhase[j] + (at - next) >= s.grain)
        return;

    auto& p = s.pending;
    constexpr int quantum = 16;
    constexpr int fineStretch = 96;
    constexpr int gatherStretch = 160; // candidates' samples gathered in one pass (the processor streams them)
    if (p.at == at && p.head == k)
    {
        if (p.chosen || next < p.nextDue)
            return; // done, or no step due yet
    }
    else
    {
        // The steps and the stretch of samples they are spread over; the second shifter's fall
        // half a step after the first's.
        const int64_t window = std::max (1, span * 3 / 4);
        const int coarseTotal = s.search / s.stride + 1;
        const int gatherSteps = (coarseTotal - 1 + gatherStretch - 1) / gatherStretch;
        const int steps = 3 + gatherSteps + (coarseTotal + quantum - 1) / quantum + (s.match + fineStretch - 1) / fineStretch;
        const int64_t lag = second ? window / (2 * steps) : 0;
        if (next - from <= lag)
            return;

        // Begun from the other head's phase as the search will find it, and only once every line
        // sample it reads is written.
        const int nowPhase = s.headPhase[j];
        s.headPhase[j] = nowPhase + (int) (at - next) + (k == 1 ? 1 : 0);
        beginSearch (s, k, line, at);
        s.headPhase[j] = nowPhase;
        if (p.reach > written)
        {
            p.at = -1;
            return;
        }
        p.steps = steps;
        p.window = window;
        p.begun = from + lag;
        p.taken = 1; // the beginning
        p.nextDue = p.begun + (window + steps - 1) / steps;
        return;
    }

    // Step i is due from sample begun + ceil (i window / steps) on. The steps due by `next` are
    // taken together, in order: the first candidate's samples, the energies, the coarse
    // candidates sixteen to a step while they last, then the fine sums a stretch to a step, and
    // after the last of those the choice.
    const int due = (int) std::min<int64_t> (p.steps, (next - p.begun) * p.steps / p.window + 1);
    const int coarseTotal = p.coarseSteps + 1;
    while (p.taken < due && ! p.chosen)
    {
        const int now = due - p.taken;
        int took = 1;
        if (p.gathered > p.coarseSteps)
        {
            gatherFirst (s, line);
        }
        else if (! p.measured)
        {
            measureSearch (s, line);
            p.chosen = p.silent; // a silent reference: the head goes back to the centre
        }
        else if (p.gathered > 0)
        {
            gatherCandidates (s, line, std::max (0, p.gathered - gatherStretch));
        }
        else if (p.next < coarseTotal)
        {
            took = std::min (now, (coarseTotal - p.next + quantum - 1) / quantum);
            advanceSearch (s, line, std::min (coarseTotal, (p.next / quantum + took) * quantum));
        }
        else if (p.fineDone < s.match)
        {
            took = std::min (now, (s.match - p.fineDone + fineStretch - 1) / fineStretch);
            fineStep (s, line, took * fineStretch);
        }
        if (p.next >= coarseTotal && p.fineDone >= s.match)
            chooseSearch (s, line);
        p.taken += took;
    }
    p.nextDue = p.begun + ((int64_t) p.taken * p.window + p.steps - 1) / p.steps;
}

} // namespace corvane
