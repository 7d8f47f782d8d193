#include "X11Display.h"

#if defined (__linux__)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstdint>

namespace corvane::standalone::x11
{
namespace
{
    struct Library
    {
        Library()
        {
            handle = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

            if (handle == nullptr)
                return;

            load (openDisplay, "XOpenDisplay");
            load (closeDisplay, "XCloseDisplay");
            load (allocSizeHints, "XAllocSizeHints");
            load (getNormalHints, "XGetWMNormalHints");
            load (setNormalHints, "XSetWMNormalHints");
            load (free, "XFree");
            load (flush, "XFlush");
        }

        template <typename Function>
        void load (Function& function, const char* name)
        {
            function = reinterpret_cast<Function> (dlsym (handle, name));
            complete = complete && function != nullptr;
        }

        bool usable() const { return handle != nullptr && complete; }

        void* handle = nullptr;
        bool complete = true;
        Display* (*openDisplay) (const char*) = nullptr;
        int (*closeDisplay) (Display*) = nullptr;
        XSizeHints* (*allocSizeHints)() = nullptr;
        Status (*getNormalHints) (Display*, Window, XSizeHints*, long*) = nullptr;
        void (*setNormalHints) (Display*, Window, XSizeHints*) = nullptr;
        int (*free) (void*) = nullptr;
        int (*flush) (Display*) = nullptr;
    };

    Library& library()
    {
        static Library instance;
        return instance;
    }

    /** A connection of our own for the window's hints, open while the program runs (the
        framework's own is not reachable from outside it). */
    Display* hintsConnection()
    {
        static Display* display = library().usable() ? library().openDisplay (nullptr) : nullptr;
        return display;
    }
}

bool displayReachable()
{
    auto& x = library();

    if (! x.usable())
        return false;

    auto* display = x.openDisplay (nullptr);

    if (display == nullptr)
        return false;

    x.closeDisplay (display);
    return true;
}

void setSizeLimits (void* nativeWindow, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    auto* display = hintsConnection();

    if (display == nullptr || nativeWindow == nullptr)
        return;

    auto& x = library();
    auto* hints = x.allocSizeHints();

    if (hints == nullptr)
        return;

    const auto window = (Window) reinterpret_cast<std::uintptr_t> (nativeWindow);
    long supplied = 0;

    if (x.getNormalHints (display, window, hints, &supplied) == 0)
        hints->flags = 0;

    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = minWidth;
    hints->min_height = minHeight;
    hints->max_width = maxWidth;
    hints->max_height = maxHeight;
    x.setNormalHints (display, window, hints);
    x.flush (display);
    x.free (hints);
}

} // namespace corvane::standalone::x11

#else

namespace corvane::standalone::x11
{
bool displayReachable() { return true; }
void setSizeLimits (void*, int, int, int, int) {}
}

#endif
