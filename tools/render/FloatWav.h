#pragma once

#include "OutputFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvane::render
{

/** The head of a 32-bit float WAV file of `frames` frames, everything before the samples, laid out
    as libsndfile lays it out: a fmt chunk of WAVE_FORMAT_IEEE_FLOAT that carries its extension size
    (0), a fact chunk with the frame count, then the data chunk's header. Files whose samples pass
    4 GB become RF64, with the sizes in a ds64 chunk. The sizes are known before the first sample
    is written, so the file can go to a pipe. */
juce::MemoryBlock floatWavHeader (juce::int64 frames, int channels, int sampleRate);

/** Writes `audio` as a 32-bit float WAV file into `out`. */
bool writeFloatWav (OutputFile& out, const juce::AudioBuffer<float>& audio, int sampleRate, juce::String& error);

} // namespace corvane::render
