#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace corvane::render
{

/** A gear change at a time in seconds from the start of the input. */
struct GearChange
{
    double seconds = 0.0;
    int choice = 0; // 0 = N, 1..5, 6 = R
};

enum class Source
{
    file,
    impulse,
    burst,
    phrase,
    note
};

struct RenderOptions
{
    Source source = Source::file;
    juce::File input;
    juce::File output;
    bool toStandardOutput = false; // -o -
    int gear = 3;            // choice index 0..6
    float blend = 50.0f;
    bool send = false;
    double tempo = 120.0;
    int blockSize = 512;
    double sampleRate = 48000.0; // of generated signals
    double tailSeconds = 6.0;
    std::vector<GearChange> automation;
    juce::StringArray warnings; // what the command line asked for that is not done as asked
};

/** Parses the command line (without the program name). On failure, returns nothing and
    sets `error` to a one-line message naming the problem, or to "help" or "version" when
    the command line asks for those. Checks that the input exists and that the output can be
    replaced. */
std::optional<RenderOptions> parseOptions (const juce::StringArray& args, juce::String& error);

/** "N", "1".."5" or "R" (either case) to a choice index, or -1. */
int parseGear (const juce::String& text);

juce::String usage();

} // namespace corvane::render
