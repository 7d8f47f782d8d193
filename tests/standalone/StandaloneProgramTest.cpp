// The built Standalone program as a user starts it: from a terminal with and without a display,
// and on a desktop whose window manager is asked to make its window too small.

#include "ProgramRun.h"
#include "QuietXErrors.h"
#include "TargetProgram.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace
{
// The built program, started through the emulator in a cross build (TargetProgram.h).
const auto corvaneCommand = testsupport::targetProgram (CORVANE_STANDALONE_PATH);
const std::string corvane = corvaneCommand[0].toStdString();

/** The arguments after `corvane` that run the built program with these. */
std::vector<std::string> corvaneArguments (const std::vector<std::string>& arguments = {})
{
    std::vector<std::string> all;
    for (int i = 1; i < corvaneCommand.size(); ++i)
        all.push_back (corvaneCommand[i].toStdString());
    all.insert (all.end(), arguments.begin(), arguments.end());
    return all;
}

/** A folder of its own for HOME, so that no run reads or writes the user's settings. */
struct FreshHome
{
    FreshHome()
    {
        char pattern[] = "/tmp/corvane-home-XXXXXX";
        path = mkdtemp (pattern);
    }

    ~FreshHome() { std::filesystem::remove_all (path); }

    std::string path;
};

bool contains (const std::string& text, const std::string& part) { return text.find (part) != std::string::npos; }

void sleepMs (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }
} // namespace

