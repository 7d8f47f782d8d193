#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace corvane::render
{

/** Why an existing output cannot be written, or an empty string when it can (or does not exist):
    it is a folder, or a regular file without write permission (its mode bits are read, so this holds
    for root too). */
juce::String outputProblem (const juce::File& output);

/** Where a render goes. A regular file (or one that does not exist yet) is written beside its
    destination first and moved into place once complete, so a failed write leaves nothing half
    done and a replaced file keeps its permissions; through a symbolic link, the file it names is
    replaced. Standard output, a FIFO or a device is written in place, as it is: it stays what
    it was. Every error names the path and the reason. */
class OutputFile
{
public:
    /** Standard output. */
    OutputFile();
    explicit OutputFile (const juce::File& destination);
    ~OutputFile();

    bool open (juce::String& error);
    bool write (const void* data, size_t bytes, juce::String& error);
    /** Flushes and closes, then moves a regular file into place. */
    bool finish (juce::String& error);

    /** True when the output is a regular file (false for standard output, a FIFO or a device). */
    bool isRegularFile() const { return regular; }

private:
    juce::String failure (const juce::String& path, int errorNumber) const;

    juce::File destination;
    juce::File temporary;
    juce::String shownName;
    bool standardOutput = false;
    bool regular = true;
    std::FILE* stream = nullptr;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};

/** A short reason for a C library error number: "no such folder", "permission denied",
    "disk full", ... */
juce::String describeError (int errorNumber);

} // namespace corvane::render
