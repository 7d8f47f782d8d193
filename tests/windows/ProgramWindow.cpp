#include "ProgramWindow.h"

#include "WindowsApi.h"

#include <vector>

struct ProgramWindow::Native
{
    PROCESS_INFORMATION process {};
    HWND window = nullptr;

    /** The process's visible top-level windows. */
    std::vector<HWND> visibleWindows() const
    {
        struct Search
        {
            DWORD processId;
            std::vector<HWND> found;
        } search { process.dwProcessId, {} };

        EnumWindows ([] (HWND h, LPARAM context) -> BOOL
                     {
                         auto& s = *reinterpret_cast<Search*> (context);
                         DWORD owner = 0;
                         GetWindowThreadProcessId (h, &owner);

                         if (owner == s.processId && IsWindowVisible (h))
                             s.found.push_back (h);

                         return TRUE;
                     },
                     reinterpret_cast<LPARAM> (&search));
        return search.found;
    }
};

ProgramWindow::ProgramWindow (const juce::File& program) : native (std::make_unique<Native>())
{
    auto commandLine = ("\"" + program.getFullPathName() + "\"").toWideCharPointer();
    std::vector<wchar_t> writable (commandLine, commandLine + wcslen (commandLine) + 1);
    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);

    if (! CreateProcessW (program.getFullPathName().toWideCharPointer(), writable.data(), nullptr, nullptr, FALSE, 0,
                          nullptr, program.getParentDirectory().getFullPathName().toWideCharPointer(), &startup,
                          &native->process))
        native->process = {};
}

ProgramWindow::~ProgramWindow()
{
    if (native->process.hProcess == nullptr)
        return;

    if (WaitForSingleObject (native->process.hProcess, 0) == WAIT_TIMEOUT)
    {
        TerminateProcess (native->process.hProcess, 1);
        WaitForSingleObject (native->process.hProcess, 5000);
    }

    CloseHandle (native->process.hThread);
    CloseHandle (native->process.hProcess);
}

bool ProgramWindow::started() const
{
    return native->process.hProcess != nullptr;
}

bool ProgramWindow::waitForWindow (juce::Point<int> minimumSize, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (started())
    {
        for (auto* h : native->visibleWindows())
        {
            RECT r {};
            GetWindowRect (h, &r);

            if (r.right - r.left >= minimumSize.x && r.bottom - r.top >= minimumSize.y)
            {
                native->window = h;
                return true;
            }
        }

        if (juce::Time::getMillisecondCounter() > deadline
            || WaitForSingleObject (native->process.hProcess, 0) != WAIT_TIMEOUT)
            return false;

        juce::Thread::sleep (20);
    }

    return false;
}

juce::Rectangle<int> ProgramWindow::windowArea() const
{
    RECT r {};

    if (native->window == nullptr || ! GetWindowRect (native->window, &r))
        return {};

    return juce::Rectangle<int>::leftTopRightBottom (r.left, r.top, r.right, r.bottom);
}

bool ProgramWindow::close()
{
    return native->window != nullptr && PostMessageW (native->window, WM_CLOSE, 0, 0);
}

bool ProgramWindow::waitForExit (int timeoutMs)
{
    return started() && WaitForSingleObject (native->process.hProcess, (DWORD) timeoutMs) == WAIT_OBJECT_0;
}

juce::uint32 ProgramWindow::exitCode() const
{
    DWORD code = STILL_ACTIVE;

    if (started())
        GetExitCodeProcess (native->process.hProcess, &code);

    return (juce::uint32) code;
}

juce::StringArray ProgramWindow::otherWindows() const
{
    juce::StringArray windows;

    for (auto* h : native->visibleWindows())
    {
        // Windows the mouse passes through (the framework's drop shadows) are decoration.
        if (h == native->window || (GetWindowLongW (h, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0)
            continue;

        wchar_t title[256] {};
        GetWindowTextW (h, title, 256);
        RECT r {};
        GetWindowRect (h, &r);
        windows.add ("\"" + juce::String (title) + "\" at "
                     + juce::Rectangle<int>::leftTopRightBottom (r.left, r.top, r.right, r.bottom).toString());
    }

    return windows;
}
