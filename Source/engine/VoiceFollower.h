#pragma once

#include <algorithm>
#include <cmath>

namespace corvane
{

/** Follows the presence of the voice in the input, relative to its own decaying peak.
    The envelope (0 = no voice, 1 = voice present) drives the ducking of the echoes. */
class VoiceFollower
{
public:
    /** Sets the sample-rate constants and clears the envelope and the peak. */
    void prepare (double sampleRate) noexcept;

    /** Release time follows the tempo: one eighth note, 0.12 to 0.4 s. */
    void setTempo (double bpm) noexcept;

    /** One mono input sample in (finite), the new envelope out. */
    float update (float m) noexcept
    {
        const float magnitude = std::abs (m);
        const float level = magnitude > 1.0e-10f ? 20.0f * std::log10 (magnitude) : -200.0f;

        peakDb = std::max (std::max (level, -70.0f), peakDb - peakDecayPerSample);
        presence = std::clamp ((level - (peakDb - 30.0f)) / 18.0f, 0.0f, 1.0f);

        // Rises exponentially, falls linearly but never below the present presence.
        if (presence > envelope)
            envelope += (presence - envelope) * attackCoefficient;
        else
            envelope = std::max (envelope - releasePerSample, presence);

        return envelope;
    }

    float envelope = 0.0f;
    float peakDb = -70.0f;
    float attackCoefficient = 0.0f;
    float releasePerSample = 0.0f;
    float peakDecayPerSample = 0.0f;

    /** Presence of the last sample, 0..1, before smoothing. */
    float presence = 0.0f;

private:
    double sampleRate = 44100.0;
    double tempo = 120.0;
};

} // namespace corvane
