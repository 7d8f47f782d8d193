/*
 * Lets a combo box's selection choose a frame of the named strip, and falls back to the
 * framework's painting when that cannot be drawn. Clicks either step the selection or open the
 * list, and the selected index then decides the frame.
 */
namespace marl
{

Selector::Selector (const juce::String& title, int mode)
    : juce::ComboBox (juce::String()), clickMode (mode)
{
    setTitle (title);
    setDescription (title);
}

Selector::~Selector() = default;

void Selector::setArt (ArtKit* newKit, const juce::String& newArtName)
{
    kit = newKit;
    artName = newArtName;
    // The colour is decided here alone, so call this again when the kit's art changes.
    setColour (juce::ComboBox::textColourId, hasArt() ? juce::Colours::transparentBlack : Palette::text);
    repaint();
}

bool Selector::hasArt() const
{
    return kit != nullptr && kit->find (artName) != nullptr;
}

int Selector::frameCount() const
{
    // Reads the kit unchecked, so callers must have seen hasArt return true.
    return kit->description.frames (artName, juce::jmax (1, getNumItems()));
}

int Selector::frameToShow() const
{
    // No selection is index -1 and shows frame 0; a fifth entry on a four-frame strip shows frame
    // 3.
    const int selected = juce::jmax (0, getSelectedItemIndex());
    return hasArt() ? juce::jmin (selected, frameCount() - 1) : selected;
}

void Selector::mouseDown (const juce::MouseEvent& e)
{
    const int count = getNumItems();

    if (clickMode == stepOnClick && ! e.mods.isRightButtonDown() && count > 0)
    {
        // Wraps from last to first, and with nothing selected -1 + 1 picks the first. The count
        // check above prevents a modulo by zero.
        setSelectedItemIndex ((getSelectedItemIndex() + 1) % count, juce::sendNotificationSync);
        return;
    }

    // The framework's box leaves pop-up-menu clicks alone; here they open the list as well.
    if (e.mods.isPopupMenu())
    {
        if (isEnabled() && ! isPopupActive())
            showPopup();

        return;
    }

    juce::ComboBox::mouseDown (e);
}

void Selector::paint (juce::Graphics& g)
{
    if (hasArt())
    {
        if (kit->find (artName)->drawFrame (g, getLocalBounds().toFloat(), kit->physicalScale (g),
                                            frameToShow(), frameCount()))
            return;
    }

    juce::ComboBox::paint (g);
}

} // namespace marl
