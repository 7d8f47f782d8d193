#include "BootWarp.h"

#include "FaceRig.h"

#include <marl/marl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace corvaneui
{

namespace
{
    // Source px of the face picture.
    constexpr double bootLeft = faceRig.bootRegion.left, bootTop = faceRig.bootRegion.top;
    constexpr double holeRestX = faceRig.holeRest.x - bootLeft, holeRestY = faceRig.holeRest.y - bootTop; // relative to the boot region
    constexpr double panelEdge = faceRig.edgeY - bootTop;  // below the boot's top
    constexpr double liftFade = 90.0;

    double smooth (double t) noexcept
    {
        t = std::clamp (t, 0.0, 1.0);
        return t * t * (3.0 - 2.0 * t);
    }
}

int BootWarp::originX (double d) noexcept { return (int) std::floor (bootLeft * d + 1e-9); }
int BootWarp::originY (double d) noexcept { return (int) std::floor (bootTop * d + 1e-9); }

juce::Rectangle<float> BootWarp::drawArea (const juce::Image& boot, double d, double k)
{
    // Component px per sheet px first: at the densities in use it is exact, so that a boot drawn
    // one sheet px to one device px lands on whole pixels.
    const double m = k / d;
    return { (float) (originX (d) * m), (float) (originY (d) * m),
             (float) (boot.getWidth() * m), (float) (boot.getHeight() * m) };
}

void BootWarp::draw (juce::Graphics& g, const juce::Image& boot, const juce::Image& weight,
                     double d, double k, GatePoint stick)
{
    if (! boot.isValid() || d <= 0)
        return;

    const auto area = drawArea (boot, d, k);

    // An opaque boot warps into pixels that are all opaque too: both are copied without a blend
    // where they land one to one, and resampled by JUCE where they do not.
    auto drawBoot = [&, opaque = marl::isOpaque (boot)] (const juce::Image& image)
    {
        if (opaque)
            marl::device::drawOpaque (g, image, area, false);
        else
            g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
    };

    if (! update (boot, weight, d, stick))
    {
        drawBoot (boot);
        return;
    }

    drawBoot (warped);
    drawnArea = area;
}

bool BootWarp::update (const juce::Image& boot, const juce::Image& weight, double d, GatePoint stick)
{
    if (! boot.isValid() || ! weight.isValid() || weight.getBounds() != boot.getBounds() || d <= 0)
        return false;

    if (boot != builtFrom || d != sheetFactor)
        rebuild (boot, weight, d);

    if (stick.x != renderedFor.x || stick.y != renderedFor.y)
        render (stick);

    return true;
}

void BootWarp::rebuild (const juce::Image& boot, const juce::Image& weight, double d)
{
    builtFrom = boot;
    sheetFactor = d;
    // Only read: an ARGB boot is shared, not copied.
    source = boot.convertedToFormat (juce::Image::ARGB);

    // Pixels whose weight is 0 never move: the output starts as the source and each render
    // rewrites only the spans of the rows that have weight.
    warped = source.createCopy();

    const int w = boot.getWidth(), h = boot.getHeight();
    weights.resize ((size_t) (w * h));

    {
        const juce::Image::BitmapData in (weight, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < h; ++y)
        {
            auto* row = weights.data() + (size_t) (y * w);

            if (in.pixelFormat == juce::Image::ARGB)
            {
                const auto* pixels = reinterpret_cast<const juce::PixelARGB*> (in.getLinePointer (y));

                for (int x = 0; x < w; ++x)
                    row[x] = pixels[x].getAlpha() == 255 ? pixels[x].getRed() : pixels[x].getUnpremultiplied().getRed();
            }
            else
            {
                for (int x = 0; x < w; ++x)
                    row[x] = in.getPixelColour (x, y).getRed();
            }
        }
    }

    spans.assign ((size_t) h, { 0, 0 });

    for (int y = 0; y < h; ++y)
    {
        const auto* row = weights.data() + (size_t) (y * w);
        int first = 0, last = w;
        while (first < w && row[first] == 0) ++first;
        while (last > first && row[last - 1] == 0) --last;
        spans[(size_t) y] = { first, last };
    }

    originSheetX = originX (d);
    originSheetY = originY (d);
    renderedFor = { 99.0f, 99.0f };
}

void BootWarp::render (GatePoint stick)
{
    const auto pose = StickModel::stickPose (stick.x, stick.y);
    const auto factors = StickModel::warpFactors (pose);
    const double lift = std::clamp ((double) stick.y, 0.0, 1.0);
    const double holeX = pose.hx - bootLeft, holeY = pose.hy - bootTop;
    const double d = sheetFactor;
    const int w = source.getWidth(), h = source.getHeight();
    const int e = originSheetX, f = originSheetY;

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (warped, juce::Image::BitmapData::readWrite);
    const auto* inPixels = in.data;
    const int inStride = in.lineStride;

    // In sheet px the sample point is the output pixel moved by W times a sideways offset that
    // depends only on the column and a vertical offset that depends only on the row:
    // xs = c + W ((Yc - hole.x) sx + 221 - Yc) d, ys = r + W ((S - hole.y) sy + 79 - S) d.
    columnShift.resize ((size_t) w);
    sampleX.resize ((size_t) w);
    sampleY.resize ((size_t) w);
    sampleColumn.resize ((size_t) w);
    sampleRow.resize ((size_t) w);
    for (int c = 0; c < w; ++c)
    {
        const double Yc = (e + c + 0.5) / d - bootLeft;
        columnShift[(size_t) c] = (float) (((Yc - holeX) * factors.sx + holeRestX - Yc) * d);
    }

    // Rows below the panel edge never sample above it.
    const float edgeRow = (float) ((panelEdge + bootTop) * d - f - 0.5);
    const float maxX = (float) (w - 1), maxY = (float) (h - 1);

    for (int r = 0; r < h; ++r)
    {
        const double S = (f + r + 0.5) / d - bootTop;
        const auto U = (float) (lift > 0 ? 1.0 + lift * (smooth ((S - panelEdge) / liftFade) - 1.0) : 1.0);
        const auto rowShift = (float) (((S - holeY) * factors.sy + holeRestY - S) * d);
        const bool belowEdge = S >= panelEdge;
        const auto* weightRow = weights.data() + (size_t) r * (size_t) w;
        auto* dst = reinterpret_cast<juce::PixelARGB*> (out.getLinePointer (r));
        const auto* srcRow = reinterpret_cast<const juce::PixelARGB*> (in.getLinePointer (r));
        const auto span = spans[(size_t) r];

        // Outside the row's span every weight is 0: those pixels hold the source since the rebuild.
        if (span.first >= span.second)
            continue;

        if (U <= 0.0f)
        {
            std::memcpy (dst + span.first, srcRow + span.first, (size_t) (span.second - span.first) * sizeof (juce::PixelARGB));
            continue;
        }

        // First the sample points of the whole span (straight-line arithmetic the compiler can
        // vectorise): the pixel a sample starts at and its fractions. A pixel with weight 0 is
        // marked by a negative column.
        const float ysFloor = belowEdge ? edgeRow : -std::numeric_limits<float>::infinity();

        for (int c = span.first; c < span.second; ++c)
        {
            const float W = U * ((float) weightRow[c] / 255.0f);
            const float x = std::clamp ((float) c + W * columnShift[(size_t) c], 0.0f, maxX);
            const float y = std::clamp (std::max ((float) r + W * rowShift, ysFloor), 0.0f, maxY);
            const int x0 = (int) x, y0 = (int) y;
            sampleColumn[(size_t) c] = W <= 0.0f ? -1 : x0;
            sampleRow[(size_t) c] = y0;
            sampleX[(size_t) c] = (int) ((x - (float) x0) * 256.0f);
            sampleY[(size_t) c] = (int) ((y - (float) y0) * 256.0f);
        }

        for (int c = span.first; c < span.second; ++c)
        {
            const int x0 = sampleColumn[(size_t) c], y0 = sampleRow[(size_t) c];

            if (x0 < 0)
            {
                dst[c] = srcRow[c];
                continue;
            }

            const int x1 = std::min (x0 + 1, w - 1), y1 = std::min (y0 + 1, h - 1);
            const auto fx = (juce::uint32) sampleX[(size_t) c], fy = (juce::uint32) sampleY[(size_t) c];

            const auto* top = reinterpret_cast<const juce::uint32*> (inPixels + y0 * inStride);
            const auto* bottom = reinterpret_cast<const juce::uint32*> (inPixels + y1 * inStride);

            // Premultiplied pixels mix channel by channel: an opaque boot stays opaque.
            reinterpret_cast<juce::uint32*> (dst)[c] = marl::pixels::bilinear (top[x0], top[x1], bottom[x0], bottom[x1], fx, fy);
        }
    }

    renderedFor = stick;
    ++renders;
}

} // namespace corvaneui
