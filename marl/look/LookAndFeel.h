#pragma once

namespace marl
{

/** The library's look: the framework's controls in the palette, rotary sliders, button backgrounds
    and toggles drawn from the editor's art when it has the pictures (vector drawings otherwise),
    and pop-up menus kept inside the plug-in's editor. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    /** The editor's art, not owned; null draws every control in its vector style. */
    ArtKit* kit = nullptr;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

private:
    bool drawRotaryFromArt (juce::Graphics&, juce::Rectangle<float> faceBox, float angle,
                            float position, juce::Slider&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

} // namespace marl
