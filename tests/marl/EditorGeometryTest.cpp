/*
 * Checks the editor's layout arithmetic as plain functions on integers and rectangles, without
 * creating an editor. The tables of window and display sizes run as parameterised tests, with a
 * printer and a name for each case, and single tests cover rounding, degenerate input and fixed
 * layouts. The results build on one another: a display gives the window size, the window gives the
 * face rectangle, and the face with its scale places the content, the logo and the vignette.
 */
#include <gtest/gtest.h>

#include "CaseNames.h"
#include "TestArt.h"

namespace geo = marl::EditorGeometry;
using Rect = juce::Rectangle<int>;

namespace
{
// One row of the display table: the usable areas passed in and the window size expected from them.
struct FirstSizeCase
{
    const char* description;
    std::vector<Rect> userAreas;
    int width, height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FirstSizeCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const FirstSizeCase& c, std::ostream* os)
{
    *os << c.description << ": " << c.width << " x " << c.height;
}
} // namespace

// The parameterised suite is registered as Displays/FirstWindowSize, so the plain TESTs further
// down can use the same suite name.
class FirstWindowSize : public ::testing::TestWithParam<FirstSizeCase> {};

TEST_P (FirstWindowSize, FitsSeventyPercentOfHeightAndNinetyOfWidthWithinOneToOneAndAHalf)
{
    const auto& c = GetParam();
    // For 1366 x 728 the height allows 0.7 x 728 / 480 = 1.062 and the width 0.9 x 1366 / 720 =
    // 1.708. The smaller one counts and is then kept between 1.0 and 1.5, giving 764 x 510 after
    // rounding.
    const auto size = geo::firstWindowSize (720, 480, c.userAreas);
    EXPECT_EQ (size.x, c.width) << c.description;
    EXPECT_EQ (size.y, c.height) << c.description;
}

// The limits show at both ends: 1040 high allows 1.517 and is cut to 1.5, while 600 high allows
// 0.875 and is raised to 1.0. In the last case the 800-wide display limits the width to 0.9 x 800
// / 720 = 1.0. An area with zero width or height is skipped, otherwise it would force the scale
// down.
INSTANTIATE_TEST_SUITE_P (Displays, FirstWindowSize, ::testing::Values (
    FirstSizeCase { "1920 x 1040: limited to 1.5",             { { 0, 0, 1920, 1040 } },                     1080, 720 },
    FirstSizeCase { "1366 x 728: about 1.06",                  { { 0, 0, 1366, 728 } },                      764, 510 },
    FirstSizeCase { "1024 x 600: raised to 1.0",               { { 0, 0, 1024, 600 } },                      720, 480 },
    FirstSizeCase { "no usable display: 1.5",                  {},                                           1080, 720 },
    FirstSizeCase { "empty areas are ignored",                 { { 0, 0, 0, 900 }, { 0, 0, 1366, 0 } },      1080, 720 },
    FirstSizeCase { "smallest of two displays counts",         { { 0, 0, 2560, 1400 }, { 2560, 0, 1366, 728 } }, 764, 510 },
    FirstSizeCase { "height and width from different displays",{ { 0, 0, 3000, 1400 }, { 0, 0, 800, 2000 } }, 720, 480 }),
    casenames::by ([] (const FirstSizeCase& c) { return c.description; }));