TEST (StandaloneProgram, HelpAndVersionPrintAndEndWithoutADisplay)
{
    FreshHome home;
    struct Case { std::vector<std::string> arguments; int exitCode; std::vector<std::string> printed; bool onErr; };
    const Case cases[] {
        { { "--help" }, 0, { "Usage: corvane", "--help", "--version", "gears 1 to 5", "R ", "N ", "I ", "S ",
                             "Left, Right", "Tab", "Return", "Escape", "T ", "follow MIDI clock" }, false },
        { { "-h" }, 0, { "Usage: corvane" }, false },
        { { "--version" }, 0, { "corvane " CORVANE_PROJECT_VERSION "\n" }, false },
        { { "-V" }, 0, { "corvane " CORVANE_PROJECT_VERSION "\n" }, false },
        { { "--frobnicate" }, 2, { "unknown option '--frobnicate'", "corvane --help" }, true },
        { { "song.wav" }, 2, { "unexpected argument 'song.wav'" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.front());
        // No display at all: a program that tried to open a window could not.
        const auto result = programrun::run (corvane, corvaneArguments (c.arguments), { { "DISPLAY", std::nullopt }, { "HOME", home.path } }, 20.0);
        ASSERT_TRUE (result.exitCode.has_value()) << "signal " << result.signal;
        EXPECT_EQ (*result.exitCode, c.exitCode);
        const auto& text = c.onErr ? result.err : result.out;
        EXPECT_EQ ((c.onErr ? result.out : result.err), "");

        for (const auto& part : c.printed)
            EXPECT_TRUE (contains (text, part)) << "no '" << part << "' in:\n" << text;
    }
}

TEST (StandaloneProgram, TheManPageDescribesEveryOptionAndKeyOfItsHelp)
{
    const auto page = programrun::run ("/bin/sh", { "-c", "groff -man -Tutf8 -P-cbu -ww \"$1\"", "sh", CORVANE_MAN_PAGE },
                                       {}, 20.0);
    ASSERT_EQ (page.exitCode, std::optional<int> (0)) << page.err;
    EXPECT_EQ (page.err, "") << "groff's warnings";

    const auto help = programrun::run (corvane, corvaneArguments ({ "--help" }), { { "DISPLAY", std::nullopt } }, 20.0);
    ASSERT_EQ (help.exitCode, std::optional<int> (0));

    // Each option, and the first word of each key's line, as they stand in --help.
    std::vector<std::string> words;
    bool inKeys = false;
    std::istringstream lines (help.out);

    for (std::string line; std::getline (lines, line);)
    {
        if (line.rfind ("Keys", 0) == 0)
            inKeys = true;
        else if (line.empty())
            inKeys = false;
        else if (line.rfind ("  -", 0) == 0)
        {
            std::istringstream names (line.substr (2, line.find ("  ", 2) - 2));
            for (std::string name; std::getline (names, name, ',');)
                words.push_back (name.substr (name.find_first_not_of (' ')));
        }
        else if (inKeys && line.rfind ("  ", 0) == 0)
        {
            words.push_back (line.substr (2, line.find_first_of (" ,", 2) - 2));
        }
    }

    EXPECT_GE (words.size(), 13u) << help.out;
    EXPECT_NE (std::find (words.begin(), words.end(), "--version"), words.end());

    for (const auto& word : words)
        EXPECT_TRUE (contains (page.out, word)) << "'" << word << "' is in --help but not in the man page";

    for (const auto* section : { "SYNOPSIS", "OPTIONS", "KEYS", "EXIT STATUS", "FILES" })
        EXPECT_TRUE (contains (page.out, std::string ("\n") + section + "\n")) << section;
}

TEST (StandaloneProgram, WithoutADisplayItSaysSoAndExits1)
{
    FreshHome home;
    const struct { const char* what; std::optional<std::string> display; } cases[] {
        { "no DISPLAY", std::nullopt },
        { "an empty DISPLAY", std::string() },
        { "a display that is not there", std::string (":917") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = programrun::run (corvane, corvaneArguments(), { { "DISPLAY", c.display }, { "HOME", home.path } }, 30.0);
        ASSERT_TRUE (result.exitCode.has_value()) << "ended by signal " << result.signal << " (or still running)";
        EXPECT_EQ (*result.exitCode, 1);
        EXPECT_TRUE (contains (result.err, "needs an X display")) << result.err;
        EXPECT_EQ (result.out, "");
    }
}

//==============================================================================
namespace
{
/** An X server of its own (Xvfb, on the first free display) with a window manager (openbox). */
class Desktop
{
public:
    Desktop()
    {
        int fds[2];

        if (pipe (fds) != 0)
            return;

        server = std::make_unique<programrun::Background> ("/usr/bin/Xvfb",
            std::vector<std::string> { "-displayfd", std::to_string (fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp" },
            programrun::Changes {}, fds[1]);
        ::close (fds[1]);

        std::string number;
        char c = 0;

        while (read (fds[0], &c, 1) == 1 && c != '\n')
            number += c;

        ::close (fds[0]);

        if (number.empty())
            return;

        name = ":" + number;
        // Windows come and go while the tree is read: an error about one that went is no failure.
        ignoreXErrors();
        display = XOpenDisplay (name.c_str());

        if (display == nullptr)
            return;

        manager = std::make_unique<programrun::Background> ("/usr/bin/openbox", std::vector<std::string> {},
                                                            programrun::Changes { { "DISPLAY", name } });

        for (int i = 0; i < 200 && ! managed(); ++i)
            sleepMs (50);

        managing = managed() && managesAWindow();
    }

    ~Desktop()
    {
        if (display != nullptr)
            XCloseDisplay (display);

        manager = nullptr;
        server = nullptr;
    }

    bool managed()
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
        const bool found = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW,
                                               &type, &format, &count, &after, &data) == Success
                        && count == 1;
        if (data != nullptr)
            XFree (data);
        return found;
    }

    /** Whether the window manager takes a window into a frame and shows it. openbox says it is
        there before it handles any window, and a window asked to show in between is never shown:
        each try is a window of its own, asked once. */
    bool managesAWindow()
    {
        const auto root = DefaultRootWindow (display);
        bool framed = false;

        for (int attempt = 0; attempt < 20 && ! framed; ++attempt)
        {
            const auto probe = XCreateSimpleWindow (display, root, 0, 0, 16, 16, 0, 0, 0);
            XMapWindow (display, probe);
            XFlush (display);

            for (int i = 0; i < 10 && ! framed; ++i)
            {
                sleepMs (50);
                Window top = 0, up = 0, *children = nullptr;
                unsigned count = 0;
                XWindowAttributes attributes {};
                framed = XQueryTree (display, probe, &top, &up, &children, &count) != 0 && up != root
                      && XGetWindowAttributes (display, probe, &attributes) && attributes.map_state == IsViewable;

                if (children != nullptr)
                    XFree (children);
            }

            XDestroyWindow (display, probe);
            XSync (display, False);
        }

        return framed;
    }

    /** A mapped top-level client named `title`, looked for up to `seconds` while `program` runs. */
    Window findWindow (const std::string& title, double seconds, programrun::Background& program)
    {
        for (int tries = 0; tries < seconds * 20.0; ++tries)
        {
            if (const auto w = findIn (DefaultRootWindow (display), title))
                return w;

            if (! program.running())
                break;

            sleepMs (50);
        }

        return 0;
    }

    /** What the display shows, for a failure's message: the named windows, and whether mapped. */
    std::string windowNames()
    {
        std::string names;
        listIn (DefaultRootWindow (display), names);
        return names.empty() ? "no named windows" : names;
    }

    /** Asks the window manager, as a pager would, to give the window a size. */
    void askForSize (Window w, int width, int height)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom (display, "_NET_MOVERESIZE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (1 << 10) | (1 << 11) | (2 << 12); // width and height, from a pager
        event.xclient.data.l[3] = width;
        event.xclient.data.l[4] = height;
        XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush (display);
    }

    /** A key pressed and released, as the keyboard would (to the window with the focus). */
    void typeKey (KeySym key)
    {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XFlush (display);
    }

    /** Asks the window to close, as its close button or the window manager's would. */
    void askToClose (Window w)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, w, False, NoEventMask, &event);
        XFlush (display);
    }

    std::pair<int, int> sizeOf (Window w)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, w, &attributes);
        return { attributes.width, attributes.height };
    }

    /** The size once it has stopped changing (and the program has had time to paint it). */
    std::pair<int, int> settledSizeOf (Window w)
    {
        auto last = sizeOf (w);

        for (int stable = 0, tries = 0; stable < 10 && tries < 200; ++tries)
        {
            sleepMs (50);
            const auto now = sizeOf (w);
            stable = now == last ? stable + 1 : 0;
            last = now;
        }

        sleepMs (500);
        return sizeOf (w);
    }

    /** The window's pixels as the screen shows them, RGB, row by row. */
    std::vector<unsigned long> pixels (Window w)
    {
        const auto [width, height] = sizeOf (w);
        std::vector<unsigned long> result;
        XImage* image = XGetImage (display, w, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

        if (image == nullptr)
            return result;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                result.push_back (XGetPixel (image, x, y) & 0xffffff);

        XDestroyImage (image);
        return result;
    }

    std::string name;
    Display* display = nullptr;
    bool managing = false;

private:
    void listIn (Window parent, std::string& names)
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;

        if (XQueryTree (display, parent, &root, &up, &children, &count) == 0)
            return;

        for (unsigned i = 0; i < count; ++i)
        {
            XTextProperty windowName {};
            XWindowAttributes attributes {};

            if (XGetWMName (display, children[i], &windowName) && windowName.value != nullptr)
            {
                const bool mapped = XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable;
                names += "'" + std::string ((const char*) windowName.value, windowName.nitems) + "'" + (mapped ? "" : " (unmapped)") + " ";
                XFree (windowName.value);
            }

            listIn (children[i], names);
        }

        if (children != nullptr)
            XFree (children);
    }

    Window findIn (Window parent, const std::string& title)
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;

        if (XQueryTree (display, parent, &root, &up, &children, &count) == 0)
            return 0;

        for (unsigned i = 0; i < count && found == 0; ++i)
        {
            XTextProperty windowName {};
            XWindowAttributes attributes {};

            // The name as the framework sets it (UTF-8, which XFetchName does not read).
            if (XGetWMName (display, children[i], &windowName) && windowName.value != nullptr)
            {
                if (title == std::string ((const char*) windowName.value, windowName.nitems)
                    && XGetWindowAttributes (display, children[i], &attributes)
                    && attributes.map_state == IsViewable)
                    found = children[i];

                XFree (windowName.value);
            }

            if (found == 0)
                found = findIn (children[i], title);
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    std::unique_ptr<programrun::Background> server, manager;
};
} // namespace

