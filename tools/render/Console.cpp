#include "Console.h"

#include <cstdio>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <shellapi.h>
#endif

namespace corvane::render
{

#if JUCE_WINDOWS

juce::StringArray commandLineArguments (int, char**)
{
    juce::StringArray args;
    int count = 0;

    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            args.add (juce::String (wide[i]));
        LocalFree (wide);
    }

    return args;
}

void printLine (bool toStandardError, const juce::String& line)
{
    const auto handle = GetStdHandle (toStandardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    const auto text = line + "\n";
    DWORD mode = 0, written = 0;

    std::fflush (toStandardError ? stderr : stdout);

    if (GetConsoleMode (handle, &mode))
    {
        const auto* wide = text.toWideCharPointer();
        WriteConsoleW (handle, wide, (DWORD) wcslen (wide), &written, nullptr);
    }
    else
    {
        WriteFile (handle, text.toRawUTF8(), (DWORD) text.getNumBytesAsUTF8(), &written, nullptr);
    }
}

#else

juce::StringArray commandLineArguments (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return args;
}

void printLine (bool toStandardError, const juce::String& line)
{
    auto* stream = toStandardError ? stderr : stdout;
    std::fputs (line.toRawUTF8(), stream);
    std::fputc ('\n', stream);
    std::fflush (stream);
}

#endif

} // namespace corvane::render
