/*
 * Keeps an integer state and a spoken description in step, and paints the state from the lamp
 * strip or as a vector disc. setState is the way in: it stores both, then announces and repaints.
 * frameForState folds any integer into 0 to 3, which picks both the strip frame and the fallback
 * colour.
 */
namespace marl
{

Lamp::Lamp (const juce::String& title)
{
    setTitle (title);
    setDescription (title + ": off");
    setInterceptsMouseClicks (false, false);
}

Lamp::~Lamp() = default;

void Lamp::setKit (ArtKit* newKit)
{
    kit = newKit;
    repaint();
}

void Lamp::setState (int newState, const juce::String& stateText)
{
    const auto description = getTitle() + ": " + (stateText.isNotEmpty() ? stateText : juce::String ("off"));

    // The description is compared too, so new wording for the same state is still announced.
    if (newState == state && description == getDescription())
        return;

    state = newState;
    // Set before the event goes out, so a screen reader that responds finds the new text.
    setDescription (description);
    announce (juce::AccessibilityEvent::valueChanged);
    repaint();
}

int Lamp::frameForState (int s) noexcept
{
    return (s >= 0 && s <= 2) ? s : 3;
}

void Lamp::announce (juce::AccessibilityEvent event)
{
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (event);
}

std::unique_ptr<juce::AccessibilityHandler> Lamp::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}

void Lamp::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const int frame = frameForState (state);

    if (kit != nullptr && kit->lamp != nullptr)
    {
        const int frameCount = kit->description.frames ("lamp", 3);

        // A three-frame strip shows its last frame, 2, for frame 3. If nothing could be drawn, the
        // disc below takes over.
        if (kit->lamp->drawFrame (g, area, kit->physicalScale (g), juce::jmin (frame, frameCount - 1), frameCount))
            return;
    }

    const juce::Colour colours[] = { Palette::line, Palette::amber, Palette::green, Palette::accent };
    const auto colour = colours[frame];

    // The disc is centred on the shorter side with a 12% margin: in 100 by 50 it is 38 wide at
    // (31, 6).
    const float m = juce::jmin (area.getWidth(), area.getHeight());
    const float d = juce::jmax (0.0f, m - 0.24f * m);
    const float left = area.getX() + (area.getWidth() - m) * 0.5f + 0.12f * m;
    const float top = area.getY() + (area.getHeight() - m) * 0.5f + 0.12f * m;
    const juce::Rectangle<float> disc (left, top, d, d);

    g.setColour (colour);
    g.fillEllipse (disc);

    if (state != 0)
    {
        // The glow is concentric with the disc and 1.04 times the shorter side, so it reaches
        // slightly past that side.
        const float glow = juce::jmax (0.0f, d + 0.28f * m);
        g.setColour (colour.withAlpha (0.25f));
        g.fillEllipse (left - 0.14f * m, top - 0.14f * m, glow, glow);
    }

    g.setColour (Palette::background.withAlpha (0.6f));
    g.drawEllipse (disc, juce::jmax (1.0f, 0.06f * m));
}

} // namespace marl
