#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include <juce_audio_formats/juce_audio_formats.h>

#include "FloatWav.h"
#include "Renderer.h"
#include "TargetProgram.h"
#include "TestSignals.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <poll.h>
 #include <sys/stat.h>
 #include <sys/sysmacros.h>
 #include <unistd.h>
#endif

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

// What the tool writes on standard output alone, as bytes (its standard error is dropped).
juce::MemoryBlock standardOutputOf (const juce::StringArray& args)
{
    auto command = testsupport::targetProgram (CORVANE_RENDER_PATH);
    command.addArray (args);

    juce::ChildProcess process;
    juce::MemoryBlock bytes;

    if (process.start (command, juce::ChildProcess::wantStdOut))
    {
        char buffer[65536];
        while (const auto n = process.readProcessOutput (buffer, sizeof (buffer)))
            bytes.append (buffer, (size_t) n);
        process.waitForProcessToFinish (60000);
    }

    return bytes;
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
        { { "--generate", "impulse", "-o", out, "--frobnicate" }, "unknown option --frobnicate" },
        { { "--frobnicate", "--generate", "impulse", "-o", out }, "unknown option --frobnicate" },
        { { "--generate", "impulse", "-o" }, "option -o needs a value" },
        { { scratch.dir.getFullPathName(), "-o", out }, "is a folder, not a sound file" },
        { { "--generate", "impulse", "-o", scratch.dir.getFullPathName() }, "is a folder" },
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

// Asked for something it does not do as asked, the tool says so on one line of its own and still
// renders what it can: a tempo outside 40..300 BPM plays at the nearest end of that range, and
// --rate does not resample an input file.
TEST (RenderTool, SaysWhatItDoesInsteadAndStillRenders)
{
    Scratch scratch;
    const auto file = scratch.dir.getChildFile ("in.wav");
    ASSERT_EQ (runTool ({ "--generate", "burst", "--rate", "44100", "--tail", "0", "-o", file.getFullPathName() }).exitCode, 0);

    struct Case
    {
        juce::StringArray args, sameAs;
        const char* says;
    };

    const auto in = file.getFullPathName();
    const Case cases[] = {
        { { "--generate", "impulse", "--gear", "3", "--tempo", "1000" }, { "--generate", "impulse", "--gear", "3", "--tempo", "300" },
          "tempo 1000 BPM is outside 40..300: the tempo-based gears play at 300 BPM" },
        { { "--generate", "impulse", "--gear", "5", "--tempo", "20" }, { "--generate", "impulse", "--gear", "5", "--tempo", "40" },
          "tempo 20 BPM is outside 40..300: the tempo-based gears play at 40 BPM" },
        { { in, "--gear", "2", "--rate", "96000" }, { in, "--gear", "2" },
          "--rate 96000 is ignored: an input file plays at its own sample rate" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto asked = scratch.dir.getChildFile ("asked.wav"), plain = scratch.dir.getChildFile ("plain.wav");
        auto args = c.args, sameAs = c.sameAs;
        args.addArray ({ "--tail", "1", "-o", asked.getFullPathName() });
        sameAs.addArray ({ "--tail", "1", "-o", plain.getFullPathName() });

        const auto result = runTool (args);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("corvane-render: " + juce::String (c.says) + "\n")) << result.output;
        ASSERT_EQ (runTool (sameAs).exitCode, 0);

        const auto a = readAudio (asked), b = readAudio (plain);
        ASSERT_GT (a.samples.getNumSamples(), 0);
        EXPECT_EQ (a.sampleRate, b.sampleRate);
        ASSERT_EQ (a.samples.getNumSamples(), b.samples.getNumSamples());
        EXPECT_LE (differenceDb (b.samples, a.samples), -400.0f) << "not the same render as " << c.sameAs.joinIntoString (" ");
    }
}

// The file holds exactly the samples the processor made, and its head is laid out as libsndfile
// writes float WAV files: fmt of 18 bytes ending in a zero extension size, then a fact chunk with
// the frame count (sox warns about every float file without them).
TEST (RenderTool, WavFileHoldsTheRenderBitForBit)
{
    Scratch scratch;
    const auto out = scratch.dir.getChildFile ("r.wav");
    ASSERT_EQ (runTool ({ "--generate", "phrase", "--gear", "R", "--tempo", "100", "--tail", "1", "--rate", "44100", "-o",
                          out.getFullPathName() }).exitCode, 0);

    corvane::render::RenderOptions options;
    options.gear = 6;
    options.tempo = 100.0;
    options.tailSeconds = 1.0;
    const auto expected = corvane::render::renderThroughCorvane (corvane::render::makeVoicePhrase (44100.0), 44100.0, options);

    const auto read = readAudio (out);
    EXPECT_EQ (read.sampleRate, 44100.0);
    ASSERT_EQ (read.samples.getNumChannels(), 2);
    ASSERT_EQ (read.samples.getNumSamples(), expected.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (read.samples.getReadPointer (ch), expected.getReadPointer (ch),
                                sizeof (float) * (size_t) expected.getNumSamples()), 0) << "channel " << ch;

    juce::MemoryBlock bytes;
    ASSERT_TRUE (out.loadFileAsData (bytes));
    const auto* b = static_cast<const uint8_t*> (bytes.getData());
    auto u16 = [b] (int at) { return (int) (b[at] | b[at + 1] << 8); };
    auto u32 = [b] (int at) { return (uint32_t) b[at] | (uint32_t) b[at + 1] << 8 | (uint32_t) b[at + 2] << 16 | (uint32_t) b[at + 3] << 24; };
    const auto frames = (uint32_t) expected.getNumSamples();

    ASSERT_EQ (juce::String ((const char*) b, 4) + juce::String ((const char*) b + 8, 8), "RIFFWAVEfmt ");
    EXPECT_EQ (u32 (4), bytes.getSize() - 8);
    EXPECT_EQ (u32 (16), 18u);
    EXPECT_EQ (u16 (20), 3);       // IEEE float
    EXPECT_EQ (u16 (22), 2);
    EXPECT_EQ (u32 (24), 44100u);
    EXPECT_EQ (u32 (28), 44100u * 8);
    EXPECT_EQ (u16 (32), 8);
    EXPECT_EQ (u16 (34), 32);
    EXPECT_EQ (u16 (36), 0);       // no extension
    EXPECT_EQ (juce::String ((const char*) b + 38, 4), "fact");
    EXPECT_EQ (u32 (42), 4u);
    EXPECT_EQ (u32 (46), frames);
    EXPECT_EQ (juce::String ((const char*) b + 50, 4), "data");
    EXPECT_EQ (u32 (54), frames * 8);
    EXPECT_EQ (bytes.getSize(), 58 + (size_t) frames * 8);
}

// Past 4 GB of samples (an hour at 384 kHz is 11 GB) the file is RF64: JUCE reads the length back
// from the ds64 chunk.
TEST (RenderTool, LongRendersBecomeRf64)
{
    struct Case
    {
        juce::int64 frames;
        const char* kind;
    };

    for (const auto& c : { Case { 1000, "RIFF" }, Case { 536'870'000, "RIFF" }, Case { 536'870'912, "RF64" },
                           Case { 384'000LL * 3600 + 384'000LL * 600, "RF64" } })
    {
        SCOPED_TRACE (c.frames);
        auto head = corvane::render::floatWavHeader (c.frames, 2, 384000);
        EXPECT_EQ (juce::String ((const char*) head.getData(), 4), c.kind);

        const float firstFrame[] = { 0.25f, -0.5f };
        head.append (firstFrame, sizeof (firstFrame));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (head, false), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, c.frames);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, 384000.0);
        EXPECT_TRUE (reader->usesFloatingPointData);

        juce::AudioBuffer<float> first (2, 1);
        ASSERT_TRUE (reader->read (&first, 0, 1, 0, true, true));
        EXPECT_EQ (first.getSample (0, 0), 0.25f);
        EXPECT_EQ (first.getSample (1, 0), -0.5f);
    }
}

