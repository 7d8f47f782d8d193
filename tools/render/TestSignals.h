#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvane::render
{

/** A single full-scale sample at 0.1 s, then silence: 1 s in all. */
juce::AudioBuffer<float> makeImpulse (double sampleRate);

/** A 440 Hz tone burst of 0.25 s with 5 ms fades, starting at 0.1 s: 1 s in all. */
juce::AudioBuffer<float> makeToneBurst (double sampleRate);

/** A short sung phrase: a glottal pulse train through vowel formants, gliding in pitch, in
    syllables with gaps between them: sung from 0.10 to 0.42 s, 0.52 to 0.82 s, 0.95 to 1.50 s
    and 1.95 to 2.75 s; 3 s in all, mono, peaks at -6 dBFS. */
juce::AudioBuffer<float> makeVoicePhrase (double sampleRate);

/** One sung "ah" on A3 (220 Hz), from 0.1 s to 0.5 s: 1 s in all, mono, peaks at -6 dBFS. */
juce::AudioBuffer<float> makeSungNote (double sampleRate);

} // namespace corvane::render
