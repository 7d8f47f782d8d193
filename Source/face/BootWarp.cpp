#include "BootWarp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace corvaneui
{

namespace
{
    // Source px of the face picture.
    constexpr double bootLeft = 450.0, bootTop = 590.0;
    constexpr double holeRestX = 221.0, holeRestY = 79.0;  // relative to the boot region
    constexpr double panelEdge = 36.0;                     // below the boot's top
    constexpr double liftFade = 90.0;

    double smooth (double t) noexcept
    {
        t = std::clamp (t, 0.0, 1.0);
        return t * t * (3.0 - 2.0 * t);
    }

    /** The four pixels mixed with the bilinear weights, each channel rounded by adding 0.5 and
        truncating, alpha 255 (the boot is opaque: premultiplied equals plain). */
    inline juce::PixelARGB bilinear (juce::PixelARGB p00, juce::PixelARGB p01, juce::PixelARGB p10, juce::PixelARGB p11,
                                     float w00, float w01, float w10, float w11) noexcept
    {
       #if defined (__SSE2__) || defined (_M_X64)
        // All four channels at once, in the same order of operations as the plain version below.
        const auto zero = _mm_setzero_si128();
        auto channels = [zero] (juce::PixelARGB p)
        {
            const auto bytes = _mm_cvtsi32_si128 ((int) p.getNativeARGB());
            return _mm_cvtepi32_ps (_mm_unpacklo_epi16 (_mm_unpacklo_epi8 (bytes, zero), zero));
        };

        auto sum = _mm_mul_ps (channels (p00), _mm_set1_ps (w00));
        sum = _mm_add_ps (sum, _mm_mul_ps (channels (p01), _mm_set1_ps (w01)));
        sum = _mm_add_ps (sum, _mm_mul_ps (channels (p10), _mm_set1_ps (w10)));
        sum = _mm_add_ps (sum, _mm_mul_ps (channels (p11), _mm_set1_ps (w11)));
        sum = _mm_add_ps (sum, _mm_set1_ps (0.5f));

        const auto words = _mm_packs_epi32 (_mm_cvttps_epi32 (sum), zero);
        const auto native = (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (words, zero));
        static const juce::uint32 alphaMask = juce::PixelARGB (255, 0, 0, 0).getNativeARGB();

        struct Native { juce::uint32 value; juce::uint32 getNativeARGB() const noexcept { return value; } };
        juce::PixelARGB out;
        out.set (Native { native | alphaMask });
        return out;
       #else
        auto mix = [=] (juce::uint8 a, juce::uint8 b, juce::uint8 c, juce::uint8 d)
        {
            const float v = (float) a * w00 + (float) b * w01 + (float) c * w10 + (float) d * w11 + 0.5f;
            return (juce::uint8) std::min ((int) v, 255);
        };

        juce::PixelARGB out;
        out.setARGB (255, mix (p00.getRed(), p01.getRed(), p10.getRed(), p11.getRed()),
                     mix (p00.getGreen(), p01.getGreen(), p10.getGreen(), p11.getGreen()),
                     mix (p00.getBlue(), p01.getBlue(), p10.getBlue(), p11.getBlue()));
        return out;
       #endif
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

    if (! update (boot, weight, d, stick))
    {
        g.drawImage (boot, area, juce::RectanglePlacement::stretchToFit);
        return;
    }

    g.drawImage (warped, area, juce::RectanglePlacement::stretchToFit);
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
    source = boot.convertedToFormat (juce::Image::ARGB);

    if (source == boot)
        source = boot.createCopy();

    // Pixels whose weight is 0 never move: the output starts as the source and each render
    // rewrites only the spans of the rows that have weight.
    warped = source.createCopy();

    const int w = boot.getWidth(), h = boot.getHeight();
    weights.assign ((size_t) (w * h), 0.0f);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            weights[(size_t) (y * w + x)] = (float) weight.getPixelAt (x, y).getRed() / 255.0f;

    spans.assign ((size_t) h, { 0, 0 });

    for (int y = 0; y < h; ++y)
    {
        const float* row = weights.data() + (size_t) (y * w);
        int first = 0, last = w;
        while (first < w && row[first] <= 0.0f) ++first;
        while (last > first && row[last - 1] <= 0.0f) --last;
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
        const float* weightRow = weights.data() + (size_t) r * (size_t) w;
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
            const float W = U * weightRow[c];
            const float x = std::clamp ((float) c + W * columnShift[(size_t) c], 0.0f, maxX);
            const float y = std::clamp (std::max ((float) r + W * rowShift, ysFloor), 0.0f, maxY);
            const int x0 = (int) x, y0 = (int) y;
            sampleColumn[(size_t) c] = W <= 0.0f ? -1 : x0;
            sampleRow[(size_t) c] = y0;
            sampleX[(size_t) c] = x - (float) x0;
            sampleY[(size_t) c] = y - (float) y0;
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
            const float fx = sampleX[(size_t) c], fy = sampleY[(size_t) c];

            const auto* top = reinterpret_cast<const juce::PixelARGB*> (inPixels + y0 * inStride);
            const auto* bottom = reinterpret_cast<const juce::PixelARGB*> (inPixels + y1 * inStride);
            const auto p00 = top[x0], p01 = top[x1], p10 = bottom[x0], p11 = bottom[x1];

            const float w00 = (1.0f - fx) * (1.0f - fy), w01 = fx * (1.0f - fy);
            const float w10 = (1.0f - fx) * fy, w11 = fx * fy;

            dst[c] = bilinear (p00, p01, p10, p11, w00, w01, w10, w11);
        }
    }

    renderedFor = stick;
    ++renders;
}

} // namespace corvaneui