// Standard output, given as "-" or as /dev/stdout (a pipe here), gets the same bytes the file gets,
// and nothing else. The /dev/stdout used is a link of our own to the same place (/proc/self/fd/1),
// so a fault that replaced it would replace only that link.
TEST (RenderTool, WritesToStandardOutput)
{
    Scratch scratch;
    const auto file = scratch.dir.getChildFile ("file.wav");
    const juce::StringArray render { "--generate", "burst", "--gear", "4", "--tail", "1" };
    auto toFile = render;
    toFile.addArray ({ "-o", file.getFullPathName() });
    ASSERT_EQ (runTool (toFile).exitCode, 0);
    juce::MemoryBlock expected;
    ASSERT_TRUE (file.loadFileAsData (expected));

    juce::StringArray targets { "-" };
   #if ! JUCE_WINDOWS
    const auto devStdout = scratch.dir.getChildFile ("stdout");
    ASSERT_TRUE (juce::File ("/proc/self/fd/1").createSymbolicLink (devStdout, false));
    targets.add (devStdout.getFullPathName());
   #endif

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target);
        auto args = render;
        args.addArray ({ "-o", target });
        const auto bytes = standardOutputOf (args);
        EXPECT_EQ (bytes.getSize(), expected.getSize());
        EXPECT_TRUE (bytes == expected);
    }
   #if ! JUCE_WINDOWS
    EXPECT_TRUE (devStdout.isSymbolicLink());
   #endif
}

