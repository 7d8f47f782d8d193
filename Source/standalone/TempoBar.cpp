#include "TempoBar.h"

#include "TempoRange.h"

namespace corvane::standalone
{
namespace
{
    const char* const tempoKey = "tempo";
    const char* const followKey = "followMidiClock";

    double savedTempo (juce::PropertySet* settings)
    {
        if (settings == nullptr || ! settings->containsKey (tempoKey))
            return TempoRange::fallback;

        return TempoRange::toTenth (settings->getDoubleValue (tempoKey, TempoRange::fallback));
    }
}

TempoBar::TempoBar (juce::PropertySet* settingsToUse)
    : settings (settingsToUse),
      tempo (savedTempo (settingsToUse))
{
    setInterceptsMouseClicks (false, true);  // between the controls the title bar moves the window

    bpmField.setEditable (true, true, false);
    bpmField.setJustificationType (juce::Justification::centred);
    bpmField.setTitle ("Tempo");
    bpmField.setHelpText ("The tempo in beats per minute, 40 to 300: the tempo gears 2 to 5 and R follow.");
    bpmField.setTooltip ("Tempo in BPM (40 to 300): click to type");
    bpmField.setColour (juce::Label::outlineColourId, juce::Colours::grey);
    bpmField.onEditorHide = [this] { handBackKeyboardFocus(); };
    bpmField.onTextChange = [this]
    {
        const auto typed = bpmField.getText().trim();

        if (typed.containsAnyOf ("0123456789"))
            setBpm (typed.getDoubleValue());

        shownBpm = -1.0;
        showTempo();
    };

    tapButton.setTriggeredOnMouseDown (true);
    tapButton.setHelpText ("Tap the beat: the tempo becomes the average of the last taps. Key T.");
    tapButton.setTooltip ("Tap the beat (key T)");
    tapButton.onClick = [this] { tap(); };

    clockButton.setHelpText ("Follow the MIDI clock of the inputs turned on in the Audio/MIDI settings.");
    clockButton.setTooltip ("Follow the MIDI clock of the inputs turned on in Options, Audio/MIDI Settings");
    clockButton.onClick = [this] { setFollowsMidiClock (clockButton.getToggleState()); };

    for (auto* button : std::initializer_list<juce::Button*> { &tapButton, &clockButton })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
    }

    addAndMakeVisible (bpmField);
    addAndMakeVisible (tapButton);
    addAndMakeVisible (clockButton);

    keptBpm = tempo.getBpm();
    setFollowsMidiClock (settings != nullptr && settings->getBoolValue (followKey, false));
    showTempo();
    startTimerHz (10);
}

TempoBar::~TempoBar()
{
    stopTimer();
}

void TempoBar::resized()
{
    auto area = getLocalBounds();
    bpmField.setBounds (area.removeFromLeft (84));
    area.removeFromLeft (4);
    tapButton.setBounds (area.removeFromLeft (40));
    area.removeFromLeft (4);
    clockButton.setBounds (area);
}

void TempoBar::tap()
{
    tapAt (juce::Time::getMillisecondCounterHiRes() * 0.001);
}

void TempoBar::tapAt (double seconds)
{
    const double tapped = taps.tap (seconds);

    if (tapped > 0.0)
        setBpm (tapped);
}

void TempoBar::setBpm (double bpm)
{
    if (following.load())
        setFollowsMidiClock (false);  // a tempo of the user's own takes over from the clock

    tempo.setBpm (TempoRange::toTenth (bpm));
    showTempo();
    keepInSettings();
}

void TempoBar::setFollowsMidiClock (bool shouldFollow)
{
    following = shouldFollow;
    clockButton.setToggleState (shouldFollow, juce::dontSendNotification);

    if (settings != nullptr)
        settings->setValue (followKey, shouldFollow);
}

void TempoBar::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    if (! message.isMidiClock() || ! following.load())
        return;

    const std::lock_guard<std::mutex> guard (clockLock);

    if (clockTempo.clock (message.getTimeStamp()))
        tempo.setBpm (clockTempo.tempo());
}

void TempoBar::timerCallback()
{
    // The clock sets the tempo on its own thread; the field and the settings follow here.
    showTempo();
    keepInSettings();
}

void TempoBar::showTempo()
{
    const double bpm = tempo.getBpm();

    if (bpm == shownBpm || bpmField.isBeingEdited())
        return;

    shownBpm = bpm;
    bpmField.setText (juce::String (bpm, 1) + " BPM", juce::dontSendNotification);
}

void TempoBar::keepInSettings()
{
    const double bpm = tempo.getBpm();

    if (settings == nullptr || bpm == keptBpm)
        return;

    keptBpm = bpm;
    settings->setValue (tempoKey, bpm);
}

void TempoBar::handBackKeyboardFocus()
{
    // After typing a tempo the face takes the keys again.
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent()))
        if (auto* content = window->getContentComponent())
            content->grabKeyboardFocus();
}

} // namespace corvane::standalone
