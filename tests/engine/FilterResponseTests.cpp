// The voices' filters measured against their designs: the frequency response of each from its
// impulse response (a long one, so that what is cut off is far below the tolerances).
// Butterworth high- and low-passes (Q 1/sqrt 2) through the bilinear transform are
// |H|^2 = 1 / (1 + (tan (w / 2) / tan (w0 / 2))^(+-4)); a Schroeder allpass passes every
// frequency at unit gain, its impulse response -g, then (1 - g^2) g^(k - 1) at k delays.
#include "Allpass.h"
#include "Biquad.h"
#include "FilterCascade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace corvane;

namespace
{
constexpr double pi = 3.14159265358979323846;

/** |H| in dB at `hz` of an impulse response at `sr`. */
double gainDb (const std::vector<double>& h, double hz, double sr)
{
    std::complex<double> sum = 0.0;
    const double w = 2.0 * pi * hz / sr;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar (1.0, -w * (double) n);
    return 20.0 * std::log10 (std::abs (sum));
}

/** How near a measured response must come to the design: 0.01 dB, and in the stop band, where the
    coefficients' single precision moves the response a little, a thousandth of the attenuation. */
double tolerance (double expectedDb)
{
    return 0.01 + 0.001 * std::abs (expectedDb);
}

/** The design's |H| in dB: a second-order Butterworth low-pass (or high-pass) at cutoff fc. */
double butterworthDb (double hz, double fc, double sr, bool highPass)
{
    const double ratio = std::tan (pi * hz / sr) / std::tan (pi * fc / sr);
    const double r4 = std::pow (highPass ? 1.0 / ratio : ratio, 4.0);
    return -10.0 * std::log10 (1.0 + r4);
}

template <typename Step>
std::vector<double> impulseResponse (int length, Step&& step)
{
    std::vector<double> h ((size_t) length);
    for (int n = 0; n < length; ++n)
        h[(size_t) n] = step (n == 0 ? 1.0f : 0.0f);
    return h;
}

struct Design
{
    double sr, fc;
    bool highPass;
};

const Design designs[] = { { 48000.0, 200.0, true }, { 48000.0, 5000.0, false }, { 44100.0, 400.0, true },
                           { 96000.0, 2000.0, false }, { 8000.0, 3600.0, false }, { 384000.0, 2000.0, false } };
const double probes[] = { 0.1, 0.5, 0.9, 1.0, 1.1, 2.0, 4.0 }; // times the cutoff
} // namespace

TEST (FilterResponse, BiquadsAreSecondOrderButterworthsThroughTheBilinearTransform)
{
    for (const auto& d : designs)
    {
        Biquad filter;
        if (d.highPass)
            filter.setHighPass (d.fc, d.sr);
        else
            filter.setLowPass (d.fc, d.sr);
        const auto h = impulseResponse ((int) (d.sr / d.fc * 200.0), [&] (float x) { return (double) filter.process (x); });

        for (const double probe : probes)
        {
            const double hz = probe * d.fc;
            if (hz >= 0.49 * d.sr)
                continue;
            SCOPED_TRACE (testing::Message() << (d.highPass ? "high-pass " : "low-pass ") << d.fc << " Hz at " << d.sr << ", probe " << hz << " Hz");
            const double expected = butterworthDb (hz, d.fc, d.sr, d.highPass);
            EXPECT_NEAR (gainDb (h, hz, d.sr), expected, tolerance (expected));
        }
        EXPECT_NEAR (gainDb (h, d.fc, d.sr), -3.0103, 0.01); // half power at the cutoff
    }
}

TEST (FilterResponse, CascadeIsTheHighPassTimesTheLowPassOnEveryChannel)
{
    // A voice's pair, one channel alone or two side by side, the second channel's filters moved
    // an octave so that the lanes are seen to stay apart.
    using Arch = xsimd::default_arch;
    for (const double sr : { 48000.0, 96000.0, 8000.0 })
    {
        const double hp[2] { 250.0, 500.0 }, lp[2] { 3000.0, 1500.0 };
        Biquad highPass[2], lowPass[2];
        for (int c = 0; c < 2; ++c)
        {
            highPass[c].setHighPass (hp[c], sr);
            lowPass[c].setLowPass (std::min (lp[c], 0.45 * sr), sr);
        }

        const int length = (int) (sr / 250.0 * 200.0);
        std::vector<double> one ((size_t) length), two[2] { std::vector<double> ((size_t) length), std::vector<double> ((size_t) length) };
        struct Nothing { void next() noexcept {} } nothing;

        FilterCascade<Arch, 1> mono (highPass, lowPass);
        mono.run (length, [] (int j, float* x) { x[0] = j == 0 ? 1.0f : 0.0f; }, [&] (int j, const float* y) { one[(size_t) j] = y[0]; }, nothing);
        FilterCascade<Arch, 2> stereo (highPass, lowPass);
        stereo.run (
            length, [] (int j, float* x) { x[0] = x[1] = j == 0 ? 1.0f : 0.0f; },
            [&] (int j, const float* y) {
                two[0][(size_t) j] = y[0];
                two[1][(size_t) j] = y[1];
            },
            nothing);

        for (const double hz : { 60.0, 250.0, 700.0, 1000.0, 1500.0, 3000.0, 3900.0 })
        {
            if (hz >= 0.49 * sr)
                continue;
            for (int c = 0; c < 2; ++c)
            {
                SCOPED_TRACE (testing::Message() << sr << " Hz, channel " << c << ", probe " << hz << " Hz");
                const double expected = butterworthDb (hz, hp[c], sr, true) + butterworthDb (hz, std::min (lp[c], 0.45 * sr), sr, false);
                EXPECT_NEAR (gainDb (two[(size_t) c], hz, sr), expected, tolerance (expected));
                if (c == 0)
                    EXPECT_NEAR (gainDb (one, hz, sr), expected, tolerance (expected));
            }
        }
    }
}

TEST (FilterResponse, AllpassesPassEveryFrequencyAndRingAsDesigned)
{
    struct Case { double seconds; float g; double sr; };
    const Case cases[] = { { 0.005, 0.5f, 48000.0 }, { 0.0127, 0.2f, 48000.0 }, { 0.0071, 0.5f, 44100.0 }, { 0.0113, 0.5f, 8000.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.seconds * 1000.0 << " ms, g " << c.g << " at " << c.sr);
        Allpass allpass;
        allpass.prepare (c.seconds, c.g, c.sr);
        const int m = allpass.getLength();
        EXPECT_EQ (m, (int) std::lround (c.seconds * c.sr));

        const auto h = impulseResponse (m * 60, [&] (float x) { return (double) allpass.process (x); });
        const double g = c.g;
        for (int n = 0; n < (int) h.size(); ++n)
        {
            const double expected = n == 0 ? -g : (n % m == 0 ? (1.0 - g * g) * std::pow (g, n / m - 1) : 0.0);
            ASSERT_NEAR (h[(size_t) n], expected, 1e-6) << "sample " << n;
        }
        for (const double hz : { 50.0, 333.0, 1000.0, 2500.0, 0.3 * c.sr })
            EXPECT_NEAR (gainDb (h, hz, c.sr), 0.0, 0.01) << hz << " Hz";
    }
}