TEST (FirstWindowSize, ArtScaleIsTheFaceScaleOnTheDisplaysDensity)
{
    // The art scale is the face scale times the density, so 1.5 x 2 = 3. The second case expects
    // 764 / 720 and not 1.062, because the face scale follows from the window width after
    // rounding.
    struct Case { const char* description; std::vector<Rect> userAreas; float density, artScale; };
    const Case cases[] = {
        { "4K at 200 %: 150 % of 1920 x 1040, density 2", { { 0, 0, 1920, 1040 } }, 2.0f, 3.0f },
        { "1366 x 728 at density 1",                      { { 0, 0, 1366, 728 } },   1.0f, 764.0f / 720.0f },
        { "no display",                                   {},                        1.0f, 1.5f },
        { "small screen at 125 %",                        { { 0, 0, 1024, 600 } },   1.25f, 1.25f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (geo::firstArtScale (720, 480, c.userAreas, c.density), c.artScale) << c.description;
}

TEST (FirstWindowSize, DegenerateDesignOpensAtDesignSize)
{
    // A design side of zero or less cannot be divided by, so the scale falls back to 1.0, whether
    // or not there is a display.
    EXPECT_FLOAT_EQ (geo::firstWindowScale (0, 480, { { 0, 0, 1920, 1040 } }), 1.0f);
    EXPECT_FLOAT_EQ (geo::firstWindowScale (720, -1, {}), 1.0f);
}

namespace
{
// A window size with the face rectangle and scale expected for the 720 x 480 design.
struct FaceCase
{
    int windowWidth, windowHeight;
    Rect face;
    float scale;
};

void PrintTo (const FaceCase& c, std::ostream* os)
{
    *os << "window " << c.windowWidth << " x " << c.windowHeight << ": face " << c.face.toString() << " at scale " << c.scale;
}
} // namespace

class FaceRectangle : public ::testing::TestWithParam<FaceCase> {};

TEST_P (FaceRectangle, LetterboxesTheDesign)
{
    const auto& c = GetParam();
    // The face is the largest rectangle of the design's 3:2 shape that fits, centred in the
    // window.
    const auto face = geo::faceRectangle (c.windowWidth, c.windowHeight, 720, 480);
    EXPECT_EQ (face, c.face) << c.windowWidth << " x " << c.windowHeight;
    // The scale is taken from the width of the finished face, so it includes any rounding of that
    // rectangle.
    EXPECT_FLOAT_EQ (geo::faceScale (face, 720), c.scale);
}

// In 1440 x 500 the height decides: the face is 500 x 1.5 = 750 wide and starts at (1440 - 750) /
// 2 = 345. In 6000 x 6000 the width decides, which leaves 1000 above and below a face 4000 high.
INSTANTIATE_TEST_SUITE_P (Windows, FaceRectangle, ::testing::Values (
    FaceCase { 720, 480,   { 0, 0, 720, 480 },     1.0f },
    FaceCase { 1080, 720,  { 0, 0, 1080, 720 },    1.5f },
    FaceCase { 1000, 480,  { 140, 0, 720, 480 },   1.0f },
    FaceCase { 720, 1000,  { 0, 260, 720, 480 },   1.0f },
    FaceCase { 1440, 500,  { 345, 0, 750, 500 },   750.0f / 720.0f },
    FaceCase { 6000, 6000, { 0, 1000, 6000, 4000 }, 6000.0f / 720.0f }),
    casenames::by ([] (const FaceCase& c) { return casenames::text ("Window", c.windowWidth, "x", c.windowHeight); }));

TEST (FaceRectangle, DegenerateDesignFillsTheWindow)
{
    // Without a usable design shape the face is the whole window, and the scale is 1.0 instead of
    // a division by zero.
    EXPECT_EQ (geo::faceRectangle (300, 200, 0, 480), Rect (0, 0, 300, 200));
    EXPECT_FLOAT_EQ (geo::faceScale ({ 0, 0, 300, 200 }, 0), 1.0f);
}

TEST (LayoutScaling, RoundsToNearestWithHalvesToEven)
{
    const Rect face { 10, 20, 1080, 720 };
    // The face origin is added after scaling: 10 + 670 x 1.5 = 1015 and 20 + 430 x 1.5 = 665.
    EXPECT_EQ (geo::scaleIntoFace (face, 1.5f, { 670, 430, 44, 44 }), Rect (1015, 665, 66, 66));
    // 1.5 x 1.0 = 1.5 rounds to 2; 1.5 x 3.0 = 4.5 rounds to 4; 2.5 x 1.0 rounds to 2.
    EXPECT_EQ (geo::scaleIntoFace ({ 0, 0, 1, 1 }, 1.5f, { 1, 3, 5, 7 }), Rect (2, 4, 8, 10));
    // Halves go to the even neighbour, which may be up or down: 2.5 becomes 2, but 7.5 becomes 8.
    EXPECT_EQ (geo::scaleIntoFace ({ 0, 0, 1, 1 }, 2.5f, { 1, 3, 0, 0 }), Rect (2, 8, 0, 0));
}

TEST (TitleBarGeometry, ContentAndLogoAtScaleOneAndOneAndAHalf)
{
    EXPECT_EQ (geo::titleBarContent ({ 0, 0, 720, 480 }, 1.0f), Rect (12, 42, 696, 426));
    EXPECT_EQ (geo::titleBarLogo ({ 0, 0, 720, 480 }, 1.0f, 720), Rect (684, 3, 24, 24));

    // Padding and bar grow with the face: x = 140 + 18 = 158, y = 45 + 18 = 63 and the height is
    // 720 - 63 - 18 = 639.
    EXPECT_EQ (geo::titleBarContent ({ 140, 0, 1080, 720 }, 1.5f), Rect (158, 63, 1044, 639));
    // The logo's y is 3 x 1.5 = 4.5, a half that rounds to the even 4.
    EXPECT_EQ (geo::titleBarLogo ({ 140, 0, 1080, 720 }, 1.5f, 720), Rect (140 + 1026, 4, 36, 36));
}

TEST (TitleBarGeometry, TinyFaceNeverGivesNegativeSizes)
{
    // The padding alone needs 24 in width and the bar with padding 54 in height, so 20 x 10 would
    // give -4 and -44. Both are held at 0.
    const auto content = geo::titleBarContent ({ 0, 0, 20, 10 }, 1.0f);
    EXPECT_EQ (content.getWidth(), 0);
    EXPECT_EQ (content.getHeight(), 0);
}

TEST (Vignette, OnlyWhenTheFaceLeavesMargins)
{
    // An empty result means that no vignette is to be drawn. This is the case when the face fills
    // the window.
    EXPECT_FALSE (geo::vignetteStart ({ 0, 0, 720, 480 }, 720, 480).has_value());
    EXPECT_FALSE (geo::vignetteStart ({ 0, 0, 1080, 720 }, 1080, 720).has_value());
    // A 721 x 480 window: 1 pixel of margin is well within 2 %.
    EXPECT_FALSE (geo::vignetteStart (geo::faceRectangle (721, 480, 720, 480), 721, 480).has_value());

    const auto wide = geo::vignetteStart (geo::faceRectangle (1000, 480, 720, 480), 1000, 480);
    ASSERT_TRUE (wide.has_value());
    // The start is the face's diagonal as a fraction of the window's, here 865.3 / 1109.2 = 0.78.
    EXPECT_NEAR (*wide, std::hypot (720.0f, 480.0f) / std::hypot (1000.0f, 480.0f), 1e-5f);

    const auto tiny = geo::vignetteStart ({ 0, 0, 0, 0 }, 1000, 1000);
    ASSERT_TRUE (tiny.has_value());
    // An empty face would give a start of 0, so the value is held at a small positive minimum.
    EXPECT_FLOAT_EQ (*tiny, 0.001f);
}

TEST (AboutPanelLayout, CentredColumnOfRows)
{
    // The five rows with their gaps of 12 and 4 add up to 166, so the column starts at (480 - 166)
    // / 2 = 157. It is 300 wide and centred at x = 210.
    const auto rows = geo::aboutPanelRows (720, 480);
    EXPECT_EQ (rows[0], Rect (210, 157, 300, 38));
    EXPECT_EQ (rows[1], Rect (210, 195, 300, 28));
    EXPECT_EQ (rows[2], Rect (210, 223, 300, 28));
    EXPECT_EQ (rows[3], Rect (210, 263, 300, 28));
    EXPECT_EQ (rows[4], Rect (210, 295, 300, 28));

    // A narrow window keeps 12 on either side, 200 - 24 = 176. The height is not reduced: the
    // column stays centred and starts above the window, at (100 - 166) / 2 = -33.
    const auto narrow = geo::aboutPanelRows (200, 100);
    EXPECT_EQ (narrow[0], Rect (12, -33, 176, 38));
}
