#pragma once

namespace marl
{

/** A rotary control for one parameter: a rotary slider bound to the parameter, a caption above it,
    and a value popup shown while the pointer rests on the knob. The face itself is drawn by the
    look-and-feel, from the art named in the slider's "marlKnobArt" property. */
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& title);
    ~Knob() override;

    /** Hands the knob the editor's art and names the art that draws it (standard "knob"), then sets
        the caption, text box, popup and angle range to match. */
    void setArt (ArtKit* newKit, const juce::String& artName);

    /** True when the kit holds the art named by the slider's "marlKnobArt" property ("knob" if absent). */
    bool hasKnobArt() const;

    /** Shows or hides the caption and lays the knob out again. */
    void setLabelVisible (bool shouldBeVisible);

    /** The owner's wish for a value popup; it is in force only while the knob has its art. */
    void setValuePopupEnabled (bool wanted);
    bool isValuePopupActive() const noexcept        { return valuePopupActive; }

    /** Refreshes the popup's text from the slider while the popup is in force. */
    void updateValueText();

    juce::Slider& getSlider() noexcept              { return slider; }
    juce::Label& getLabel() noexcept                { return label; }
    ValueWindow& getValueWindow() noexcept          { return valueWindow; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;

private:
    void showTextBox();

    juce::Slider slider;
    juce::Label label;
    ValueWindow valueWindow { "Value" };
    ArtKit* kit = nullptr;
    bool valuePopupActive = false;
    bool valuePopupWanted = true;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace marl
