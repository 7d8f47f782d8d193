#pragma once

#include "TempoBar.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace corvane::standalone
{

/** The framework's Standalone window with what a program of its own needs: the tempo bar in the
    title bar beside Options (the processor reads the tempo through the bar's play head, as it
    reads a host's), the T key for tapping, the keys of the face from anywhere in the window (Tab included, which
    takes the keyboard focus into the face when nothing has it), and
    the window's size limits told to the window manager, so that it never makes the window
    smaller than the face. */
class StandaloneWindow final : public juce::StandaloneFilterWindow,
                               private juce::Timer
{
public:
    StandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings);
    ~StandaloneWindow() override;

    TempoBar& getTempoBar() noexcept { return tempoBar; }

    /** The smallest and largest window the editor allows, with the window's borders. */
    juce::Rectangle<int> smallestSize();
    juce::Rectangle<int> largestSize();

    void resized() override;
    void moved() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void timerCallback() override;
    void giveProcessorTheTempo();
    juce::AudioProcessorEditor* editor() const;
    void tellWindowManagerTheSizeLimits();
    juce::Rectangle<int> constrained (juce::Rectangle<int> wanted);

    TempoBar tempoBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};

} // namespace corvane::standalone
