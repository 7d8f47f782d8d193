// The Standalone's tempo: typed, tapped or followed from a MIDI clock, and heard through the
// processor as a host's tempo.

#include "QuietXErrors.h"
#include "StandaloneWindow.h"
#include "TapTempo.h"
#include "TempoBar.h"

#include "CorvaneProcessor.h"
#include "EchoEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using corvane::standalone::MidiClockTempo;
using corvane::standalone::StandaloneWindow;
using corvane::standalone::TapTempo;
using corvane::standalone::TempoBar;

namespace
{
constexpr double rate = 48000.0;

/** Gear 3's first echo on the left after an impulse, in samples, with the processor reading its
    tempo from whatever play head it has been given. */
int firstEchoOfGear3 (juce::AudioProcessor& processor)
{
    auto& corvane = dynamic_cast<CorvaneProcessor&> (processor);

    for (auto [id, value] : { std::pair { "gear", 3.0f }, std::pair { "mode", 1.0f } })
    {
        auto* parameter = corvane.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    processor.setRateAndBufferSizeDetails (rate, 512);
    processor.prepareToPlay (rate, 512);

    const int at = 1000;
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    for (int start = 0; start < 6 * (int) rate; start += 512)
    {
        block.clear();

        if (at >= start && at < start + 512)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, at - start, 1.0f);

        processor.processBlock (block, midi);

        for (int i = 0; i < 512; ++i)
            if (start + i > at && std::abs (block.getSample (0, i)) > 1.0e-5f)
                return start + i - at;
    }

    return -1;
}

/** The Standalone's window in this process, with no audio device running, so that the test
    plays the processor itself. */
struct StandaloneFixture : ::testing::Test
{
    StandaloneFixture()
    {
        ignoreXErrors();
        juce::PropertiesFile::Options options;
        options.applicationName = "Corvane tempo test";
        options.filenameSuffix = ".settings";
        options.folderName = settingsFolder.getFullPathName();
        settings = std::make_unique<juce::PropertiesFile> (options);
    }

    void open()
    {
        window = std::make_unique<StandaloneWindow> ("Corvane", juce::Colours::black, settings.get());
        window->pluginHolder->stopPlaying();
        window->getDeviceManager().closeAudioDevice();
    }

    ~StandaloneFixture() override
    {
        window = nullptr;
        settings = nullptr;
        settingsFolder.deleteRecursively();
    }

    juce::File settingsFolder = juce::File::createTempFile ("corvane-tempo-settings");
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<StandaloneWindow> window;
};

/** A MIDI timing clock stream at a tempo, each clock early or late by up to `jitter` seconds. */
struct ClockStream
{
    double bpm;
    double jitter;
    std::mt19937 random { 24 };
    double beatStart = 10.0;
    int clock = 0;

    double next()
    {
        std::uniform_real_distribution<double> off (-jitter, jitter);
        const double t = beatStart + clock * 60.0 / (24.0 * bpm) + off (random);
        ++clock;
        return t;
    }
};
} // namespace

TEST_F (StandaloneFixture, ATempoTypedInTheWindowMovesGear3sFirstEchoTo60OverBpmSeconds)
{
    open();
    auto& bar = window->getTempoBar();
    auto* processor = window->getAudioProcessor();
    ASSERT_NE (processor, nullptr);

    const struct { const char* typed; double bpm; } cases[] {
        { "100", 100.0 }, { "96.5", 96.5 }, { "140.25 BPM", 140.3 }, { "40", 40.0 }, { "300", 300.0 },
        { "20", 40.0 },   // below the range: its lowest
        { "999", 300.0 }, // above: its highest
    };

    auto* field = dynamic_cast<juce::Label*> (bar.getChildComponent (0));
    ASSERT_NE (field, nullptr) << "the BPM field is the bar's first control";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        field->setText (c.typed, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (bar.getBpm(), c.bpm);
        EXPECT_EQ (field->getText(), juce::String (c.bpm, 1) + " BPM");
        // Gear 3 is a quarter note: one beat, rounded to the sample.
        EXPECT_NEAR (firstEchoOfGear3 (*processor), std::round (60.0 / c.bpm * rate), 1.0);
    }
}

