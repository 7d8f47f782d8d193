/*
 * Works out the editor's sizes and places from plain numbers, holding no state. The first-window
 * functions build on each other: the scale gives the size, and the size gives the face and so the
 * scale of the first art. For a window already open, faceRectangle fits the design into it,
 * faceScale derives the scale from that rounded face, and the layout functions place their
 * rectangles from those two.
 */
namespace marl
{

// std::lrint follows the current rounding mode, which by default sends 2.5 to 2 and 3.5 to 4.
int EditorGeometry::roundToEven (float value) noexcept
{
    return (int) std::lrint (value);
}

float EditorGeometry::firstWindowScale (int designWidth, int designHeight,
                                        const std::vector<juce::Rectangle<int>>& userAreas)
{
    if (designWidth <= 0 || designHeight <= 0)
        return 1.0f;

    int smallestWidth = 0, smallestHeight = 0;
    bool found = false;

    for (const auto& area : userAreas)
    {
        if (area.getWidth() <= 0 || area.getHeight() <= 0)
            continue;

        // Width and height are minimised apart, so they may come from different displays and the
        // scale suits both.
        smallestWidth = found ? std::min (smallestWidth, area.getWidth()) : area.getWidth();
        smallestHeight = found ? std::min (smallestHeight, area.getHeight()) : area.getHeight();
        found = true;
    }

    if (! found)
        return 1.5f;

    // An 800 by 500 design on a 1920 by 1040 area gives the smaller of 1.456 and 2.16, so a window
    // of 1165 by 728.
    const float scale = std::min (0.7f * (float) smallestHeight / (float) designHeight,
                                  0.9f * (float) smallestWidth / (float) designWidth);
    return juce::jlimit (1.0f, 1.5f, scale);
}

juce::Point<int> EditorGeometry::firstWindowSize (int designWidth, int designHeight,
                                                  const std::vector<juce::Rectangle<int>>& userAreas)
{
    const float scale = firstWindowScale (designWidth, designHeight, userAreas);
    return { roundToEven ((float) designWidth * scale), roundToEven ((float) designHeight * scale) };
}

float EditorGeometry::firstArtScale (int designWidth, int designHeight,
                                     const std::vector<juce::Rectangle<int>>& userAreas, float density)
{
    const auto size = firstWindowSize (designWidth, designHeight, userAreas);
    return density * faceScale (faceRectangle (size.x, size.y, designWidth, designHeight), designWidth);
}

juce::Rectangle<int> EditorGeometry::faceRectangle (int windowWidth, int windowHeight, int designWidth, int designHeight)
{
    if (designWidth <= 0 || designHeight <= 0)
        return { 0, 0, windowWidth, windowHeight };

    const float fit = std::min ((float) windowWidth / (float) designWidth, (float) windowHeight / (float) designHeight);
    const int faceWidth = roundToEven (fit * (float) designWidth);
    const int faceHeight = roundToEven (fit * (float) designHeight);
    // Window and face are halved separately as whole numbers: a face of 800 in a window of 1001
    // starts at 100 and leaves 101 on the right.
    return { windowWidth / 2 - faceWidth / 2, windowHeight / 2 - faceHeight / 2, faceWidth, faceHeight };
}

float EditorGeometry::faceScale (juce::Rectangle<int> face, int designWidth)
{
    return designWidth < 1 ? 1.0f : (float) face.getWidth() / (float) designWidth;
}

juce::Rectangle<int> EditorGeometry::scaleIntoFace (juce::Rectangle<int> face, float scale, juce::Rectangle<float> r)
{
    return { face.getX() + roundToEven (r.getX() * scale), face.getY() + roundToEven (r.getY() * scale),
             roundToEven (r.getWidth() * scale), roundToEven (r.getHeight() * scale) };
}

juce::Rectangle<int> EditorGeometry::titleBarContent (juce::Rectangle<int> face, float scale)
{
    const int bar = roundToEven (30.0f * scale);
    const int pad = roundToEven (12.0f * scale);
    const int belowBar = std::max (0, face.getHeight() - bar);
    return { face.getX() + pad, face.getY() + bar + pad,
             std::max (0, face.getWidth() - 2 * pad), std::max (0, belowBar - 2 * pad) };
}

juce::Rectangle<int> EditorGeometry::titleBarLogo (juce::Rectangle<int> face, float scale, int designWidth)
{
    // The 36 below is the side of 24 plus 12 from the right edge; the 3 centres the badge in the
    // 30-pixel bar.
    const int side = roundToEven (24.0f * scale);
    return { face.getX() + roundToEven (scale * (float) (designWidth - 36)), face.getY() + roundToEven (scale * 3.0f),
             side, side };
}

std::optional<float> EditorGeometry::vignetteStart (juce::Rectangle<int> face, int windowWidth, int windowHeight)
{
    const auto halfDiagonal = [] (int w, int h) { return 0.5f * std::hypot ((float) w, (float) h); };
    const float faceRadius = halfDiagonal (face.getWidth(), face.getHeight());
    const float windowRadius = halfDiagonal (windowWidth, windowHeight);

    if (faceRadius * 1.02f >= windowRadius)
        return {};

    // The limits keep the start strictly between the gradient's two end colours at 0 and 1.
    return juce::jlimit (0.001f, 0.999f, faceRadius / windowRadius);
}

std::array<juce::Rectangle<int>, 5> EditorGeometry::aboutPanelRows (int panelWidth, int panelHeight)
{
    // The rows add up to 166 pixels, with gaps of 12 above the link and 4 above the button: an 800
    // by 500 panel has a 300-pixel column at x 250, y 167.
    const int column = std::min (panelWidth - 24, 300);
    const int x = (panelWidth - column) / 2;
    const int top = (panelHeight - 166) / 2;
    return { juce::Rectangle<int> { x, top, column, 38 },
             juce::Rectangle<int> { x, top + 38, column, 28 },
             juce::Rectangle<int> { x, top + 66, column, 28 },
             juce::Rectangle<int> { x, top + 106, column, 28 },
             juce::Rectangle<int> { x, top + 138, column, 28 } };
}

} // namespace marl
