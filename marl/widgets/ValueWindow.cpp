namespace marl
{

void drawWindowBackground (juce::Graphics& g, ArtKit* kit, juce::Rectangle<float> area, float cornerSize)
{
    if (kit != nullptr && kit->bezel != nullptr && area.getWidth() > 0.0f && area.getHeight() > 0.0f)
    {
        const float scale = kit->physicalScale (g);

        if (kit->bezel->imageForScale (scale).isValid())
        {
            kit->bezel->draw (g, area, scale, juce::RectanglePlacement::stretchToFit);
            return;
        }
    }

    if (kit != nullptr && kit->panel != nullptr)
        return;

    g.setColour (Palette::background.darker (0.4f));
    g.fillRoundedRectangle (area, cornerSize);
    g.setColour (Palette::line);
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f,
                            juce::jmax (0.0f, area.getWidth() - 1.0f), juce::jmax (0.0f, area.getHeight() - 1.0f),
                            cornerSize, 1.0f);
}

static std::unique_ptr<juce::AccessibilityHandler> staticTextHandler (juce::Component& component)
{
    return std::make_unique<juce::AccessibilityHandler> (component, juce::AccessibilityRole::staticText);
}

//==============================================================================
ValueWindow::ValueWindow (const juce::String& title)
{
    setTitle (title);
    setInterceptsMouseClicks (true, false);
}

ValueWindow::~ValueWindow() = default;

void ValueWindow::setKit (ArtKit* newKit)
{
    kit = newKit;
    repaint();
}

void ValueWindow::setText (const juce::String& newText, const juce::String& spokenText)
{
    const auto description = getTitle() + ": " + (spokenText.isNotEmpty() ? spokenText : newText);

    if (newText == text && description == getDescription())
        return;

    text = newText;
    setDescription (description);
    announce (juce::AccessibilityEvent::valueChanged);
    repaint();
}

void ValueWindow::setDimmed (bool shouldBeDimmed)
{
    if (dimmed == shouldBeDimmed)
        return;

    dimmed = shouldBeDimmed;
    repaint();
}

void ValueWindow::announce (juce::AccessibilityEvent event)
{
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (event);
}

std::unique_ptr<juce::AccessibilityHandler> ValueWindow::createAccessibilityHandler()
{
    return staticTextHandler (*this);
}

void ValueWindow::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    drawWindowBackground (g, kit, area, 4.0f);

    if (text.isEmpty())
        return;

    const float w = area.getWidth(), h = area.getHeight(), f = textHeightFraction;
    const juce::Rectangle<float> box (area.getX() + 0.06f * w, area.getY() + (1.0f - f) * h * 0.5f,
                                      juce::jmax (0.0f, 0.88f * w), juce::jmax (0.0f, f * h));
    const auto colour = dimmed ? Palette::textDim : Palette::text;

    if (kit != nullptr)
    {
        drawGlyphText (g, *kit, text, box, juce::Justification::centred, kit->physicalScale (g), colour);
    }
    else
    {
        static const ArtKit noArt;
        drawGlyphText (g, noArt, text, box, juce::Justification::centred, 1.0f, colour);
    }
}

} // namespace marl
