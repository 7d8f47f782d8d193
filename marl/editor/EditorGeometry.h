#pragma once

namespace marl
{

/** The editor base's geometry as plain functions of the sizes involved, so that it can be
    computed (and checked) without a window or a display. Rounding is to nearest, halves to even. */
namespace EditorGeometry
{
    int roundToEven (float value) noexcept;

    /** The first window scale from the usable user areas of the displays in question (the primary
        display and the one under the pointer): 1.5 when there is none, otherwise as large as fits
        70 % of the smallest height and 90 % of the smallest width, kept within 1.0 to 1.5. */
    float firstWindowScale (int designWidth, int designHeight, const std::vector<juce::Rectangle<int>>& userAreas);

    /** The first window size for those displays. */
    juce::Point<int> firstWindowSize (int designWidth, int designHeight, const std::vector<juce::Rectangle<int>>& userAreas);

    /** The scale the first paint of a window of the first size will draw its art at, on a display
        of the given density (physical px per window px). */
    float firstArtScale (int designWidth, int designHeight, const std::vector<juce::Rectangle<int>>& userAreas, float density);

    /** The design letterboxed into a window of that size: the largest whole copy, centred. */
    juce::Rectangle<int> faceRectangle (int windowWidth, int windowHeight, int designWidth, int designHeight);

    /** Face width over design width (1 when the design width is below 1). */
    float faceScale (juce::Rectangle<int> face, int designWidth);

    /** A rectangle in design pixels placed into the face at a face scale. */
    juce::Rectangle<int> scaleIntoFace (juce::Rectangle<int> face, float scale, juce::Rectangle<float> designRect);

    /** The content area below a drawn title bar (used when there is no panel picture). */
    juce::Rectangle<int> titleBarContent (juce::Rectangle<int> face, float scale);

    /** The logo's place in the drawn title bar: a 24-pixel square 12 pixels in from the right. */
    juce::Rectangle<int> titleBarLogo (juce::Rectangle<int> face, float scale, int designWidth);

    /** Where the vignette's darkening begins, as a fraction of the window's half diagonal;
        nothing when the face nearly fills the window. */
    std::optional<float> vignetteStart (juce::Rectangle<int> face, int windowWidth, int windowHeight);

    /** The about panel's rows: title, version, maker line, link, close. */
    std::array<juce::Rectangle<int>, 5> aboutPanelRows (int panelWidth, int panelHeight);
}

} // namespace marl
