/*
 * Turns a parameter's value texts into linked radio buttons, with the button index standing for
 * the parameter's plain value. A click writes the index through the attachment, and a parameter
 * change comes back through parameterChanged, which sets the toggles silently. With an unknown
 * parameter there are no buttons and no attachment, and the other methods cope with that.
 */
namespace marl
{

ButtonGroup::ButtonGroup (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                          const juce::String& title)
{
    setTitle (title);
    setDescription (title);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    parameter = state.getParameter (parameterID);

    if (parameter == nullptr)
        return;

    tagControlParameter (*this, parameter);

    const auto texts = parameter->getAllValueStrings();
    const int groupId = nextRadioGroupId();
    const int count = texts.size();

    for (int i = 0; i < count; ++i)
    {
        auto* button = buttons.add (new ArtButton (texts[i]));
        button->setButtonText (texts[i]);
        button->setTitle (texts[i]);
        button->setDescription (title + ": " + texts[i]);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (groupId, juce::dontSendNotification);

        int edges = 0;
        if (i < count - 1) edges |= juce::Button::ConnectedOnRight;
        if (i > 0)         edges |= juce::Button::ConnectedOnLeft;
        button->setConnectedEdges (edges);

        button->onClick = [this, button, i]
        {
            // A button going off in the same radio change must not write its own index, so the
            // toggle state is checked first. The third button writes 2.0 as one complete gesture.
            if (attachment != nullptr && button->getToggleState())
                attachment->setValueAsCompleteGesture ((float) i);
        };

        addAndMakeVisible (button);
    }

    attachment = std::make_unique<juce::ParameterAttachment> (
        *parameter, [this] (float value) { parameterChanged (value); }, state.undoManager);
    // Comes last because it drives parameterChanged, which needs the buttons in place.
    attachment->sendInitialUpdate();
}

ButtonGroup::~ButtonGroup()
{
    // The attachment's callback captures this and walks the buttons, so it goes before them.
    attachment.reset();
    buttons.clear();
}

void ButtonGroup::parameterChanged (float value)
{
    const int chosen = juce::roundToInt (value);

    // Sending no notification keeps this from firing onClick and writing back to the parameter.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (chosen == i, juce::dontSendNotification);
}

void ButtonGroup::setArt (ArtKit* kit)
{
    for (auto* button : buttons)
    {
        button->kit = kit;
        button->repaint();
    }
}

void ButtonGroup::setVertical (bool shouldBeVertical)
{
    vertical = shouldBeVertical;
    resized();
}

void ButtonGroup::setHelpTextForAll (const juce::String& text)
{
    setHelpText (text);

    for (auto* button : buttons)
        button->setHelpText (text);
}

void ButtonGroup::resized()
{
    const int count = buttons.size();

    if (count == 0)
        return;

    const bool stackVertically = vertical || getWidth() < getHeight();
    auto area = getLocalBounds();

    for (int i = 0; i < count; ++i)
    {
        // Dividing what is left spreads the rounding without a gap: 100 pixels over three buttons
        // give 33, 33 and 34.
        const int remaining = count - i;

        if (stackVertically)
            buttons[i]->setBounds (area.removeFromTop (area.getHeight() / remaining));
        else
            buttons[i]->setBounds (area.removeFromLeft (area.getWidth() / remaining));
    }
}

} // namespace marl
