// Corvane.exe --help and --version from a console or a pipe: printed where the program was
// started from, and ended without a window.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (WindowsStandalone, HelpAndVersionPrintToTheCallerAndEndWithoutAWindow)
{
    const struct { const char* argument; int exitCode; const char* printed; } cases[] {
        { "--help", 0, "Usage: corvane" },
        { "--version", 0, "corvane " },
        { "--frobnicate", 2, "unknown option '--frobnicate'" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.argument);
        juce::ChildProcess program;
        ASSERT_TRUE (program.start (juce::StringArray { CORVANE_STANDALONE_EXE, c.argument },
                                    juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto printed = program.readAllProcessOutput();
        ASSERT_TRUE (program.waitForProcessToFinish (20000)) << "still running: a window opened?";
        EXPECT_EQ ((int) program.getExitCode(), c.exitCode);
        EXPECT_TRUE (printed.contains (c.printed)) << printed;
    }

    // The keys are in the help.
    juce::ChildProcess help;
    ASSERT_TRUE (help.start (juce::StringArray { CORVANE_STANDALONE_EXE, "--help" }));
    const auto text = help.readAllProcessOutput();
    for (const auto* key : { "1 2 3 4 5", "Left, Right", "Tab", "Return", "Escape" })
        EXPECT_TRUE (text.contains (key)) << key;
}
