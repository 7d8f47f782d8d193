#include "DeviceDraw.h"

#include "PixelMix.h"

#include <cstring>

namespace marl::device
{

namespace
{
    void drawThroughJuce (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area)
    {
        g.drawImage (picture, area, juce::RectanglePlacement::stretchToFit);
    }

    void drawThroughJuce (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform)
    {
        g.drawImageTransformed (picture, transform);
    }

   #if JUCE_MAJOR_VERSION == 7
    // The renderer's current state (its target image, clip and transform) lives in a protected
    // stack; a pointer to that member, formed through a class derived from the renderer, reads it
    // without touching anything else of the renderer.
    using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using RectangleRegion = juce::RenderingHelpers::ClipRegions<SoftwareState>::RectangleListRegion;

    struct RendererAccess : juce::LowLevelGraphicsSoftwareRenderer
    {
        static SoftwareState& stateOf (juce::LowLevelGraphicsSoftwareRenderer& renderer) noexcept
        {
            return *(renderer.*(&RendererAccess::stack));
        }
    };

    /** Where a picture drawn into area lands: the target and its clip in device px, and the
        transform from picture px to device px. Empty when the context cannot be written directly. */
    struct Target
    {
        juce::Image image;
        const juce::RectangleList<int>* clip = nullptr;
        juce::AffineTransform pictureToDevice;
        juce::Graphics::ResamplingQuality quality {};
    };

    /** The renderer's state and clip when its pixels can be written directly. */
    std::optional<std::pair<SoftwareState*, RectangleRegion*>> writableState (juce::Graphics& g)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

        if (renderer == nullptr)
            return {};

        auto& state = RendererAccess::stateOf (*renderer);
        auto* region = dynamic_cast<RectangleRegion*> (state.clip.get());

        // JUCE draws a picture with the fill colour's alpha as its opacity.
        if (region == nullptr || state.fillType.colour.getAlpha() != 255 || ! state.fillType.isColour()
             || state.image.getFormat() != juce::Image::ARGB)
            return {};

        return std::make_pair (&state, region);
    }

    std::optional<Target> targetFor (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform)
    {
        const auto writable = picture.isValid() ? writableState (g) : std::nullopt;

        if (! writable)
            return {};

        const auto& [state, region] = *writable;
        return Target { state->image, &region->clip, state->transform.getTransformWith (transform), state->interpolationQuality };
    }

    /** As above for a picture stretched into area, when it lands upright and unmirrored. */
    std::optional<Target> targetFor (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area)
    {
        if (area.isEmpty())
            return {};

        const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                   .getTransformToFit (picture.getBounds().toFloat(), area);
        auto target = targetFor (g, picture, placement);

        if (! target)
            return {};

        const auto& t = target->pictureToDevice;

        if (t.mat01 != 0.0f || t.mat10 != 0.0f || ! (t.mat00 > 0.0f) || ! (t.mat11 > 0.0f))
            return {};

        return target;
    }

    inline void copyRgbRow (juce::uint32* dest, const juce::uint8* src, int width) noexcept
    {
        // Four pixels from three words at a time; the picture's bytes are blue, green, red.
        constexpr juce::uint32 opaque = 0xff000000u;
        int x = 0;

        for (; x + 4 <= width; x += 4, src += 12)
        {
            juce::uint32 w[3];
            std::memcpy (w, src, sizeof (w));

           #if JUCE_LITTLE_ENDIAN
            dest[x]     = opaque | (w[0] & 0xffffffu);
            dest[x + 1] = opaque | (((w[0] >> 24) | (w[1] << 8)) & 0xffffffu);
            dest[x + 2] = opaque | (((w[1] >> 16) | (w[2] << 16)) & 0xffffffu);
            dest[x + 3] = opaque | (w[2] >> 8);
           #else
            for (int i = 0; i < 4; ++i)
                dest[x + i] = opaque | ((juce::uint32) src[3 * i + 2] << 16) | ((juce::uint32) src[3 * i + 1] << 8) | src[3 * i];
           #endif
        }

        for (; x < width; ++x, src += 3)
            dest[x] = opaque | ((juce::uint32) src[2] << 16) | ((juce::uint32) src[1] << 8) | src[0];
    }

