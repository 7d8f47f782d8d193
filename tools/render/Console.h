#pragma once

#include <juce_core/juce_core.h>

namespace corvane::render
{

/** The program's arguments, without its name. On Windows they are read as wide strings from the
    process's command line: `main`'s narrow arguments come in the ANSI code page there and lose
    every character outside it. */
juce::StringArray commandLineArguments (int argc, char** argv);

/** Prints one line on standard output or standard error. On a Windows console it goes through the
    console's wide-character calls; everywhere else it is written as UTF-8. */
void printLine (bool toStandardError, const juce::String& line);

} // namespace corvane::render
