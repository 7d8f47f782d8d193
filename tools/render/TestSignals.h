#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvane::render
{

/** A single full-scale sample at 0.1 s, then silence: 1 s in all. */
juce::AudioBuffer<float> makeImpulse (double sampleRate);

/** A 440 Hz tone burst of 0.25 s with 5 ms fades, starting at 0.1 s: 1 s in all. */
juce::AudioBuffer<float> makeToneBurst (double sampleRate);

/** A short sung phrase: a glottal pulse train through vowel formants, gliding in pitch, in
    syllables with gaps between them. About 3 s, mono, peaks near -6 dBFS. */
juce::AudioBuffer<float> makeVoicePhrase (double sampleRate);

} // namespace corvane::render
