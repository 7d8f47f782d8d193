#pragma once

#include "MidiClockTempo.h"
#include "TapTempo.h"
#include "TempoPlayHead.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

namespace corvane::standalone
{

/** The Standalone's tempo, in the window's title bar beside the Options button: a BPM field
    (40 to 300, one decimal), a Tap button and "follow MIDI clock". It owns the play head through
    which the processor reads the tempo, and keeps the tempo in the Standalone's settings
    ("tempo", "followMidiClock").

    It listens to the MIDI inputs turned on in the Audio/MIDI settings (on their thread) for
    timing clocks while it follows them. Its buttons never take the keyboard focus, so the face
    keeps the keys. */
class TempoBar final : public juce::Component,
                       public juce::MidiInputCallback,
                       private juce::Timer
{
public:
    explicit TempoBar (juce::PropertySet* settings);
    ~TempoBar() override;

    TempoPlayHead& playHead() noexcept { return tempo; }

    /** A tap of the Tap button or the T key, at the high-resolution clock's time. */
    void tap();
    void tapAt (double seconds);

    /** A tempo typed or tapped: limited to the range and rounded to a tenth. */
    void setBpm (double bpm);
    double getBpm() const noexcept { return tempo.getBpm(); }

    void setFollowsMidiClock (bool shouldFollow);
    bool followsMidiClock() const noexcept { return following.load(); }

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;

    /** The width the bar's controls need side by side. */
    static constexpr int preferredWidth = 84 + 4 + 40 + 4 + 124;

    void resized() override;

private:
    void timerCallback() override;
    void showTempo();
    void keepInSettings();
    void handBackKeyboardFocus();

    juce::PropertySet* const settings;
    TempoPlayHead tempo;
    std::atomic<bool> following { false };

    std::mutex clockLock;  // MIDI inputs may call from threads of their own
    MidiClockTempo clockTempo;
    TapTempo taps;

    juce::Label bpmField;
    juce::TextButton tapButton { "Tap" };
    juce::ToggleButton clockButton { "follow MIDI clock" };
    double shownBpm = -1.0, keptBpm = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoBar)
};

} // namespace corvane::standalone
