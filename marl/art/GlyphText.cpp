/*
 * Draws one line of text from a sheet picture holding equally wide glyph cells side by side,
 * scaled to the height of the area. When there is no usable sheet, glyph order or text, a plain
 * font takes over. The sheet path returns the width of the whole text, the font path the width of
 * the area.
 */
namespace marl
{

static float drawWithFont (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           int justification, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (plainFont (area.getHeight()));
    g.drawText (text, area, juce::Justification (justification), false);
    return area.getWidth();
}

float drawGlyphText (juce::Graphics& g, const ArtKit& kit, const juce::String& text,
                     juce::Rectangle<float> area, int justification, float scale,
                     juce::Colour fallbackColour)
{
    if (kit.glyphs == nullptr || kit.glyphs->maxScale == 0 || text.isEmpty())
        return drawWithFont (g, text, area, justification, fallbackColour);

    const auto order = kit.description.glyphsOrder (defaultGlyphOrder);
    const auto& sheet = kit.glyphs->imageForScale (scale);

    if (! sheet.isValid() || order.isEmpty())
        return drawWithFont (g, text, area, justification, fallbackColour);

    const int cellWidth = sheet.getWidth() / order.length();
    const int cellHeight = sheet.getHeight();

    if (cellWidth == 0 || cellHeight == 0)
        return drawWithFont (g, text, area, justification, fallbackColour);

    // Cells keep their proportions: a cell 10 wide and 16 high in an area 20 high is drawn 12.5
    // wide, so four characters take 50.
    const float drawnWidth = area.getHeight() / (float) cellHeight * (float) cellWidth;
    const float total = (float) text.length() * drawnWidth;
    const juce::Justification flags (justification);

    float x = area.getX();

    // Text wider than the area makes these offsets negative, so it sticks out on both sides when
    // centred and on the left when right-aligned.
    if (flags.testFlags (juce::Justification::horizontallyCentred))
        x += (area.getWidth() - total) * 0.5f;
    else if (flags.testFlags (juce::Justification::right))
        x += area.getWidth() - total;

    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        auto index = order.indexOfChar (c);

        // Upper case is tried only when the exact character is not in the order, so a sheet with
        // its own lower-case glyphs uses them.
        if (index < 0)
            index = order.indexOfChar (juce::CharacterFunctions::toUpperCase (c));

        if (index >= 0)
        {
            const auto cell = sheet.getClippedImage ({ index * cellWidth, 0, cellWidth, cellHeight });
            g.drawImage (cell, { x, area.getY(), drawnWidth, area.getHeight() },
                         juce::RectanglePlacement::stretchToFit);
        }

        // Advances for characters without a glyph too: they leave a gap one cell wide, which keeps
        // the layout in step with total.
        x += drawnWidth;
    }

    return total;
}

} // namespace marl