#if ! JUCE_WINDOWS

namespace
{
bool isRegularFile (const juce::File& f)
{
    struct stat info;
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

mode_t modeOf (const juce::File& f)
{
    struct stat info;
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode : 0;
}
}

// An output that is not a regular file is written into, not replaced: a FIFO stays a FIFO and
// its reader gets the whole file; a device stays a device, and /dev/full's "disk full" is reported.
// (The device is a node of our own that works as /dev/full, so a fault replaces only it.)
TEST (RenderTool, WritesIntoFifosAndDevicesWithoutReplacingThem)
{
    Scratch scratch;
    const auto file = scratch.dir.getChildFile ("file.wav");
    ASSERT_EQ (runTool ({ "--generate", "impulse", "--gear", "2", "-o", file.getFullPathName() }).exitCode, 0);
    juce::MemoryBlock expected;
    ASSERT_TRUE (file.loadFileAsData (expected));

    const auto fifo = scratch.dir.getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Opened for reading and writing, the FIFO opens at once (also when the tool fails to open
    // it), and the reader stops once the tool has finished and nothing more comes.
    const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
    ASSERT_GE (fd, 0);
    juce::MemoryBlock received;
    std::atomic<bool> finished { false };
    std::thread reader ([&]
    {
        for (;;)
        {
            pollfd ready { fd, POLLIN, 0 };
            if (::poll (&ready, 1, 200) > 0)
            {
                char buffer[65536];
                if (const auto n = ::read (fd, buffer, sizeof (buffer)); n > 0)
                    received.append (buffer, (size_t) n);
            }
            else if (finished)
                return;
        }
    });
    const auto result = runTool ({ "--generate", "impulse", "--gear", "2", "-o", fifo.getFullPathName() });
    finished = true;
    reader.join();
    ::close (fd);
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_FALSE (result.output.contains ("wrote")) << "a name on standard output could be taken for audio";
    EXPECT_TRUE (S_ISFIFO (modeOf (fifo)));
    EXPECT_TRUE (received == expected) << received.getSize() << " bytes of " << expected.getSize();

    auto full = juce::File ("/dev/full");
    if (::geteuid() == 0)
    {
        full = scratch.dir.getChildFile ("full");
        ASSERT_EQ (::mknod (full.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 7)), 0);
    }
    ASSERT_TRUE (S_ISCHR (modeOf (full)));
    const auto onFull = runTool ({ "--generate", "impulse", "-o", full.getFullPathName() });
    EXPECT_EQ (onFull.exitCode, 1);
    EXPECT_EQ (onFull.output.trim(), "corvane-render: cannot write '" + full.getFullPathName() + "': disk full");
    EXPECT_TRUE (S_ISCHR (modeOf (full))) << "the device was replaced";
    EXPECT_TRUE (scratch.dir.findChildFiles (juce::File::findFiles, false, ".*").isEmpty()) << "a temporary file was left";
}

// A regular output without write permission is refused before anything is rendered, also for root
// (who could write it anyway); a writable one is replaced with its permissions kept, and through
// a link it is the linked file that is replaced.
TEST (RenderTool, RefusesReadOnlyOutputsAndKeepsPermissionsAndLinks)
{
    Scratch scratch;
    const auto readOnly = scratch.dir.getChildFile ("kept.wav");
    readOnly.replaceWithText ("not to be replaced");
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0444), 0);

    const auto refused = runTool ({ "--generate", "impulse", "-o", readOnly.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 2);
    EXPECT_EQ (refused.output.trim(), "corvane-render: output '" + readOnly.getFullPathName() + "' is read-only; refusing to replace it");
    EXPECT_EQ (readOnly.loadFileAsString(), "not to be replaced");

    const auto target = scratch.dir.getChildFile ("target.wav");
    target.replaceWithText ("old");
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
    const auto link = scratch.dir.getChildFile ("link.wav");
    ASSERT_EQ (::symlink ("target.wav", link.getFullPathName().toRawUTF8()), 0);

    for (const auto& output : { target, link })
    {
        SCOPED_TRACE (output.getFileName());
        const auto result = runTool ({ "--generate", "impulse", "--tail", "0", "-o", output.getFullPathName() });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (isRegularFile (target));
        EXPECT_EQ (modeOf (target) & 07777, 0640u);
        EXPECT_EQ (readAudio (target).samples.getNumSamples(), 48000);
        EXPECT_TRUE (S_ISLNK (modeOf (link)));
    }
}

