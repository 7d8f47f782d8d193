/*
 * Warps a made-up boot picture, whose red disc marks the hole, through a weight map that limits
 * how far each pixel may move, and reads the result back pixel by pixel. The centre of the red
 * pixels is compared with the hole position StickModel gives for the same lever position, both in
 * sheet pixels. Other checks compare whole pictures: the warped boot with its source, and the
 * drawn canvas with what JUCE draws into the same area.
 */
#include <gtest/gtest.h>

#include "face/BootWarp.h"

#include <marl/marl.h>

#include <cmath>

using namespace corvaneui;

namespace
{
// A boot sheet at density 2 (sheet factor 0.9375): 433 x 407 px with its origin at (421, 553).
constexpr double d = 0.9375;
constexpr int bootW = 433, bootH = 407;

// Picture coordinates are scaled to the sheet, then taken relative to its origin: (671, 669) gives
// 629.06 - 421 = 208.06 and 627.19 - 553 = 74.19.
juce::Point<double> sheetPointOf (double sourceX, double sourceY)
{
    return { sourceX * d - BootWarp::originX (d), sourceY * d - BootWarp::originY (d) };
}

/** A textured boot with a red disc where the hole is at rest (671, 669 in the picture). */
juce::Image makeBoot()
{
    juce::Image boot (juce::Image::ARGB, bootW, bootH, true);
    // The texture's red stays below 200, so redCentroid, which asks for more than 240, finds the
    // disc alone.
    for (int y = 0; y < bootH; ++y)
        for (int x = 0; x < bootW; ++x)
            boot.setPixelAt (x, y, juce::Colour ((juce::uint8) ((x * 7 + y * 3) % 200), (juce::uint8) ((x * 5) % 256),
                                                 (juce::uint8) ((y * 3) % 256)));

    juce::Graphics g (boot);
    const auto hole = sheetPointOf (671, 669);
    g.setColour (juce::Colour (0xffff0000));
    g.fillEllipse ((float) hole.x - 10, (float) hole.y - 10, 20, 20);
    return boot;
}

/** 1 within 60 source px of the resting hole, falling to 0 at 120; 0 beyond. */
juce::Image makeWeight (int w = bootW, int h = bootH)
{
    juce::Image weight (juce::Image::RGB, w, h, true);
    const auto hole = sheetPointOf (671, 669);

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // Distances run from pixel centres and are divided by d to get source px: 90 px from
            // the hole gives a weight of 0.5, stored as grey 128.
            const double r = std::hypot (x + 0.5 - hole.x, y + 0.5 - hole.y) / d;
            const double value = std::clamp ((120.0 - r) / 60.0, 0.0, 1.0);
            const auto grey = (juce::uint8) std::lround (value * 255.0);
            weight.setPixelAt (x, y, juce::Colour (grey, grey, grey));
        }
    }

    return weight;
}

/** Centre of the red pixels of an image. */
juce::Point<double> redCentroid (const juce::Image& image)
{
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > 240 && c.getGreen() < 20 && c.getBlue() < 20)
            {
                sx += x + 0.5;
                sy += y + 0.5;
                n += 1;
            }
        }
    }
    // (-1, -1) lies off the sheet, so a vanished disc fails the position checks.
    return n > 0 ? juce::Point<double> (sx / n, sy / n) : juce::Point<double> (-1, -1);
}

// Compares colour only, not alpha, over the size of a, so b must not be smaller.
int maxDifference (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()) });
        }
    return worst;
}
}

TEST (BootWarp, AtNeutralTheWarpedBootIsTheSourcePicture)
{
    const auto boot = makeBoot();
    BootWarp warp;
    ASSERT_TRUE (warp.update (boot, makeWeight(), d, { 0, 0 }));
    EXPECT_LE (maxDifference (warp.output(), boot), 1);
    EXPECT_EQ (warp.renderCount(), 1);

    // The same position again does not render again.
    warp.update (boot, makeWeight(), d, { 0, 0 });
    // The second call gets a newly built weight image with equal pixels, and the count must stay
    // at 1 all the same.
    EXPECT_EQ (warp.renderCount(), 1);
}

