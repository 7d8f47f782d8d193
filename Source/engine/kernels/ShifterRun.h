#pragma once

// The pitch shifter's reads and its reseed search for the instruction set A.
#include "../PitchShifter.h"
#include "../Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane
{

template <class A>
struct ShifterRun
{
    /** Heads side by side: two (one shifter's, or a 128-bit register of them) or four (a voice's
        two shifters: left head 0, left head 1, right head 0, right head 1). */
    using Pair = xsimd::batch<double, typename simd::Narrow<A>::type>;
    using Heads = xsimd::batch<double, A>;
    static_assert (Pair::size == 2, "a 128-bit register holds a shifter's two heads");
    static constexpr int headsPerRegister = (int) Heads::size;
    static constexpr int registers = 4 / headsPerRegister;

    //==============================================================================================
    // The read's arithmetic, lane by lane for any number of heads.

    /** The Catmull-Rom reads at fractions t from taps a, b, c, d around each head's position. */
    template <class V>
    static V interpolate (V a, V b, V c, V d, V t) noexcept
    {
        const V cubic = ((a - V (2.5) * b) + V (2.0) * c) - V (0.5) * d;
        const V square = V (1.5) * (b - c) + V (0.5) * (d - a);
        const V y = (cubic + square * t) * t;
        return (y + V (0.5) * (c - a)) * t + b;
    }

    /** The windows 0.5 - 0.5 re of the phasors' present phase. */
    template <class V>
    static V windowOf (V re) noexcept
    {
        return V (0.5) - V (0.5) * re;
    }

    /** The phasors (re, im) one sample on. */
    template <class V>
    static void rotate (V& re, V& im, V stepRe, V stepIm) noexcept
    {
        const V nextRe = re * stepRe - im * stepIm;
        im = im * stepRe + re * stepIm;
        re = nextRe;
    }

    /** The four taps from head[0 .. V::size - 1] on, as doubles: a holds every head's first tap,
        b its second, ... */
    template <class V>
    static void taps (const float* const* head, V& a, V& b, V& c, V& d) noexcept
    {
        if constexpr (V::size == 2)
        {
            const V ab0 = V::load_unaligned (head[0]), cd0 = V::load_unaligned (head[0] + 2);
            const V ab1 = V::load_unaligned (head[1]), cd1 = V::load_unaligned (head[1] + 2);
            a = xsimd::zip_lo (ab0, ab1);
            b = xsimd::zip_hi (ab0, ab1);
            c = xsimd::zip_lo (cd0, cd1);
            d = xsimd::zip_hi (cd0, cd1);
        }
        else
        {
            static_assert (V::size == 4, "two or four heads");
            // Transposed as floats, four at a time, then widened.
            using Q = simd::Quad<A>;
            using QD = xsimd::batch<double, typename Q::arch_type>;
            const Q t0 = Q::load_unaligned (head[0]), t1 = Q::load_unaligned (head[1]);
            const Q t2 = Q::load_unaligned (head[2]), t3 = Q::load_unaligned (head[3]);
            const auto pairs = [] (Q lo, Q hi, bool high) {
                const QD l = xsimd::bitwise_cast<QD> (lo), h = xsimd::bitwise_cast<QD> (hi);
                return xsimd::bitwise_cast<Q> (high ? xsimd::zip_hi (l, h) : xsimd::zip_lo (l, h));
            };
            const Q ab01 = xsimd::zip_lo (t0, t1), ab23 = xsimd::zip_lo (t2, t3);  // a0 a1 b0 b1, a2 a3 b2 b3
            const Q cd01 = xsimd::zip_hi (t0, t1), cd23 = xsimd::zip_hi (t2, t3);
            alignas (16) float rows[4][4];
            pairs (ab01, ab23, false).store_aligned (rows[0]);
            pairs (ab01, ab23, true).store_aligned (rows[1]);
            pairs (cd01, cd23, false).store_aligned (rows[2]);
            pairs (cd01, cd23, true).store_aligned (rows[3]);
            a = V::load_aligned (rows[0]);
            b = V::load_aligned (rows[1]);
            c = V::load_aligned (rows[2]);
            d = V::load_aligned (rows[3]);
        }
    }

    //==============================================================================================
    /** PitchShifter::read: one sample, both heads side by side in the two lanes. */
    static float read (PitchShifter& s, const LineView& line, int64_t n) noexcept
    {
        const int size = line.size;

        // Head 1's search looks at head 0 as it stands after this sample's read.
        if (s.headPhase[0] >= s.grain)
            reseed (s, 0, line, n);
        if (s.headPhase[1] >= s.grain)
        {
            ++s.headPhase[0];
            reseed (s, 1, line, n);
            --s.headPhase[0];
        }

        for (int k = 0; k < 2; ++k)
        {
            // The position steps by 1 + rate per sample; it is placed afresh at each grain start or
            // whenever the head was moved or the samples did not follow on.
            if (s.nextSample[k] != n || s.window[k].phase != s.headPhase[k] || s.placedSize != size)
                s.placeHead (k, line, n);
        }

        const float* samples = line.samples;
        const bool inside0 = s.readIndex[0] - 1 >= line.startSample && s.readSlot[0] >= 1 && s.readSlot[0] + 2 < size;
        const bool inside1 = s.readIndex[1] - 1 >= line.startSample && s.readSlot[1] >= 1 && s.readSlot[1] + 2 < size;

        // Four taps a, b, c, d around each head's position; at the line's ends and before the
        // voice's start they are fetched one by one.
        Pair a, b, c, d;
        if (inside0 && inside1)
        {
            const float* heads[2] { samples + s.readSlot[0] - 1, samples + s.readSlot[1] - 1 };
            taps (heads, a, b, c, d);
        }
        else
        {
            alignas (16) double tap[4][2];
            for (int k = 0; k < 2; ++k)
                for (int o = 0; o < 4; ++o)
                {
                    int slot = s.readSlot[k] + o - 1;
                    slot = slot < 0 ? slot + size : (slot >= size ? slot - size : slot);
                    tap[o][k] = s.readIndex[k] + o - 1 < line.startSample ? 0.0 : samples[slot];
                }
            a = Pair::load_aligned (tap[0]);
            b = Pair::load_aligned (tap[1]);
            c = Pair::load_aligned (tap[2]);
            d = Pair::load_aligned (tap[3]);
        }

        Pair re { s.window[0].re, s.window[1].re }, im { s.window[0].im, s.window[1].im };
        const Pair stepRe { s.window[0].stepRe, s.window[1].stepRe }, stepIm { s.window[0].stepIm, s.window[1].stepIm };
        const Pair y = interpolate (a, b, c, d, Pair::load_unaligned (s.readFraction));
        const Pair w = windowOf (re);
        rotate (re, im, stepRe, stepIm);
        alignas (16) double yw[2], reOut[2], imOut[2];
        (y * w).store_aligned (yw);
        re.store_aligned (reOut);
        im.store_aligned (imOut);
        const float result = (float) (yw[0] + yw[1]);
        for (int h = 0; h < 2; ++h)
        {
            s.window[h].re = reOut[h];
            s.window[h].im = imOut[h];
            ++s.window[h].phase;
        }

        for (int k = 0; k < 2; ++k)
        {
            ++s.headPhase[k];
            double fraction = s.readFraction[k] + s.rate;
            int step = 1;
            if (fraction >= 1.0)
            {
                fraction -= 1.0;
                ++step;
            }
            else if (fraction < 0.0)
            {
                fraction += 1.0;
                --step;
            }
            s.readFraction[k] = fraction;
            s.readIndex[k] += step;
            const int nextSlot = s.readSlot[k] + step;
            s.readSlot[k] = nextSlot >= size ? nextSlot - size : nextSlot;
            s.nextSample[k] = n + 1;
        }

        return result;
    }

    //==============================================================================================
    /** A voice's two shifters through a stretch (PitchShifter::stretchFrom) with their four heads
        side by side: the taps, the Catmull-Rom read, the window phasors and the fraction's carry
        are each an operation for a register of heads. Every lane does what read() does for its
        head, in the same order, so the output is read()'s bit for bit. */
    static void readStretch (PitchShifter& left, const float* const (&leftTaps)[2], float* leftOut,
                             PitchShifter& right, const float* const (&rightTaps)[2], float* rightOut, int stretch) noexcept
    {
        using V = Heads;
        constexpr int per = headsPerRegister;
        PitchShifter* const shifter[2] { &left, &right };
        // A register of one field of the heads r * per .. r * per + per - 1, put together in
        // registers (one loaded from values just stored one by one would wait for the stores).
        const auto lanesOf = [&] (auto value, int r) {
            const auto of = [&] (int i) { return value (*shifter[(r * per + i) / 2], (r * per + i) % 2); };
            if constexpr (per == 4)
                return V { of (0), of (1), of (2), of (3) };
            else
                return V { of (0), of (1) };
        };

        V fractions[registers], rates[registers];
        for (int r = 0; r < registers; ++r)
        {
            fractions[r] = lanesOf ([] (PitchShifter& s, int k) { return s.readFraction[k]; }, r);
            rates[r] = lanesOf ([] (PitchShifter& s, int) { return s.rate; }, r);
        }

        // Each head's first tap, held apart (not in an array the loop writes) so that they stay in
        // registers.
        const float *head0 = leftTaps[0], *head1 = leftTaps[1], *head2 = rightTaps[0], *head3 = rightTaps[1];
        using Steps = xsimd::batch<int64_t, A>;

        // The windows 0.5 - 0.5 re of the heads' phasors, which step on a sample at a time.
        V re[registers], im[registers], stepRe[registers], stepIm[registers];
        for (int r = 0; r < registers; ++r)
        {
            re[r] = lanesOf ([] (PitchShifter& s, int k) { return s.window[k].re; }, r);
            im[r] = lanesOf ([] (PitchShifter& s, int k) { return s.window[k].im; }, r);
            stepRe[r] = lanesOf ([] (PitchShifter& s, int k) { return s.window[k].stepRe; }, r);
            stepIm[r] = lanesOf ([] (PitchShifter& s, int k) { return s.window[k].stepIm; }, r);
        }

        // The stretch sample by sample. One sample: each head's read under its window, in
        // `products`; the phasors, the fractions and the read addresses step on.
        const auto sample = [&] (V (&products)[registers]) {
            V w[registers];
            for (int r = 0; r < registers; ++r)
            {
                w[r] = windowOf (re[r]);
                rotate (re[r], im[r], stepRe[r], stepIm[r]);
            }

            alignas (32) int64_t steps[4];
            const float* const head[4] { head0, head1, head2, head3 };
            for (int r = 0; r < registers; ++r)
            {
                V a, b, c, d;
                taps (head + r * per, a, b, c, d);
                const V y = interpolate (a, b, c, d, fractions[r]);

                const V stepped = fractions[r] + rates[r];
                const auto carry = stepped >= V (1.0);
                fractions[r] = xsimd::select (carry, stepped - V (1.0), stepped);
                // A carried lane's mask is all ones, -1 as an integer: that head steps two samples.
                const V carryBits = xsimd::bitwise_cast (carry);
                (Steps (1) - xsimd::bitwise_cast<Steps> (carryBits)).store_aligned (steps + r * per);
                products[r] = y * w[r];
            }
            head0 += steps[0];
            head1 += steps[1];
            head2 += steps[2];
            head3 += steps[3];
        };

        // Each shifter's two heads summed (left head 0 + left head 1, right head 0 + right
        // head 1), two samples at a time: sums holds left i, left i + 1, right i, right i + 1.
        const auto store = [&] (int i, const double (&sums)[4]) {
            leftOut[i] = (float) sums[0];
            leftOut[i + 1] = (float) sums[1];
            rightOut[i] = (float) sums[2];
            rightOut[i + 1] = (float) sums[3];
        };
        int i = 0;
        for (; i + 2 <= stretch; i += 2)
        {
            V first[registers], second[registers];
            sample (first);
            sample (second);
            alignas (32) double sums[4];
            if constexpr (registers == 2)
            {
                sums[0] = xsimd::hadd (first[0]);
                sums[1] = xsimd::hadd (second[0]);
                sums[2] = xsimd::hadd (first[1]);
                sums[3] = xsimd::hadd (second[1]);
            }
            else
            {
                // Lanes 0 + 1 and 2 + 3 of each sample; the first's in lanes 0 and 2, the
                // second's in lanes 1 and 3.
                const auto swapped = xsimd::batch_constant<xsimd::batch<uint64_t, A>, 1, 0, 3, 2> {};
                const V a = first[0] + xsimd::swizzle (first[0], swapped);
                const V b = second[0] + xsimd::swizzle (second[0], swapped);
                xsimd::select (xsimd::batch_bool_constant<V, true, false, true, false> {}, a, b).store_aligned (sums);
            }
            store (i, sums);
        }
        if (i < stretch)
        {
            V only[registers];
            sample (only);
            if constexpr (registers == 2)
            {
                leftOut[i] = (float) xsimd::hadd (only[0]);
                rightOut[i] = (float) xsimd::hadd (only[1]);
            }
            else
            {
                alignas (32) double sums[4];
                (only[0] + xsimd::swizzle (only[0], xsimd::batch_constant<xsimd::batch<uint64_t, A>, 1, 0, 3, 2> {})).store_aligned (sums);
                leftOut[i] = (float) sums[0];
                rightOut[i] = (float) sums[2];
            }
        }

        alignas (32) double reOut[4], imOut[4], fractionOut[4];
        for (int r = 0; r < registers; ++r)
        {
            re[r].store_aligned (reOut + r * per);
            im[r].store_aligned (imOut + r * per);
        }
        for (int r = 0; r < registers; ++r)
            fractions[r].store_aligned (fractionOut + r * per);

        for (int k = 0; k < 2; ++k)
        {
            left.window[k].re = reOut[k];
            left.window[k].im = imOut[k];
            left.readFraction[k] = fractionOut[k];
            right.window[k].re = reOut[k + 2];
            right.window[k].im = imOut[k + 2];
            right.readFraction[k] = fractionOut[k + 2];
        }
        left.readSlot[0] += (int) (head0 - leftTaps[0]);
        left.readSlot[1] += (int) (head1 - leftTaps[1]);
        right.readSlot[0] += (int) (head2 - rightTaps[0]);
        right.readSlot[1] += (int) (head3 - rightTaps[1]);
    }

    /** How many samples from n on both heads of s can read in one loop (at most `most`), and where
        each head's first taps are for it; 0 when sample n needs read(). A stretch is one in which
        neither head starts a grain or needs placing and both read whole taps (the slots climb by at
        most two a sample and never wrap in it): inside the line, or before the voice's start all
        the way through, its taps then zeros from `silence` as read() fetches them one by one. */
    static int stretchFrom (const PitchShifter& s, const LineView& line, int64_t n, int most, const float* (&taps)[2]) noexcept
    {
        constexpr int silentStretchMost = 256;
        alignas (32) static const float silence[2 * silentStretchMost + 8] {};
        const int size = line.size;
        if (! (s.rate >= 0.0 && s.rate < 1.0) || s.placedSize != size)
            return 0;

        int stretch = std::min (most, std::min (s.grain - s.headPhase[0], s.grain - s.headPhase[1]));
        for (int k = 0; k < 2; ++k)
        {
            if (s.nextSample[k] != n || s.window[k].phase != s.headPhase[k] || s.readSlot[k] < 1)
                return 0;
            stretch = std::min (stretch, (size - 3 - s.readSlot[k]) / 2);
            if (s.readIndex[k] - 1 >= line.startSample)
            {
                taps[k] = line.samples + s.readSlot[k] - 1;
            }
            else
            {
                // The last tap read, readIndex + 2 stretch at most, stays short of the start.
                const int64_t room = (line.startSample - s.readIndex[k] - 2) / 2;
                if (room < 1)
                    return 0;
                stretch = (int) std::min<int64_t> ({ stretch, room, silentStretchMost });
                taps[k] = silence;
            }
        }
        return std::max (stretch, 0);
    }

    /** The heads' phases, indexes and samples moved on past a stretch. */
    static void finishStretch (PitchShifter& s, int64_t n, int stretch, const int (&slotBefore)[2]) noexcept
    {
        for (int k = 0; k < 2; ++k)
        {
            s.window[k].phase += stretch;
            s.headPhase[k] += stretch;
            s.readIndex[k] += s.readSlot[k] - slotBefore[k];
            s.nextSample[k] = n + stretch;
        }
    }

    /** PitchShifter::readRuns. */
    static void readRuns (PitchShifter& left, const LineView& leftLine, float* leftOut,
                          PitchShifter& right, const LineView& rightLine, float* rightOut,
                          int64_t n0, int count) noexcept
    {
        int j = 0;
        while (j < count)
        {
            const int64_t n = n0 + j;
            const float* leftTaps[2] {};
            const float* rightTaps[2] {};
            const int stretch = std::min (stretchFrom (left, leftLine, n, count - j, leftTaps),
                                          stretchFrom (right, rightLine, n, count - j, rightTaps));
            if (stretch < 1)
            {
                leftOut[j] = read (left, leftLine, n);
                rightOut[j] = read (right, rightLine, n);
                ++j;
                continue;
            }

            const int leftBefore[2] { left.readSlot[0], left.readSlot[1] };
            const int rightBefore[2] { right.readSlot[0], right.readSlot[1] };
            readStretch (left, leftTaps, leftOut + j, right, rightTaps, rightOut + j, stretch);
            finishStretch (left, n, stretch, leftBefore);
            finishStretch (right, n, stretch, rightBefore);
            j += stretch;
        }
    }

    /** PitchShifter::readPiece: the lines hold the samples before n0. */
    static void readPiece (PitchShifter& left, const LineView& leftLine, float* leftOut,
                           PitchShifter& right, const LineView& rightLine, float* rightOut,
                           int64_t n0, int count) noexcept
    {
        readRuns (left, leftLine, leftOut, right, rightLine, rightOut, n0, count);
        searchAhead (left, leftLine, n0 + count, n0 - 1, false);
        searchAhead (right, rightLine, n0 + count, n0 - 1, true);
    }

    /** PitchShifter::reseedHead: the search under way for this head and sample, finished, or a
        fresh one. */
    static void reseed (PitchShifter& s, int k, const LineView& line, int64_t n) noexcept;

    /** Takes the next reseed's search on by the share of it that falls on the samples up to
        `next`, where the line is written as far as `written`; the second of a voice's shifters
        takes its steps between the first's. */
    static void searchAhead (PitchShifter& s, const LineView& line, int64_t next, int64_t written, bool second) noexcept;

    static void beginSearch (PitchShifter& s, int k, const LineView& line, int64_t n) noexcept;
    /** The first coarse candidate's samples, where they are not gathered yet. */
    static void gatherFirst (PitchShifter& s, const LineView& line) noexcept;
    /** The energies of the search's reference and first candidate (a silent reference: done). */
    static void measureSearch (PitchShifter& s, const LineView& line) noexcept;
    /** The candidates' samples from candidates[need] up to those gathered already. */
    static void gatherCandidates (PitchShifter& s, const LineView& line, int need) noexcept;
    static void advanceSearch (PitchShifter& s, const LineView& line, int until) noexcept;
    /** The fine sums taken on by up to `count` samples of the match window (all of them where
        the candidates cannot be summed side by side). */
    static void fineStep (PitchShifter& s, const LineView& line, int count) noexcept;
    static void chooseSearch (PitchShifter& s, const LineView& line) noexcept;
    static void finishSearch (PitchShifter& s, const LineView& line) noexcept;
    static bool pendingFor (const PitchShifter& s, int k, const LineView& line, int64_t n) noexcept;
};

} // namespace corvane
