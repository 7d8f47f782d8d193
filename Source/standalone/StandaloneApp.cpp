// The Standalone program: its command line and display check first, then the framework's
// application around StandaloneWindow.

#include "CommandLine.h"
#include "StandaloneWindow.h"
#include "X11Display.h"

#include <iostream>
#include <sstream>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #include <windows.h>
#endif

namespace corvane::standalone
{

class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // Where and how the framework's own Standalone keeps its settings, so that they carry over.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #else
        options.folderName = "";
       #endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<StandaloneWindow> (getApplicationName(),
                                                         juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                                         appProperties.getUserSettings());
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandaloneWindow> mainWindow;
};

} // namespace corvane::standalone

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new corvane::standalone::StandaloneApp(); }

namespace
{
#if JUCE_WINDOWS
    /** Where text for the user goes: standard output or error when they lead somewhere (a pipe,
        a file), else the console the program was started from, if any. */
    void writeForUser (DWORD which, const std::string& text)
    {
        if (text.empty())
            return;

        auto handle = GetStdHandle (which);

        if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        {
            if (AttachConsole (ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED)
                handle = CreateFileW (L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        }

        if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
            return;

        DWORD written = 0;
        WriteFile (handle, text.data(), (DWORD) text.size(), &written, nullptr);
    }

    std::vector<std::string> commandLineArguments()
    {
        std::vector<std::string> arguments;

        for (const auto& argument : juce::JUCEApplicationBase::getCommandLineParameterArray())
            arguments.push_back (argument.toStdString());

        return arguments;
    }
#else
    std::vector<std::string> commandLineArguments (int argc, char* argv[])
    {
        return { argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0) };
    }
#endif
}

#if JUCE_WINDOWS
int __stdcall WinMain (struct HINSTANCE__*, struct HINSTANCE__*, char*, int)
{
    std::ostringstream out, err;

    if (const auto exitCode = corvane::standalone::handleCommandLine (commandLineArguments(), out, err))
    {
        writeForUser (STD_OUTPUT_HANDLE, out.str());
        writeForUser (STD_ERROR_HANDLE, err.str());
        return *exitCode;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main();
}
#else
int main (int argc, char* argv[])
{
    if (const auto exitCode = corvane::standalone::handleCommandLine (commandLineArguments (argc, argv), std::cout, std::cerr))
        return *exitCode;

    // Without a display the framework cannot open its window, and would fail without a word.
    if (! corvane::standalone::x11::displayReachable())
    {
        const char* display = std::getenv ("DISPLAY");
        std::cerr << "corvane: cannot open the display" << (display != nullptr && *display != 0 ? std::string (" '") + display + "'" : std::string())
                  << ": Corvane's window needs an X display (is DISPLAY set? over ssh, use ssh -X).\n"
                     "corvane-render runs the plug-in over sound files without one.\n";
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
#endif