    /** One resampled column: the two source columns and the right one's weight out of 256. */
    struct Column { int left, right; juce::uint32 weight; };

    /** Source px (in 1/256) sampled for device px i, as JUCE's span interpolator finds it: the
        pixel's centre taken back to the picture, less half a picture px. */
    inline int sourcePosition (int i, double deviceOrigin, double devicePerPicture) noexcept
    {
        return (int) std::floor (((double) i + 0.5 - deviceOrigin) / devicePerPicture * 256.0) - 128;
    }

    inline Column columnAt (int hiRes, int last) noexcept
    {
        const int lo = hiRes >> 8;

        if (lo < 0)
            return { 0, 0, 0 };

        if (lo >= last)
            return { last, last, 0 };

        return { lo, lo + 1, (juce::uint32) (hiRes & 255) };
    }

    /** How much of device px [i, i + 1) lies in [start, end), out of 256. */
    inline int coverage (int i, double start, double end) noexcept
    {
        const double inside = std::min ((double) i + 1.0, end) - std::max ((double) i, start);
        return (int) std::round (std::clamp (inside, 0.0, 1.0) * 256.0);
    }

    /** One row of a sprite laid over the target: each pixel mixed bilinearly from the rows
        above and below (the lower weighted fy out of 256) and scaled by its edge coverage, with
        the arithmetic of pixels::bilinear and pixels::over. */
    void blendSpriteRow (juce::uint32* out, const juce::uint32* above, const juce::uint32* below, juce::uint32 fy,
                         const Column* columns, const int* columnCover, int rowCover, int count) noexcept
    {
        int i = 0;

        for (; i + 2 <= count; i += 2)
        {
            const auto& a = columns[i];
            const auto& b = columns[i + 1];
            const pixels::Corners ca { above[a.left], above[a.right], below[a.left], below[a.right], a.weight, fy };
            const pixels::Corners cb { above[b.left], above[b.right], below[b.left], below[b.right], b.weight, fy };

            if ((ca.p00 | ca.p01 | ca.p10 | ca.p11 | cb.p00 | cb.p01 | cb.p10 | cb.p11) == 0)
                continue;

            pixels::overPair (pixels::bilinearPair (ca, cb), out + i,
                              (columnCover[i] * rowCover) >> 8, (columnCover[i + 1] * rowCover) >> 8);
        }

        for (; i < count; ++i)
        {
            const auto& c = columns[i];
            const juce::uint32 p00 = above[c.left], p01 = above[c.right], p10 = below[c.left], p11 = below[c.right];

            if ((p00 | p01 | p10 | p11) == 0)
                continue;

            out[i] = pixels::over (pixels::bilinear (p00, p01, p10, p11, c.weight, fy), out[i],
                                   (columnCover[i] * rowCover) >> 8);
        }
    }

    /** Fills the spans of an edge table with a picture under any transform, the way JUCE's own
        transformed-image fill does: each span's ends taken back into the picture, the samples
        stepped evenly between them, edges clamped; each pixel mixed bilinearly and laid over the
        target with the table's coverage. */
    struct TransformedSpriteFill
    {
        const juce::Image::BitmapData& dest;
        const juce::Image::BitmapData& src;
        juce::AffineTransform inverse;
        juce::uint32* line = nullptr;
        int y = 0;

        void setEdgeTableYPos (int newY) noexcept
        {
            y = newY;
            line = reinterpret_cast<juce::uint32*> (dest.getLinePointer (newY));
        }