TEST (BootWarp, OffNeutralTheEdgeStaysAndTheHoleFollowsTheLever)
{
    const auto boot = makeBoot();
    const auto weight = makeWeight();
    BootWarp warp;

    const GatePoint positions[] { { -1, -1 }, { 1, -1 }, { 0, -1 }, { 1, 0 }, { -0.5f, 0 } };

    for (auto p : positions)
    {
        ASSERT_TRUE (warp.update (boot, weight, d, p));
        const auto& out = warp.output();

        int moved = 0, fixedChecked = 0;
        for (int y = 0; y < bootH; ++y)
        {
            for (int x = 0; x < bootW; ++x)
            {
                if (weight.getPixelAt (x, y).getRed() == 0)
                {
                    ++fixedChecked;
                    ASSERT_EQ (out.getPixelAt (x, y).getARGB(), boot.getPixelAt (x, y).getARGB())
                        << "a pixel of weight 0 moved at " << x << ", " << y;
                }
                else if (out.getPixelAt (x, y) != boot.getPixelAt (x, y))
                {
                    ++moved;
                }
            }
        }

        // Makes sure the loop really tested fixed pixels: the sheet has 176231 px, and the
        // weighted circle, 112.5 sheet px in radius, covers fewer than 40000 of them.
        EXPECT_GT (fixedChecked, 10000);
        EXPECT_GT (moved, 1000) << "the boot around the hole is warped";

        const auto pose = StickModel::stickPose (p.x, p.y);
        // The pose is in picture coordinates. The disc, 10 px in radius, lies well within the 56
        // sheet px of weight 1, so its centre is expected to go the whole way.
        const auto expected = sheetPointOf (pose.hx, pose.hy);
        const auto found = redCentroid (out);
        EXPECT_NEAR (found.x, expected.x, 1.0) << p.x << ", " << p.y;
        EXPECT_NEAR (found.y, expected.y, 1.0) << p.x << ", " << p.y;
    }
}

TEST (BootWarp, PullingTheStickDownLiftsTheBootLessNearThePanelEdge)
{
    const auto boot = makeBoot();
    BootWarp warp;
    ASSERT_TRUE (warp.update (boot, makeWeight(), d, { 0, 1 }));
    const auto found = redCentroid (warp.output());
    const auto rest = sheetPointOf (671, 669);
    const auto full = sheetPointOf (StickModel::stickPose (0, 1).hx, StickModel::stickPose (0, 1).hy);

    // The hole moves down, but the lift fades the warp out towards the panel edge above it.
    EXPECT_GT (found.y, rest.y + 1.0);
    // The weight is still about 0.69 at the top of the sheet above the hole, so the map alone does
    // not hold that edge still; the hole has to stop short of the full pose.
    EXPECT_LT (found.y, full.y);
}

TEST (BootWarp, AWeightMapOfTheWrongSizeDrawsTheBootUnwarped)
{
    const auto boot = makeBoot();
    const double k = 1.0;   // one source px per component px
    const auto area = BootWarp::drawArea (boot, d, k);
    EXPECT_NEAR (area.getX(), 421 / d, 1e-3);
    EXPECT_NEAR (area.getWidth(), bootW / d, 1e-3);

    auto render = [&] (const juce::Image& weight)
    {
        juce::Image canvas (juce::Image::ARGB, 1000, 1100, true);
        juce::Graphics g (canvas);
        // A new BootWarp for each map, so no picture warped earlier can stand in for the result.
        BootWarp warp;
        warp.draw (g, boot, weight, d, k, { 1, -1 });
        return canvas;
    };

    juce::Image plain (juce::Image::ARGB, 1000, 1100, true);
    {
        juce::Graphics g (plain);
        g.drawImage (boot, area, juce::RectanglePlacement::stretchToFit);
    }

    BootWarp check;
    EXPECT_FALSE (check.update (boot, makeWeight (bootW - 1, bootH), d, { 1, -1 }));
    EXPECT_EQ (maxDifference (render (makeWeight (bootW - 1, bootH)), plain), 0);
    EXPECT_EQ (maxDifference (render ({}), plain), 0) << "no weight map at all";
    // Shows that this lever position visibly warps the boot; without that, the zero differences
    // above would prove nothing.
    EXPECT_GT (maxDifference (render (makeWeight()), plain), 50) << "with a fitting map the drawing differs";
}

TEST (BootWarp, AnOpaqueBootIsDrawnExactlyAsJuceDrawsTheWarpedPicture)
{
    // Copied where it lands one sheet px to one device px, resampled by JUCE itself elsewhere.
    auto boot = makeBoot();
    // The image is ARGB though its pixels are all opaque, so a property marks it; the assert makes
    // sure the mark is accepted before any drawing is compared.
    boot.getProperties()->set (marl::hadAlphaProperty(), false);
    ASSERT_TRUE (marl::isOpaque (boot));

    struct Case { const char* name; double k; };
    // At k = d one sheet px covers one device px; 0.8 and 1.3 give about 0.85 and 1.39, so the
    // picture has to be resampled.
    const Case cases[] { { "one to one", d }, { "smaller", 0.8 }, { "larger", 1.3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Image drawn (juce::Image::ARGB, 1100, 1200, true), reference (juce::Image::ARGB, 1100, 1200, true);
        BootWarp warp;
        {
            juce::Graphics g (drawn);
            warp.draw (g, boot, makeWeight(), d, c.k, { 0.5f, -1 });
        }
        {
            juce::Graphics g (reference);
            // The output is read after draw has filled it, so both canvases show the same warped
            // picture.
            g.drawImage (warp.output(), BootWarp::drawArea (boot, d, c.k), juce::RectanglePlacement::stretchToFit);
        }
        EXPECT_EQ (maxDifference (drawn, reference), 0);
    }
}
