#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = corvane::render::parseOptions (args, error);

    if (! options)
    {
        if (error == "help")
        {
            std::cout << corvane::render::usage();
            return 0;
        }

        if (error == "version")
        {
            std::cout << "corvane-render " << JucePlugin_VersionString << "\n";
            return 0;
        }

        std::cerr << "corvane-render: " << error << "\n";
        return 2;
    }

    if (! corvane::render::runRender (*options, error))
    {
        std::cerr << "corvane-render: " << error << "\n";
        return 1;
    }

    std::cout << "wrote " << options->output.getFullPathName() << "\n";
    return 0;
}
