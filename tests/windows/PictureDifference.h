#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** How far two pictures of the same size are apart, pixel by pixel. */
namespace pictures
{
/** Pixels chosen for a comparison, one flag per pixel, row by row. */
struct Mask
{
    int width = 0, height = 0;
    std::vector<bool> chosen;

    bool contains (int x, int y) const { return chosen[(size_t) (y * width + x)]; }
    int count() const;
    /** The smallest rectangle holding every chosen pixel. */
    juce::Rectangle<int> bounds() const;
};

/** Every pixel of a picture of that size. */
Mask everyPixel (int width, int height);

/** Every pixel but those in `leftOut`. */
Mask everyPixelBut (int width, int height, juce::Rectangle<int> leftOut);

/** The pixels where two pictures differ by more than `levels` in some channel: where a change
    between the two shows. */
Mask whereDifferent (const juce::Image& a, const juce::Image& b, int levels);

struct Difference
{
    double meanLevels = 0;  // mean absolute difference of the red, green and blue channels (0-255)
    double shareOver = 0;   // share of the pixels with some channel further apart than the limit
    int pixels = 0;         // pixels compared
};

/** Compares two pictures of the same size over the masked pixels. A pixel counts in `shareOver`
    when one of its channels differs by more than `levels`. */
Difference compare (const juce::Image& a, const juce::Image& b, const Mask& mask, int levels);

std::ostream& operator<< (std::ostream&, const Difference&);
} // namespace pictures
