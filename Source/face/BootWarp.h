#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

#include "StickModel.h"

namespace corvaneui
{

/** The rubber boot re-drawn so that its hole follows the lever while its outer edge stays put.
    Keeps a copy of the boot picture, a weight per pixel (how strongly it follows the stick) and the
    warped output, which is rendered again only when the stick has moved. */
class BootWarp
{
public:
    /** Draws the boot for a stick position into a component whose one source px is k component px.
        The sheet factor d is sheet px per source px of the pictures in use (panel sheet width / 1536).
        Without a weight map of the boot's own size the boot is drawn unwarped. */
    void draw (juce::Graphics& g, const juce::Image& boot, const juce::Image& weight, double d, double k, GatePoint stick);

    /** Makes the warped output current for a stick position; false when the weight map does not
        fit the boot (nothing is rendered then). */
    bool update (const juce::Image& boot, const juce::Image& weight, double d, GatePoint stick);

    /** The boot's place in a component, for a boot sheet drawn at sheet factor d. */
    static juce::Rectangle<float> drawArea (const juce::Image& boot, double d, double k);

    /** The boot's origin in sheet px. */
    static int originX (double d) noexcept;
    static int originY (double d) noexcept;

    const juce::Image& output() const noexcept           { return warped; }
    juce::Rectangle<float> lastDrawArea() const noexcept  { return drawnArea; }
    /** How many times the output has been rendered (each stick move that reached a paint). */
    int renderCount() const noexcept                      { return renders; }

private:
    void rebuild (const juce::Image& boot, const juce::Image& weight, double d);
    void render (GatePoint stick);

    juce::Image builtFrom;
    juce::Image source;
    juce::Image warped;
    std::vector<juce::uint8> weights;        // per pixel, out of 255
    std::vector<std::pair<int, int>> spans;   // per row: first column with weight, one past the last
    std::vector<float> columnShift;
    std::vector<int> sampleX, sampleY;         // one row's sample fractions, out of 256
    std::vector<int> sampleColumn, sampleRow;  // and the sheet pixels they start at
    int originSheetX = 0, originSheetY = 0;
    double sheetFactor = 0;
    GatePoint renderedFor { 99.0f, 99.0f };
    juce::Rectangle<float> drawnArea;
    int renders = 0;
};

} // namespace corvaneui
