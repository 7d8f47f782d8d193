#pragma once

#include <array>

namespace corvane
{

/** One gear's character: everything that makes its echoes sound the way they do. */
struct GearVoicing
{
    double beats;        // delay in quarter notes of the host tempo; 0 = fixed time
    double milliseconds; // fixed delay, used only when beats <= 0
    float feedback;      // gain of each pass back through the delay
    float highPassHz;
    float lowPassHz;
    float width;         // 0 = mono repeats; above 0 = ping-pong with uneven input split
    float haasMs;        // when above 0 the right output is the left output this much later
    int diffuseInput;    // input passes a short allpass first
    int blur;            // two allpasses per pass and a decorrelated side that builds up
    int saturate;        // each pass is soft-clipped
    float duckDb;        // attenuation while the voice is present
    float levelDb;       // echo level at the middle of the blend
    float semitones;     // pitch rise per pass; non-zero makes a pitched gear
};

constexpr int numGears = 6; // "1" to "5" and "R"

/** Engine gear index 0..5 = gears "1".."5" and "R". */
extern const std::array<GearVoicing, numGears> gearVoicings;

constexpr double minTempo = 40.0;
constexpr double maxTempo = 300.0;

/** Tempo used for beat-based delays (also maps a NaN to the slowest tempo). */
double clampTempo (double bpm) noexcept;

/** Gear index limited to the rows of the table. */
int clampGearIndex (int gearIndex) noexcept;

/** Longest time the echoes take, once the input stops, to fall 90 dB below a full-scale input:
    gear "5" at 40 BPM with the blend at its hottest (3 s passes at feedback 0.68, a side that
    builds up over the first passes). Measured at up to 87.1 s (at 8 kHz; 78 s at 48 kHz); one
    pass more is allowed. What hosts are told, so that a bounce or a freeze keeps every echo. */
constexpr double longestTailSeconds = 90.0;

/** Longest delay: ceil (3 s x rate), two beats at 40 BPM. */
int maxDelayFor (double sampleRate) noexcept;

/** Repeat period in samples of a gear at an already clamped tempo, 1 .. maxDelay. */
int delaySamplesFor (int gearIndex, double bpm, double sampleRate) noexcept;

/** Right-side offset in samples for a row with a Haas time: 1 .. D - 1, or 0 for none. */
int haasSamplesFor (const GearVoicing& row, int delaySamples, double sampleRate) noexcept;

/** dB to linear gain, single precision. */
float linearLevel (float decibels) noexcept;

/** k such that exp (k x e) = 10^(-duckDb x e / 20). */
float duckCoefficientFor (float duckDb) noexcept;

float leftInputGainFor (float width) noexcept;
float rightInputGainFor (float width) noexcept;

/** Filter cut-offs are kept within 10 Hz .. 0.45 x rate. */
double clampCutoff (double hz, double sampleRate) noexcept;

} // namespace corvane
