#include "PictureDifference.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace pictures
{
namespace
{
/** The largest of the three colour channels' absolute differences, and their sum. */
struct PixelDifference
{
    int largest = 0, sum = 0;
};

PixelDifference differenceAt (const juce::Image::BitmapData& a, const juce::Image::BitmapData& b, int x, int y)
{
    const auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);
    const int r = std::abs ((int) p.getRed() - (int) q.getRed());
    const int g = std::abs ((int) p.getGreen() - (int) q.getGreen());
    const int bl = std::abs ((int) p.getBlue() - (int) q.getBlue());
    return { std::max ({ r, g, bl }), r + g + bl };
}
} // namespace

int Mask::count() const
{
    return (int) std::count (chosen.begin(), chosen.end(), true);
}

juce::Rectangle<int> Mask::bounds() const
{
    int left = width, top = height, right = -1, bottom = -1;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (contains (x, y))
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

Mask everyPixel (int width, int height)
{
    return { width, height, std::vector<bool> ((size_t) (width * height), true) };
}

Mask everyPixelBut (int width, int height, juce::Rectangle<int> leftOut)
{
    auto mask = everyPixel (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (leftOut.contains (x, y))
                mask.chosen[(size_t) (y * width + x)] = false;

    return mask;
}

Mask whereDifferent (const juce::Image& a, const juce::Image& b, int levels)
{
    jassert (a.getBounds() == b.getBounds());
    Mask mask { a.getWidth(), a.getHeight(), std::vector<bool> ((size_t) (a.getWidth() * a.getHeight()), false) };
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.chosen[(size_t) (y * mask.width + x)] = differenceAt (da, db, x, y).largest > levels;

    return mask;
}

Difference compare (const juce::Image& a, const juce::Image& b, const Mask& mask, int levels)
{
    Difference result;

    if (a.getBounds() != b.getBounds() || a.getWidth() != mask.width || a.getHeight() != mask.height)
        return { 255.0, 1.0, 0 };

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    double sum = 0;
    int over = 0;

    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (mask.contains (x, y))
            {
                const auto d = differenceAt (da, db, x, y);
                sum += d.sum;
                over += d.largest > levels ? 1 : 0;
                ++result.pixels;
            }

    if (result.pixels > 0)
    {
        result.meanLevels = sum / (3.0 * result.pixels);
        result.shareOver = (double) over / result.pixels;
    }

    return result;
}

std::ostream& operator<< (std::ostream& out, const Difference& d)
{
    return out << "mean " << d.meanLevels << " levels, " << 100.0 * d.shareOver << " % of " << d.pixels
               << " pixels beyond the limit";
}
} // namespace pictures
