/*
 * Holds a level and four marker slots, and draws them as a bar with ticks over a window
 * background. The setters store clamped values and ask for a repaint, and paint works only from
 * that stored state. Spoken text goes into the accessible description, but no event is sent for
 * it.
 */
namespace marl
{

Lane::Lane (const juce::String& title)
{
    setTitle (title);
    setInterceptsMouseClicks (true, false);
}

Lane::~Lane() = default;

void Lane::setKit (ArtKit* newKit)
{
    kit = newKit;
    repaint();
}

void Lane::setBipolar (bool shouldBeBipolar)
{
    bipolar = shouldBeBipolar;
    repaint();
}

void Lane::setBarColour (juce::Colour colour)
{
    barColour = colour;
    repaint();
}

void Lane::setValue (float newValue, const juce::String& spokenText)
{
    newValue = juce::jlimit (0.0f, 1.0f, newValue);

    // The comparison is with the last stored value, so slow drift is not lost: from 0.5, a move to
    // 0.501 is dropped, but 0.503 is then taken. Spoken text always gets through.
    if (std::abs (newValue - value) < 0.002f && spokenText.isEmpty())
        return;

    value = newValue;

    if (spokenText.isNotEmpty())
        setDescription (getTitle() + ": " + spokenText);

    repaint();
}

void Lane::setMarker (int index, float position, juce::Colour colour, const juce::String& label)
{
    if (index < 0 || index >= numMarkers)
        return;

    auto& marker = markers[(size_t) index];
    marker.position = juce::jlimit (0.0f, 1.0f, position);
    marker.colour = colour;
    marker.label = label;
    // Setting a slot again replaces its contents; it stays visible until clearMarkers.
    marker.visible = true;
    repaint();
}

void Lane::clearMarkers()
{
    for (auto& marker : markers)
        marker = Marker { 0.0f, juce::Colour(), {}, false };

    repaint();
}

void Lane::announce (juce::AccessibilityEvent event)
{
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (event);
}

std::unique_ptr<juce::AccessibilityHandler> Lane::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}

void Lane::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    drawWindowBackground (g, kit, area, 3.0f);

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float inset = 0.22f * h;
    const float innerW = juce::jmax (0.0f, w - 2.0f * inset);
    const float innerH = juce::jmax (0.0f, h - 2.0f * inset);

    // A lane too small for its inset shows only the background, without markers.
    if (innerW <= 0.0f || innerH <= 0.0f)
        return;

    g.setColour (barColour);

    if (bipolar)
    {
        // Half is the resting point. With an inner width of 200, a value of 0.25 gives -50, so the
        // bar covers the 50 pixels left of the centre; the minimum and absolute value keep its
        // width positive.
        const float offset = (value - 0.5f) * innerW;
        const float centre = x + inset + innerW * 0.5f;
        g.fillRect (juce::jmin (centre + offset, centre), y + inset, std::abs (offset), innerH);
    }
    else
    {
        g.fillRect (x + inset, y + inset, juce::jmax (0.0f, value * innerW), innerH);
    }

    for (const auto& marker : markers)
    {
        if (! marker.visible)
            continue;

        g.setColour (marker.colour);
        // Two pixels wide and centred on the position, the tick spans the full height and uses the
        // bar's inner width, so equal values line up with the end of a left-grown bar.
        g.fillRect (x + inset + innerW * marker.position - 1.0f, y, 2.0f, h);
    }
}

} // namespace marl
