#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

/** A Windows program started as a user starts it, and its main window found on the screen. */
class ProgramWindow
{
public:
    /** Starts the program (CreateProcess) with its own folder as the working folder. */
    explicit ProgramWindow (const juce::File& program);
    /** Ends the program if it is still running. */
    ~ProgramWindow();

    bool started() const;

    /** Waits until the program shows a visible top-level window at least `minimumSize` large,
        polling until `timeoutMs` has passed. True when it does. */
    bool waitForWindow (juce::Point<int> minimumSize, int timeoutMs);

    /** The window's place on the screen (physical pixels), including its frame. */
    juce::Rectangle<int> windowArea() const;

    /** Asks the window to close as its close button does (WM_CLOSE). */
    bool close();

    /** Waits for the program to end. True when it ended within `timeoutMs`. */
    bool waitForExit (int timeoutMs);

    /** The program's exit code once it has ended. */
    juce::uint32 exitCode() const;

    /** The program's other visible top-level windows that take input (dialogs, alerts, menus):
        their titles and places. */
    juce::StringArray otherWindows() const;

private:
    struct Native;
    std::unique_ptr<Native> native;

    JUCE_DECLARE_NON_COPYABLE (ProgramWindow)
};