TEST (StandaloneProgram, TheWindowManagerCannotMakeTheWindowSmallerThanTheFace)
{
    Desktop desktop;
    ASSERT_NE (desktop.display, nullptr) << "no Xvfb";
    ASSERT_TRUE (desktop.managing) << "openbox does not manage windows on " << desktop.name;

    FreshHome home;
    programrun::Background program (corvane, corvaneArguments(), { { "DISPLAY", desktop.name }, { "HOME", home.path } });
    const auto window = desktop.findWindow ("Corvane", 30.0, program);
    ASSERT_NE (window, 0u) << "no window named Corvane on " << desktop.name << " (" << desktop.windowNames()
                           << "); the program: " << program.describe();
    desktop.settledSizeOf (window);

    // The window manager is told the smallest window: the face's 720 x 480 and the window's
    // title bar, borders and the notice over the face.
    XSizeHints hints {};
    long supplied = 0;
    ASSERT_TRUE (XGetWMNormalHints (desktop.display, window, &hints, &supplied));
    ASSERT_TRUE ((hints.flags & PMinSize) != 0) << "no minimum size in WM_NORMAL_HINTS";
    const int minWidth = hints.min_width, minHeight = hints.min_height;
    EXPECT_GE (minWidth, 720);
    EXPECT_GE (minHeight, 480);
    EXPECT_LE (minWidth, 720 + 16);
    EXPECT_LE (minHeight, 480 + 80);

    // At its smallest size, as the window manager gives it: the picture to compare with.
    desktop.askForSize (window, minWidth, minHeight);
    ASSERT_EQ (desktop.settledSizeOf (window), std::make_pair (minWidth, minHeight));
    const auto smallest = desktop.pixels (window);

    for (const auto& [width, height] : { std::pair { 600, 400 }, std::pair { 200, 150 } })
    {
        SCOPED_TRACE (std::to_string (width) + " x " + std::to_string (height));
        desktop.askForSize (window, width, height);
        EXPECT_EQ (desktop.settledSizeOf (window), std::make_pair (minWidth, minHeight)) << "the window was made smaller";

        // The same picture: the face at its smallest, whole, nothing cropped or moved.
        const auto shown = desktop.pixels (window);
        ASSERT_EQ (shown.size(), smallest.size());
        size_t differing = 0;

        for (size_t i = 0; i < shown.size(); ++i)
            differing += shown[i] != smallest[i] ? 1u : 0u;

        EXPECT_EQ (differing, 0u) << "pixels differ from the window at its smallest";
    }

    EXPECT_TRUE (program.running()) << "the program ended: " << program.describe();
}

