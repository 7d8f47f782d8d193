/*
 * Joins a parameter-bound slider, a caption and a value window, and switches between two layouts.
 * With knob art the text box goes and hovering brings up the value window; without it the text box
 * returns and the window stays hidden. setArt makes that switch, while valuePopupWanted remembers
 * the owner's wish across it. Slider changes and mouse events then refresh, show or hide the
 * window only as valuePopupActive allows.
 */
namespace marl
{

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& title)
{
    // The attachment is the last member declared, so it is destroyed before the slider it refers
    // to.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    showTextBox();
    slider.setTitle (title);
    slider.setDescription (title);
    addAndMakeVisible (slider);

    tagControlParameter (*this, state.getParameter (parameterID));

    label.setText (title, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (plainFont (14.0f));
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    valueWindow.setTitle (title);
    valueWindow.setInterceptsMouseClicks (false, false);
    valueWindow.setVisible (false);
    addChildComponent (valueWindow);

    // Listening to the slider and its children brings their enter and exit events here, since they
    // cover most of the knob.
    slider.addMouseListener (this, true);
    slider.onValueChange = [this] { updateValueText(); };
}

Knob::~Knob()
{
    slider.removeMouseListener (this);
    slider.onValueChange = nullptr;
}

void Knob::showTextBox()
{
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 18);
}

bool Knob::hasKnobArt() const
{
    if (kit == nullptr)
        return false;

    const auto name = slider.getProperties().getWithDefault (PropertyIds::knobArt(), "knob").toString();
    return kit->find (name) != nullptr;
}

void Knob::setArt (ArtKit* newKit, const juce::String& artName)
{
    // The kit and the art name must both be stored before hasKnobArt is asked, as it reads them.
    kit = newKit;
    slider.getProperties().set (PropertyIds::knobArt(), artName);
    valueWindow.setKit (kit);

    if (hasKnobArt())
    {
        label.setVisible (kit->panel == nullptr);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        valuePopupActive = valuePopupWanted;

        auto rotary = slider.getRotaryParameters();
        float start = rotary.startAngleRadians;
        float end = juce::jmax (rotary.endAngleRadians, start);
        // Both angles must be described; otherwise the slider's present range is kept.
        if (! kit->description.lookup ("knob.startDegrees").isVoid()
            && ! kit->description.lookup ("knob.endDegrees").isVoid())
        {
            const auto degrees = kit->description.knobDegrees ({ start, end });
            start = degrees.first;
            end = juce::jmax (degrees.second, start);
        }

        constexpr float twoPi = 6.2831855f;

        // The slider expects angles that are not negative. Adding whole turns to both ends keeps
        // the sweep and the directions: -2.36 to 2.36 becomes about 3.92 to 8.64.
        while (start < 0.0f)
        {
            start += twoPi;
            end += twoPi;
        }

        if (end > start)
            slider.setRotaryParameters (start, end, true);
    }
    else
    {
        label.setVisible (true);
        showTextBox();
        valuePopupActive = false;
        valueWindow.setVisible (false);
    }

    // The bounds have not changed, so the layout must be run by hand to give or take the caption's
    // strip.
    resized();
    repaint();
}

void Knob::setLabelVisible (bool shouldBeVisible)
{
    // Holds only until the next setArt, which sets the caption's visibility itself.
    label.setVisible (shouldBeVisible);
    resized();
}

void Knob::setValuePopupEnabled (bool wanted)
{
    valuePopupWanted = wanted;
    valuePopupActive = wanted && hasKnobArt();

    if (! valuePopupActive)
        valueWindow.setVisible (false);
}

void Knob::updateValueText()
{
    if (! valuePopupActive)
        return;

    valueWindow.setText (slider.getTextFromValue (slider.getValue()), {});
}

void Knob::mouseEnter (const juce::MouseEvent&)
{
    if (! valuePopupActive)
        return;

    // Changes made while the popup was not in force left its text alone, so it is refreshed before
    // showing.
    updateValueText();
    valueWindow.setVisible (true);
}

void Knob::mouseExit (const juce::MouseEvent&)
{
    // Moving between the knob's own children also sends an exit, and a drag may leave the bounds;
    // the popup stays through both.
    if (! isMouseOverOrDragging (true))
        valueWindow.setVisible (false);
}

void Knob::resized()
{
    auto area = getLocalBounds();

    if (label.isVisible())
        label.setBounds (area.removeFromTop (juce::jmin (18, area.getHeight())));

    slider.setBounds (area);

    const float x = (float) area.getX(), y = (float) area.getY();
    const float w = (float) area.getWidth(), h = (float) area.getHeight();
    // The window is 62% by 24% of the slider's area, centred and then lowered by 22% of its
    // height. An area of 100 by 100 at (0, 18) puts it at (19, 78), 62 by 24.
    valueWindow.setBounds (juce::roundToInt ((w - 0.62f * w) * 0.5f + x),
                           juce::roundToInt ((h - 0.24f * h) * 0.5f + y + 0.22f * h),
                           juce::roundToInt (0.62f * w),
                           juce::roundToInt (0.24f * h));
}

} // namespace marl
