#include "Console.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    using corvane::render::printLine;

    juce::ScopedJuceInitialiser_GUI juce;

    juce::String error;
    const auto options = corvane::render::parseOptions (corvane::render::commandLineArguments (argc, argv), error);

    if (! options)
    {
        if (error == "help")
        {
            printLine (false, corvane::render::usage().trimEnd());
            return 0;
        }

        if (error == "version")
        {
            printLine (false, juce::String ("corvane-render ") + JucePlugin_VersionString);
            return 0;
        }

        printLine (true, "corvane-render: " + error);
        return 2;
    }

    for (const auto& warning : options->warnings)
        printLine (true, "corvane-render: " + warning);

    bool regularFile = false;
    if (! corvane::render::runRender (*options, error, regularFile))
    {
        printLine (true, "corvane-render: " + error);
        return 1;
    }

    // Only a file is named: standard output, a FIFO or a device may be carrying the audio itself.
    if (regularFile)
        printLine (false, "wrote " + options->output.getFullPathName());
    return 0;
}