TEST_F (StandaloneFixture, TheTempoIsKeptInTheSettingsAndReachesANewProcessorAfterAReset)
{
    open();
    window->getTempoBar().setBpm (90.0);
    EXPECT_DOUBLE_EQ (settings->getDoubleValue ("tempo"), 90.0);

    // "Reset to default state" makes a new processor: it hears the tempo too.
    window->resetToDefaultState();
    window->pluginHolder->stopPlaying();
    EXPECT_NEAR (firstEchoOfGear3 (*window->getAudioProcessor()), 60.0 / 90.0 * rate, 1.0);

    window = nullptr;
    open(); // the next start reads it back
    EXPECT_DOUBLE_EQ (window->getTempoBar().getBpm(), 90.0);
    EXPECT_NEAR (firstEchoOfGear3 (*window->getAudioProcessor()), 60.0 / 90.0 * rate, 1.0);
}

TEST_F (StandaloneFixture, TheTKeyTapsTheTempo)
{
    open();
    const double started = juce::Time::getMillisecondCounterHiRes();

    for (int i = 0; i < 4; ++i)
    {
        while (juce::Time::getMillisecondCounterHiRes() < started + 400.0 * i)
            juce::Thread::sleep (1);

        EXPECT_TRUE (window->keyPressed (juce::KeyPress ('t', {}, 't')));
    }

    EXPECT_NEAR (window->getTempoBar().getBpm(), 150.0, 3.0);
}

TEST (TapTempo, TheAverageOfTheLastTaps)
{
    struct Case { const char* what; std::vector<double> taps; double bpm; };
    const Case cases[] {
        { "four taps 500 ms apart", { 0.0, 0.5, 1.0, 1.5 }, 120.0 },
        { "uneven taps average out", { 0.0, 0.48, 1.02, 1.5 }, 120.0 },
        { "two taps are enough", { 3.0, 3.4 }, 150.0 },
        { "one tap is not a tempo", { 3.0 }, 0.0 },
        { "a pause starts a new count", { 0.0, 0.5, 1.0, 5.0, 5.4, 5.8 }, 150.0 },
        { "only the last eight count", { 0.0, 1.0, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 5.5 }, 120.0 },
        { "too quick: the highest tempo", { 0.0, 0.1, 0.2 }, 300.0 },
        { "rounded to a tenth", { 0.0, 0.61 }, 98.4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TapTempo taps;
        double bpm = 0.0;

        for (double t : c.taps)
            bpm = taps.tap (t);

        EXPECT_DOUBLE_EQ (bpm, c.bpm);
    }
}

TEST (TempoBar, FourTapsOf500MillisecondsGive120)
{
    TempoBar bar (nullptr);
    bar.setBpm (87.0);

    for (double t : { 20.0, 20.5, 21.0, 21.5 })
        bar.tapAt (t);

    EXPECT_DOUBLE_EQ (bar.getBpm(), 120.0);
}

TEST (TempoBar, AMidiClockAt100BpmGives100WithinHalfAPercentAfterOneBeat)
{
    for (double jitter : { 0.0, 0.001, 0.002 })
    {
        SCOPED_TRACE ("jitter " + std::to_string (jitter * 1000.0) + " ms");
        TempoBar bar (nullptr);
        bar.setBpm (120.0);
        bar.setFollowsMidiClock (true);
        ClockStream stream { 100.0, jitter };

        // Start, stop and continue change nothing.
        bar.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiStart().withTimeStamp (9.99));

        for (int i = 0; i < 24; ++i)
            bar.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiClock().withTimeStamp (stream.next()));

        EXPECT_DOUBLE_EQ (bar.getBpm(), 120.0) << "nothing followed before a whole beat";

        bar.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiClock().withTimeStamp (stream.next()));
        EXPECT_NEAR (bar.getBpm(), 100.0, 0.5) << "after one beat (24 clocks)";

        bar.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiStop().withTimeStamp (stream.next()));
        EXPECT_NEAR (bar.getBpm(), 100.0, 0.5);
    }
}

