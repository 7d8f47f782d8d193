#include "TestSignals.h"
#include "Formant.h"

#include <cmath>

namespace corvane::render
{

namespace
{
    constexpr double twoPi = 6.283185307179586;

    juce::AudioBuffer<float> silence (double sampleRate, double seconds)
    {
        juce::AudioBuffer<float> buffer (1, (int) std::lround (sampleRate * seconds));
        buffer.clear();
        return buffer;
    }
}

juce::AudioBuffer<float> makeImpulse (double sampleRate)
{
    auto buffer = silence (sampleRate, 1.0);
    buffer.setSample (0, (int) std::lround (0.1 * sampleRate), 1.0f);
    return buffer;
}

juce::AudioBuffer<float> makeToneBurst (double sampleRate)
{
    auto buffer = silence (sampleRate, 1.0);
    const auto start = (int) std::lround (0.1 * sampleRate);
    const auto length = (int) std::lround (0.25 * sampleRate);
    const auto fade = (int) std::lround (0.005 * sampleRate);

    for (int i = 0; i < length && start + i < buffer.getNumSamples(); ++i)
    {
        const auto ramp = std::min ({ 1.0, (double) i / fade, (double) (length - 1 - i) / fade });
        buffer.setSample (0, start + i, (float) (0.5 * ramp * std::sin (twoPi * 440.0 * i / sampleRate)));
    }

    return buffer;
}

namespace
{
    struct Syllable
    {
        double start, length, pitchFrom, pitchTo;
        double f1, f2, f3;
    };

    /** Sings the syllables into a mono buffer of `seconds` and scales it to peak at -6 dBFS. */
    template <size_t count>
    juce::AudioBuffer<float> sing (double sampleRate, double seconds, const Syllable (&syllables)[count])
    {
        auto buffer = silence (sampleRate, seconds);
        auto* out = buffer.getWritePointer (0);
        const auto fade = 0.03;
        double phase = 0.0;

        for (const auto& s : syllables)
        {
            Formant formants[] = { { s.f1, 90.0, sampleRate }, { s.f2, 110.0, sampleRate }, { s.f3, 160.0, sampleRate } };

            const auto first = (int) std::lround (s.start * sampleRate);
            const auto samples = (int) std::lround (s.length * sampleRate);

            for (int i = 0; i < samples && first + i < buffer.getNumSamples(); ++i)
            {
                const auto t = (double) i / sampleRate;
                const auto progress = t / s.length;
                const auto vibrato = 1.0 + 0.006 * std::sin (twoPi * 5.5 * t) * std::min (1.0, t / 0.15);
                const auto pitch = (s.pitchFrom + (s.pitchTo - s.pitchFrom) * progress) * vibrato;
                phase += pitch / sampleRate;
                phase -= std::floor (phase);

                // Glottal pulse: a smoothed, asymmetric pulse rich in harmonics.
                const auto pulse = phase < 0.4 ? std::sin (juce::MathConstants<double>::pi * phase / 0.4) : 0.0;
                const auto source = pulse * pulse - 0.25;

                double voiced = 0.0;
                for (auto& f : formants)
                    voiced += f.process (source);

                const auto envelope = std::min ({ 1.0, t / fade, (s.length - t) / fade }) * (1.0 - 0.3 * progress);
                out[first + i] += (float) (voiced * envelope * 2.2);
            }
        }

        const auto peak = buffer.getMagnitude (0, buffer.getNumSamples());
        if (peak > 0.0f)
            buffer.applyGain (0.5f / peak);

        return buffer;
    }
}

juce::AudioBuffer<float> makeVoicePhrase (double sampleRate)
{
    // "la - la - lo ... ah", with gaps for the echoes to come up in.
    const Syllable syllables[] = {
        { 0.10, 0.32, 220.0, 233.0, 730.0, 1090.0, 2440.0 },
        { 0.52, 0.30, 247.0, 247.0, 660.0, 1720.0, 2410.0 },
        { 0.95, 0.55, 262.0, 220.0, 570.0, 840.0, 2410.0 },
        { 1.95, 0.80, 196.0, 208.0, 730.0, 1090.0, 2440.0 },
    };

    return sing (sampleRate, 3.0, syllables);
}

juce::AudioBuffer<float> makeSungNote (double sampleRate)
{
    // One "ah" on A3.
    const Syllable note[] = { { 0.10, 0.40, 220.0, 220.0, 730.0, 1090.0, 2440.0 } };
    return sing (sampleRate, 1.0, note);
}

} // namespace corvane::render