        void handleEdgeTablePixel (int x, int level) noexcept       { span (x, 1, level); }
        void handleEdgeTablePixelFull (int x) noexcept              { span (x, 1, 255); }
        void handleEdgeTableLine (int x, int width, int level) noexcept { span (x, width, level); }
        void handleEdgeTableLineFull (int x, int width) noexcept    { span (x, width, 255); }

        void span (int x, int width, int level) noexcept
        {
            float x1 = (float) x + 0.5f, y1 = (float) y + 0.5f;
            float x2 = x1 + (float) width, y2 = y1;
            inverse.transformPoints (x1, y1, x2, y2);

            const juce::int64 u1 = (int) (x1 * 256.0f), u2 = (int) (x2 * 256.0f);
            const juce::int64 v1 = (int) (y1 * 256.0f), v2 = (int) (y2 * 256.0f);
            const int lastX = src.width - 1, lastY = src.height - 1;

            for (int i = 0; i < width; ++i)
            {
                const auto column = columnAt ((int) (u1 + (u2 - u1) * i / width) - 128, lastX);
                const auto row = columnAt ((int) (v1 + (v2 - v1) * i / width) - 128, lastY);
                const auto* above = reinterpret_cast<const juce::uint32*> (src.getLinePointer (row.left));
                const auto* below = reinterpret_cast<const juce::uint32*> (src.getLinePointer (row.right));
                const juce::uint32 p00 = above[column.left], p01 = above[column.right];
                const juce::uint32 p10 = below[column.left], p11 = below[column.right];

                if ((p00 | p01 | p10 | p11) == 0)
                    continue;

                line[x + i] = pixels::over (pixels::bilinear (p00, p01, p10, p11, column.weight, row.weight),
                                            line[x + i], level);
            }
        }
    };
}
   #endif