TEST (TempoBar, AClockIsFollowedOnlyWhenAsked)
{
    TempoBar bar (nullptr);
    bar.setBpm (120.0);
    ClockStream stream { 100.0, 0.0 };

    for (int i = 0; i < 100; ++i)
        bar.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiClock().withTimeStamp (stream.next()));

    EXPECT_DOUBLE_EQ (bar.getBpm(), 120.0);
}

/** The engine as the Standalone runs it: gear 3 on a sung-like tone, the tempo the clock gives
    taken at the start of every 512-sample block. A voice restart is a new current voice. */
TEST (TempoBar, ASteadyJitteryClockNeverRestartsTheVoices)
{
    for (double jitter : { 0.001, 0.002 })
    {
        SCOPED_TRACE ("jitter " + std::to_string (jitter * 1000.0) + " ms");
        TempoBar bar (nullptr);
        bar.setFollowsMidiClock (true);
        ClockStream stream { 100.0, jitter };

        corvane::EchoEngine engine;
        engine.setGear (2); // gear 3
        engine.prepare (rate, 512);

        std::vector<float> left (512), right (512);
        double nextClock = stream.next();
        double seconds = stream.beatStart;
        int restarts = 0, lastVoice = -2;
        double lowest = 1.0e9, highest = 0.0;

        for (int block = 0; block < (int) (120.0 * rate / 512); ++block)
        {
            const double blockEnd = seconds + 512.0 / rate;

            while (nextClock < blockEnd)
            {
                bar.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiClock().withTimeStamp (nextClock));
                nextClock = stream.next();
            }

            const double bpm = bar.getBpm();
            engine.setTempo (bpm);

            for (int i = 0; i < 512; ++i)
                left[(size_t) i] = right[(size_t) i] = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (block * 512 + i) / rate);

            engine.process (left.data(), right.data(), 2, 512);
            seconds = blockEnd;

            if (seconds < stream.beatStart + 60.0 / 100.0 + 0.05)
            {
                lastVoice = engine.currentVoiceSlot(); // the first beat: the voice at 120 BPM gives way
                continue;
            }

            lowest = std::min (lowest, bpm);
            highest = std::max (highest, bpm);

            if (engine.currentVoiceSlot() != lastVoice)
                ++restarts;

            lastVoice = engine.currentVoiceSlot();
        }

        EXPECT_EQ (restarts, 0) << "tempo between " << lowest << " and " << highest;
        EXPECT_NEAR (lowest, 100.0, 0.5);
        EXPECT_NEAR (highest, 100.0, 0.5);
    }
}

TEST (MidiClockTempo, FollowsARealChangeOfTempoWithinTwoBeats)
{
    MidiClockTempo clock;
    ClockStream stream { 100.0, 0.001 };

    for (int i = 0; i < 100; ++i)
        clock.clock (stream.next());

    ASSERT_NEAR (clock.tempo(), 100.0, 0.5);

    // From here on the clock runs at 110 BPM.
    const double from = stream.next();
    for (int i = 0; i < 48; ++i)
        clock.clock (from + i * 60.0 / (24.0 * 110.0));

    EXPECT_NEAR (clock.tempo(), 110.0, 0.55);
}

TEST (MidiClockTempo, AClockThatStopsIsCountedAfreshAndKeepsItsTempoMeanwhile)
{
    MidiClockTempo clock;
    ClockStream stream { 100.0, 0.0 };

    for (int i = 0; i < 60; ++i)
        clock.clock (stream.next());

    ASSERT_NEAR (clock.tempo(), 100.0, 0.01);

    // A second's pause, then 130 BPM: the old tempo holds until a beat of the new one is counted.
    const double from = stream.next() + 1.0;
    for (int i = 0; i < 24; ++i)
    {
        clock.clock (from + i * 60.0 / (24.0 * 130.0));
        EXPECT_NEAR (clock.tempo(), 100.0, 0.01) << "clock " << i;
    }

    clock.clock (from + 24 * 60.0 / (24.0 * 130.0));
    EXPECT_NEAR (clock.tempo(), 130.0, 0.01);
}
