#pragma once

namespace marl
{

/** A row or column of art buttons, one per value of a discrete parameter (a choice or a boolean),
    that act as radio buttons and follow the parameter in both directions. */
class ButtonGroup : public juce::Component
{
public:
    /** Builds one button per value text of the parameter; an unknown parameter leaves the group empty. */
    ButtonGroup (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                 const juce::String& title);
    ~ButtonGroup() override;

    /** Sets the kit on every button and repaints them. */
    void setArt (ArtKit* kit);

    /** Forces a vertical stack (otherwise vertical only when narrower than tall). */
    void setVertical (bool shouldBeVertical);

    /** Sets the accessible help text of the group and of every button. */
    void setHelpTextForAll (const juce::String& text);

    int getNumButtons() const noexcept                          { return buttons.size(); }
    ArtButton* getButton (int index) const noexcept             { return buttons[index]; }
    juce::RangedAudioParameter* getParameter() const noexcept   { return parameter; }

    void resized() override;

private:
    void parameterChanged (float value);

    juce::RangedAudioParameter* parameter = nullptr;
    juce::OwnedArray<ArtButton> buttons;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    bool vertical = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonGroup)
};

} // namespace marl
