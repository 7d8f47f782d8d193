#pragma once

namespace marl
{

/** The glyph order used when the description gives none: digits, full stop, minus, plus, space. */
inline constexpr const char* defaultGlyphOrder = "0123456789.-+ ";

/** Draws text from the kit's "glyphs" sheet, each character scaled to the area's height; with no
    usable sheet it draws the text in the plain font instead. Returns the width the text occupies
    (on the font path, the area's width). */
float drawGlyphText (juce::Graphics& g, const ArtKit& kit, const juce::String& text,
                     juce::Rectangle<float> area, int justification, float scale,
                     juce::Colour fallbackColour);

} // namespace marl
