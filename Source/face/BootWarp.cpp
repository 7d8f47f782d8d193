#include "BootWarp.h"

#include <algorithm>
#include <cmath>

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
}

int BootWarp::originX (double d) noexcept { return (int) std::floor (bootLeft * d + 1e-9); }
int BootWarp::originY (double d) noexcept { return (int) std::floor (bootTop * d + 1e-9); }

juce::Rectangle<float> BootWarp::drawArea (const juce::Image& boot, double d, double k)
{
    return { (float) (originX (d) / d * k), (float) (originY (d) / d * k),
             (float) (boot.getWidth() / d * k), (float) (boot.getHeight() / d * k) };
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

    warped = juce::Image (juce::Image::ARGB, boot.getWidth(), boot.getHeight(), false, juce::SoftwareImageType());

    const int w = boot.getWidth(), h = boot.getHeight();
    weights.assign ((size_t) (w * h), 0.0f);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            weights[(size_t) (y * w + x)] = (float) weight.getPixelAt (x, y).getRed() / 255.0f;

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
    const juce::Image::BitmapData out (warped, juce::Image::BitmapData::writeOnly);

    // Column positions in source px relative to the boot region, the same for every row.
    thread_local std::vector<double> columnY;
    columnY.resize ((size_t) w);
    for (int c = 0; c < w; ++c)
        columnY[(size_t) c] = (e + c + 0.5) / d - bootLeft;

    const double maxX = w - 1, maxY = h - 1;

    for (int r = 0; r < h; ++r)
    {
        const double S = (f + r + 0.5) / d - bootTop;
        const double U = lift > 0 ? 1.0 + lift * (smooth ((S - panelEdge) / liftFade) - 1.0) : 1.0;
        const float* weightRow = weights.data() + (size_t) r * (size_t) w;
        auto* dst = reinterpret_cast<juce::PixelARGB*> (out.getLinePointer (r));
        const auto* srcRow = reinterpret_cast<const juce::PixelARGB*> (in.getLinePointer (r));
        const double zTowardsHole = (S - holeY) * factors.sy + holeRestY - S;

        for (int c = 0; c < w; ++c)
        {
            const double W = U * weightRow[c];

            if (W <= 0)
            {
                dst[c] = srcRow[c];
                continue;
            }

            const double Yc = columnY[(size_t) c];
            const double Yw = Yc + W * ((Yc - holeX) * factors.sx + holeRestX - Yc);
            double Zw = S + W * zTowardsHole;

            if (S >= panelEdge)
                Zw = std::max (Zw, panelEdge);

            const double xs = std::clamp ((Yw + bootLeft) * d - e - 0.5, 0.0, maxX);
            const double ys = std::clamp ((Zw + bootTop) * d - f - 0.5, 0.0, maxY);
            const int x0 = (int) xs, y0 = (int) ys;
            const int x1 = std::min (x0 + 1, w - 1), y1 = std::min (y0 + 1, h - 1);
            const double fx = xs - x0, fy = ys - y0;

            const auto* top = reinterpret_cast<const juce::PixelARGB*> (in.getLinePointer (y0));
            const auto* bottom = reinterpret_cast<const juce::PixelARGB*> (in.getLinePointer (y1));
            const auto& p00 = top[x0];
            const auto& p01 = top[x1];
            const auto& p10 = bottom[x0];
            const auto& p11 = bottom[x1];

            auto mix = [fx, fy] (int a, int b, int cc, int dd)
            {
                const double upper = a + (b - a) * fx;
                const double lower = cc + (dd - cc) * fx;
                const int v = (int) (upper + (lower - upper) * fy + 0.5);
                return (juce::uint8) std::clamp (v, 0, 255);
            };

            dst[c].setARGB (255,
                            mix (p00.getRed(), p01.getRed(), p10.getRed(), p11.getRed()),
                            mix (p00.getGreen(), p01.getGreen(), p10.getGreen(), p11.getGreen()),
                            mix (p00.getBlue(), p01.getBlue(), p10.getBlue(), p11.getBlue()));
        }
    }

    renderedFor = stick;
    ++renders;
}

} // namespace corvaneui
