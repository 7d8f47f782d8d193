#pragma once

#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvane::render
{

/** Runs a fresh CorvaneProcessor over `input` (one or two channels) followed by `tailSeconds`
    of silence, the way a host would: parameters set through the parameter tree, a play head
    that reports the tempo, blocks of `blockSize`. Gear changes from `automation` are applied
    at the first block that starts at or after their time. Returns stereo audio. */
juce::AudioBuffer<float> renderThroughCorvane (const juce::AudioBuffer<float>& input, double sampleRate,
                                               const RenderOptions& options);

/** Reads or generates the input, renders it and writes the output file. Returns false with a
    one-line `error` on failure; `regularFile` tells whether the output is a regular file (not
    standard output, a FIFO or a device). */
bool runRender (const RenderOptions& options, juce::String& error, bool& regularFile);

} // namespace corvane::render