// A failed write says why.
TEST (RenderTool, WriteErrorsNameTheReason)
{
    Scratch scratch;
    const auto closed = scratch.dir.getChildFile ("closed");
    ASSERT_TRUE (closed.createDirectory());
    ASSERT_EQ (::chmod (closed.getFullPathName().toRawUTF8(), 0555), 0);
    ASSERT_EQ (::chmod (scratch.dir.getFullPathName().toRawUTF8(), 0755), 0);

    const auto missing = scratch.dir.getChildFile ("nodir/sub/o.wav").getFullPathName();
    const auto denied = closed.getChildFile ("o.wav").getFullPathName();

    // Root may write anywhere: the permission case runs as an ordinary user, as it would be met,
    // with a copy of the tool where that user can reach it (the build may be in root's home).
    juce::StringArray asUser;
    juce::String tool = CORVANE_RENDER_PATH;
    if (::geteuid() == 0)
    {
        const auto copy = scratch.dir.getChildFile ("corvane-render");
        ASSERT_TRUE (juce::File (tool).copyFileTo (copy));
        ASSERT_EQ (::chmod (copy.getFullPathName().toRawUTF8(), 0755), 0);
        asUser = { "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups" };
        tool = copy.getFullPathName();
    }

    struct Case
    {
        juce::StringArray prefix;
        juce::String tool, output, says;
    };

    const Case cases[] = {
        { {}, CORVANE_RENDER_PATH, missing, "cannot write '" + missing + "': no such folder '" + scratch.dir.getFullPathName() + "/nodir/sub'" },
        { asUser, tool, denied, "cannot write '" + denied + "': permission denied" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        auto command = c.prefix;
        command.addArray (testsupport::targetProgram (c.tool));
        command.addArray ({ "--generate", "impulse", "-o", c.output });
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto said = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        EXPECT_EQ (process.getExitCode(), 1u);
        EXPECT_EQ (said.trim(), "corvane-render: " + c.says);
    }
    EXPECT_TRUE (closed.findChildFiles (juce::File::findFiles, false, ".*").isEmpty());
}

#endif
