#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "Renderer.h"
#include "TestSignals.h"

namespace
{
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

RunResult runTool (const juce::StringArray& args)
{
    juce::StringArray command { CORVANE_RENDER_PATH };
    command.addArray (args);

    juce::ChildProcess process;
    RunResult result;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

struct Scratch
{
    Scratch() { dir.createDirectory(); }
    ~Scratch() { dir.deleteRecursively(); }
    juce::File dir = juce::File::createTempFile ("corvane-render-test");
};
} // namespace

TEST (RenderTool, BadInputGivesOneLineErrorAndNonZeroExit)
{
    Scratch scratch;
    const auto out = scratch.dir.getChildFile ("out.wav").getFullPathName();
    const auto junk = scratch.dir.getChildFile ("junk.wav");
    junk.replaceWithText ("this is not audio");

    struct Case
    {
        juce::StringArray args;
        const char* mentions;
    };

    const Case cases[] = {
        { { scratch.dir.getChildFile ("missing.wav").getFullPathName(), "-o", out }, "does not exist" },
        { { junk.getFullPathName(), "-o", out }, "cannot read" },
        { { "--generate", "impulse", "-o", out, "--gear", "6" }, "unknown gear '6'" },
        { { "--generate", "impulse", "-o", out, "--gear", "D" }, "unknown gear 'D'" },
        { { "--generate", "impulse", "-o", out, "--blend", "100.5" }, "outside 0..100" },
        { { "--generate", "impulse", "-o", out, "--blend", "-1" }, "outside 0..100" },
        { { "--generate", "impulse", "-o", out, "--tempo", "0" }, "positive" },
        { { "--generate", "impulse", "-o", out, "--tempo", "-120" }, "positive" },
        { { "--generate", "impulse", "-o", out, "--automate", "0:3,1:Q" }, "unknown gear" },
        { { "--generate", "noise", "-o", out }, "unknown signal" },
        { { "--generate", "impulse" }, "no output" },
    };

    for (const auto& c : cases)
    {
        const auto result = runTool (c.args);
        SCOPED_TRACE (c.args.joinIntoString (" "));
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.mentions)) << result.output;
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
        EXPECT_FALSE (juce::File (out).exists());
    }
}

TEST (RenderTool, VersionIsTheProjects)
{
    const auto result = runTool ({ "--version" });
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.output.trim(), juce::String ("corvane-render ") + CORVANE_PROJECT_VERSION);
}

TEST (RenderTool, NeverOverwritesItsInput)
{
    Scratch scratch;
    const auto input = scratch.dir.getChildFile ("voice.wav");
    ASSERT_EQ (runTool ({ "--generate", "burst", "--tail", "0", "-o", input.getFullPathName() }).exitCode, 0);

    juce::MemoryBlock before;
    ASSERT_TRUE (input.loadFileAsData (before));

    // The same file, also reached through another spelling of its path.
    const auto sneaky = scratch.dir.getFullPathName() + "/./voice.wav";
    for (const auto& target : { input.getFullPathName(), sneaky })
    {
        const auto result = runTool ({ input.getFullPathName(), "-o", target });
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains ("refusing to overwrite")) << result.output;
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (input.loadFileAsData (after));
    EXPECT_EQ (before, after);
}

TEST (RenderTool, WritesStereoFloatWavWithTheTail)
{
    Scratch scratch;
    const auto out = scratch.dir.getChildFile ("echoes.wav");
    const auto result = runTool ({ "--generate", "impulse", "--rate", "44100", "--tail", "2", "--gear", "1", "-o",
                                   out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_EQ (reader->lengthInSamples, 44100 * 3);
}
