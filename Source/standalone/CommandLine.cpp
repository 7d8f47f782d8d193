#include "CommandLine.h"

#ifndef CORVANE_PROJECT_VERSION
 #error "CORVANE_PROJECT_VERSION must be defined by the build"
#endif

namespace corvane::standalone
{

std::string helpText()
{
    return "Usage: corvane [--help] [--version]\n"
           "\n"
           "Corvane, the stereo vocal delay, as a program of its own: the sound card's input runs\n"
           "through the plug-in to its output. It needs a display.\n"
           "\n"
           "Options:\n"
           "  -h, --help     print this help and exit\n"
           "  -V, --version  print the version and exit\n"
           "\n"
           "Keys (while the window has the keyboard focus):\n"
           "  1 2 3 4 5      gears 1 to 5\n"
           "  R              the reverse gear\n"
           "  N              neutral: the voice passes untouched\n"
           "  I              Insert: the voice and its echoes\n"
           "  S              Send: the echoes only\n"
           "  Left, Right    the heater (the echoes' level) down or up by 5\n"
           "  Tab            the keyboard focus to the next control (Shift+Tab: back)\n"
           "  Return         presses the control with the focus (a gear, Insert, Send, the logo)\n"
           "  Escape         closes the about panel\n"
           "  T              taps the tempo: the average beat of the last taps\n"
           "\n"
           "The bar at the top of the window: Options (audio and MIDI settings, saving and loading\n"
           "the state, reset), the tempo in BPM (40 to 300; click it to type one), Tap,\n"
           "and \"follow MIDI clock\", which follows the clock of the MIDI inputs turned on in the\n"
           "Audio/MIDI settings. The tempo is kept with the other settings.\n";
}

std::optional<int> handleCommandLine (const std::vector<std::string>& arguments,
                                      std::ostream& out, std::ostream& err)
{
    for (const auto& argument : arguments)
    {
        if (argument == "--help" || argument == "-h")
        {
            out << helpText() << std::flush;
            return 0;
        }

        if (argument == "--version" || argument == "-V")
        {
            out << "corvane " CORVANE_PROJECT_VERSION "\n" << std::flush;
            return 0;
        }
    }

    if (! arguments.empty())
    {
        const bool isOption = arguments.front().size() > 1 && arguments.front()[0] == '-';
        err << "corvane: " << (isOption ? "unknown option '" : "unexpected argument '")
            << arguments.front() << "'\nTry 'corvane --help'.\n" << std::flush;
        return 2;
    }

    return std::nullopt;
}

} // namespace corvane::standalone
