#pragma once

namespace corvane::standalone
{

/** The few calls the Standalone makes to the X server itself, through the libX11 that the
    framework also opens at run time (no link-time dependency). Linux only; elsewhere they do
    nothing and displayReachable() is true. */
namespace x11
{
    /** Whether an X display can be opened (from DISPLAY), as the framework is about to do. */
    bool displayReachable();

    /** Tells the window manager the smallest and largest size of a top-level window, in the
        display's pixels (WM_NORMAL_HINTS), keeping the rest of its hints. */
    void setSizeLimits (void* nativeWindow, int minWidth, int minHeight, int maxWidth, int maxHeight);
}

} // namespace corvane::standalone
