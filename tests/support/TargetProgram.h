#pragma once

// The command that starts a program built by this build: the program itself, or, in a cross build
// whose programs run on the build machine under an emulator (qemu-user for aarch64), the program
// under that emulator, as CTest runs the test programs.

#include <juce_core/juce_core.h>

namespace testsupport
{
inline juce::StringArray targetProgram (const juce::String& path)
{
    juce::StringArray command;
   #ifdef CORVANE_TARGET_EMULATOR
    command.addTokens (CORVANE_TARGET_EMULATOR, " ", {});
   #endif
    command.add (path);
    return command;
}
} // namespace testsupport