bool drawOpaque (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area, bool resampleDirectly)
{
   #if JUCE_MAJOR_VERSION == 7
    const auto target = targetFor (g, picture, area);
    const auto format = picture.getFormat();

    if (target && (format == juce::Image::RGB || format == juce::Image::ARGB))
    {
        const auto& t = target->pictureToDevice;
        constexpr float tolerance = 0.002f;

        // The same test and rounding as JUCE's own untransformed copy.
        if (std::abs (t.mat00 - 1.0f) < tolerance && std::abs (t.mat11 - 1.0f) < tolerance)
        {
            int tx = (int) (t.getTranslationX() * 256.0f);
            int ty = (int) (t.getTranslationY() * 256.0f);

            if (target->quality == juce::Graphics::lowResamplingQuality || ((tx | ty) & 224) == 0)
            {
                tx = (tx + 128) >> 8;
                ty = (ty + 128) >> 8;

                const juce::Rectangle<int> placed (tx, ty, picture.getWidth(), picture.getHeight());
                const auto drawn = placed.getIntersection (target->image.getBounds());

                if (drawn.isEmpty())
                    return true;

                const juce::Image::BitmapData src (picture, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData dest (target->image, juce::Image::BitmapData::readWrite);

                if (dest.pixelStride != 4)
                    return drawThroughJuce (g, picture, area), false;

                for (auto r : *target->clip)
                {
                    r = r.getIntersection (drawn);

                    for (int y = r.getY(); y < r.getBottom(); ++y)
                    {
                        auto* out = reinterpret_cast<juce::uint32*> (dest.getPixelPointer (r.getX(), y));
                        const auto* in = src.getPixelPointer (r.getX() - tx, y - ty);

                        if (src.pixelFormat == juce::Image::ARGB)
                            std::memcpy (out, in, (size_t) r.getWidth() * 4);
                        else
                            copyRgbRow (out, in, r.getWidth());
                    }
                }

                return true;
            }
        }

        if (format == juce::Image::ARGB && resampleDirectly)
            return drawSmooth (g, picture, area);
    }
   #else
    juce::ignoreUnused (resampleDirectly);
   #endif

    drawThroughJuce (g, picture, area);
    return false;
}

bool drawSmooth (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area)
{
   #if JUCE_MAJOR_VERSION == 7
    const auto target = targetFor (g, picture, area);

    if (target && picture.getFormat() == juce::Image::ARGB
         && target->quality != juce::Graphics::lowResamplingQuality)
    {
        const auto& t = target->pictureToDevice;
        const double sx = t.mat00, sy = t.mat11;
        const double left = t.getTranslationX(), top = t.getTranslationY();
        const double right = left + sx * picture.getWidth(), bottom = top + sy * picture.getHeight();

        const auto covered = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (left), (int) std::floor (top),
                                                                       (int) std::ceil (right), (int) std::ceil (bottom))
                                 .getIntersection (target->image.getBounds());

        if (covered.isEmpty())
            return true;

        const juce::Image::BitmapData src (picture, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData dest (target->image, juce::Image::BitmapData::readWrite);

        if (dest.pixelStride != 4 || src.pixelStride != 4)
            return drawThroughJuce (g, picture, area), false;

        const int lastX = picture.getWidth() - 1, lastY = picture.getHeight() - 1;
        std::vector<Column> columns ((size_t) covered.getWidth());
        std::vector<int> columnCover ((size_t) covered.getWidth());

        for (int i = 0; i < covered.getWidth(); ++i)
        {
            const int x = covered.getX() + i;
            columns[(size_t) i] = columnAt (sourcePosition (x, left, sx), lastX);
            columnCover[(size_t) i] = coverage (x, left, right);
        }

        for (auto r : *target->clip)
        {
            r = r.getIntersection (covered);

            for (int y = r.getY(); y < r.getBottom(); ++y)
            {
                const auto row = columnAt (sourcePosition (y, top, sy), lastY);
                const auto first = (size_t) (r.getX() - covered.getX());

                blendSpriteRow (reinterpret_cast<juce::uint32*> (dest.getPixelPointer (r.getX(), y)),
                                reinterpret_cast<const juce::uint32*> (src.getLinePointer (row.left)),
                                reinterpret_cast<const juce::uint32*> (src.getLinePointer (row.right)),
                                row.weight, columns.data() + first, columnCover.data() + first,
                                coverage (y, top, bottom), r.getWidth());
            }
        }

        return true;
    }
   #endif

    drawThroughJuce (g, picture, area);
    return false;
}

bool drawSmooth (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform)
{
   #if JUCE_MAJOR_VERSION == 7
    const auto target = targetFor (g, picture, transform);

    if (target && picture.getFormat() == juce::Image::ARGB
         && target->quality != juce::Graphics::lowResamplingQuality)
    {
        const auto& t = target->pictureToDevice;

        if (t.isSingularity())
            return true;

        const juce::Image::BitmapData src (picture, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData dest (target->image, juce::Image::BitmapData::readWrite);

        if (dest.pixelStride != 4 || src.pixelStride != 4)
            return drawThroughJuce (g, picture, transform), false;

        // The picture's outline cut by the clip, as JUCE's renderer makes it; but only over the
        // rows and columns the outline can reach (with a px to spare), since an edge table of the
        // whole clip is a table the size of the screen, newly allocated on each draw.
        juce::Path outline;
        outline.addRectangle (picture.getBounds());
        auto clip = *target->clip;
        clip.clipTo (outline.getBoundsTransformed (t).getSmallestIntegerContainer().expanded (1));

        if (clip.isEmpty())
            return true;

        juce::EdgeTable shape (clip);
        shape.clipToEdgeTable (juce::EdgeTable (shape.getMaximumBounds(), outline, t));

        if (! shape.isEmpty())
        {
            TransformedSpriteFill fill { dest, src, t.inverted() };
            shape.iterate (fill);
        }

        return true;
    }
   #endif

    drawThroughJuce (g, picture, transform);
    return false;
}

} // namespace marl::device