TEST (StandaloneProgram, KeysReachTheFaceTabAndReturnChooseAGearAndTheTempoIsTappedAndKept)
{
    Desktop desktop;
    ASSERT_NE (desktop.display, nullptr) << "no Xvfb";
    ASSERT_TRUE (desktop.managing) << "openbox does not manage windows on " << desktop.name;

    FreshHome home;
    programrun::Background program (corvane, corvaneArguments(), { { "DISPLAY", desktop.name }, { "HOME", home.path } });
    const auto window = desktop.findWindow ("Corvane", 30.0, program);
    ASSERT_NE (window, 0u) << "no window named Corvane on " << desktop.name << " (" << desktop.windowNames()
                           << "); the program: " << program.describe();
    desktop.settledSizeOf (window);
    XSetInputFocus (desktop.display, window, RevertToParent, CurrentTime);

    // Nothing clicked first: the keys reach the face from the window.
    desktop.typeKey (XK_3);
    desktop.typeKey (XK_s);

    // Four taps 300 ms apart: 200 BPM.
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
            sleepMs (300);

        desktop.typeKey (XK_t);
    }

    sleepMs (1500); // the stick travels to 3 before the gear is committed
    const auto afterKeys = desktop.pixels (window);

    // Tab into the face (the stick), through the printed gears (1, 3, 5 along the top row), and
    // Return presses 5.
    for (KeySym key : { KeySym (XK_Tab), KeySym (XK_Tab), KeySym (XK_Tab), KeySym (XK_Tab), KeySym (XK_Return) })
    {
        desktop.typeKey (key);
        sleepMs (100);
    }

    sleepMs (1500);
    EXPECT_NE (desktop.pixels (window), afterKeys) << "the face did not change";
    desktop.askToClose (window);
    const auto exitCode = program.waitForExit (10.0);
    ASSERT_TRUE (exitCode.has_value()) << "still running 10 s after its window was asked to close";
    EXPECT_EQ (*exitCode, 0);

    juce::PropertiesFile settings (juce::File (home.path).getChildFile (".config/Corvane.settings"), {});
    EXPECT_NEAR (settings.getDoubleValue ("tempo"), 200.0, 6.0) << "the taps are timed as the program receives them";

    juce::MemoryBlock state;
    ASSERT_TRUE (state.fromBase64Encoding (settings.getValue ("filterState")));
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    juce::NamedValueSet saved;

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        saved.set (param->getStringAttribute ("id"), param->getDoubleAttribute ("value"));

    EXPECT_EQ (saved["gear"], juce::var (5.0)) << "3 from its key, then 5 from Tab and Return";
    EXPECT_EQ (saved["mode"], juce::var (1.0)) << "Send";
}
