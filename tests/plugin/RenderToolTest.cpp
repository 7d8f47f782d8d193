#include <gtest/gtest.h>

#include <map>

#include <juce_audio_formats/juce_audio_formats.h>

#include "Renderer.h"
#include "TargetProgram.h"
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
    auto command = testsupport::targetProgram (CORVANE_RENDER_PATH);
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

struct Audio
{
    double sampleRate = 0.0;
    juce::AudioBuffer<float> samples;
};

Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Audio audio;
    if (reader == nullptr)
        return audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

bool writeAudio (juce::AudioFormat& format, const juce::File& file, const Audio& audio, int bits, int quality)
{
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), audio.sampleRate, (unsigned) audio.samples.getNumChannels(), bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio.samples, 0, audio.samples.getNumSamples());
}

// The largest difference of two renders, in dB of the first one's peak.
float differenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float difference = 0.0f, peak = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            peak = std::max (peak, std::abs (a.getSample (ch, i)));
            difference = std::max (difference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        }
    return juce::Decibels::gainToDecibels (difference / peak, -400.0f);
}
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

// The input formats: WAV and AIFF, and FLAC and Ogg Vorbis through the system's codecs (which the
// Windows build links too). FLAC, being lossless, must give the render that WAV of the same samples
// gives; Ogg Vorbis, the same length and a render that follows the WAV one.
TEST (RenderTool, ReadsAiffFlacAndOggVorbisLikeWav)
{
    Scratch scratch;
    const auto source = scratch.dir.getChildFile ("source.wav");
    ASSERT_EQ (runTool ({ "--generate", "burst", "--gear", "3", "--tail", "1", "-o", source.getFullPathName() }).exitCode, 0);
    auto audio = readAudio (source);
    ASSERT_EQ (audio.samples.getNumChannels(), 2);
    audio.samples.applyGain (0.5f / audio.samples.getMagnitude (0, audio.samples.getNumSamples()));

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    ASSERT_TRUE (writeAudio (wav, scratch.dir.getChildFile ("in.wav"), audio, 24, 0));
    ASSERT_TRUE (writeAudio (aiff, scratch.dir.getChildFile ("in.aiff"), audio, 24, 0));
    ASSERT_TRUE (writeAudio (flac, scratch.dir.getChildFile ("in.flac"), audio, 24, 5));
    ASSERT_TRUE (writeAudio (ogg, scratch.dir.getChildFile ("in.ogg"), audio, 32, 8));

    std::map<juce::String, Audio> rendered;
    for (const juce::String kind : { "wav", "aiff", "flac", "ogg" })
    {
        const auto out = scratch.dir.getChildFile ("from-" + kind + ".wav");
        const auto result = runTool ({ scratch.dir.getChildFile ("in." + kind).getFullPathName(), "--gear", "2",
                                       "--tail", "1", "-o", out.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << kind << ": " << result.output;
        rendered[kind] = readAudio (out);
        EXPECT_EQ (rendered[kind].sampleRate, audio.sampleRate) << kind;
        ASSERT_EQ (rendered[kind].samples.getNumSamples(), audio.samples.getNumSamples() + (int) audio.sampleRate) << kind;
        ASSERT_EQ (rendered[kind].samples.getNumChannels(), 2) << kind;
    }

    const auto& fromWav = rendered["wav"].samples;
    EXPECT_GT (fromWav.getMagnitude (0, fromWav.getNumSamples()), 0.1f);
    EXPECT_LE (differenceDb (fromWav, rendered["aiff"].samples), -120.0f);
    EXPECT_LE (differenceDb (fromWav, rendered["flac"].samples), -120.0f);
    EXPECT_LE (differenceDb (fromWav, rendered["ogg"].samples), -20.0f);
}
