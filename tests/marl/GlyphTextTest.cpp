/*
 * Checks how marl::drawGlyphText scales and places text taken from a glyph picture, by drawing
 * onto a small canvas and reading single pixels back. Cells of the sheet differ in colour, so a
 * pixel tells which cell it came from, and the returned width is checked as well. A test calls
 * makeKit to fill the resource table, build the store and point the kit at it, then draw, then
 * cellAt. The last test also draws before any sheet exists, to reach the font path.
 */
#include <gtest/gtest.h>

#include "CaseNames.h"
#include "TestArt.h"

namespace
{
/** A glyph sheet whose cell i is filled with a colour that encodes i, so each drawn cell can be
    identified from a pixel of the rendered text. */
juce::Colour cellColour (int index)
{
    // Index 40, the highest that cellAt looks for, gives red 220 and green 40, so both channels
    // stay within 0 to 255. Neighbouring cells differ by 5 in red and 4 in green, more than the
    // tolerance of 1 in cellAt.
    return juce::Colour ((juce::uint8) (20 + 5 * index), (juce::uint8) (200 - 4 * index), 90);
}

juce::Image glyphSheet (int cellCount, int cellWidth, int height)
{
    std::vector<juce::Colour> cells;
    for (int i = 0; i < cellCount; ++i)
        cells.push_back (cellColour (i));
    return testart::stripImage (cellWidth, height, cells);
}

class GlyphText : public ::testing::Test
{
protected:
    testart::ResourceTable table;
    // The kit is made from a raw pointer to the store, so the store is declared first and outlives
    // the kit at teardown.
    std::unique_ptr<marl::ArtStore> store;
    marl::ArtKit kit;

    void makeKit (const juce::Image& sheet, const char* description = nullptr)
    {
        table.addImage ("glyphs1x_png", sheet);
        if (description != nullptr)
            table.addText ("common_json", description);
        store = marl::ArtStore::fromSource (table.source());
        kit = marl::ArtKit (store.get());
    }

    juce::Image canvas { juce::Image::ARGB, 200, 40, true };

    // The canvas is not cleared here, so a second draw in the same test lands on top of the first.
    float draw (const juce::String& text, juce::Rectangle<float> area, int justification)
    {
        juce::Graphics g (canvas);
        return marl::drawGlyphText (g, kit, text, area, justification, 1.0f, juce::Colours::white);
    }

    /** The cell index shown at a pixel, or -1 for a blank. */
    int cellAt (int x, int y) const
    {
        const auto c = canvas.getPixelAt (x, y);
        if (c.getAlpha() < 128)
            return -1;
        // 41 is the size of the largest sheet used here. An opaque pixel that matches no cell
        // gives -2, so it cannot pass for a blank.
        for (int i = 0; i < 41; ++i)
            if (testart::near (c, cellColour (i), 1))
                return i;
        return -2;
    }
};
}

TEST_F (GlyphText, CellsScaleToAreaHeightAndWidthCountsEveryCharacter)
{
    makeKit (glyphSheet (14, 10, 20));  // the built-in order: 14 cells of 10 x 20

    // A cell of 10 x 20 drawn 30 high is scaled by 1.5 to a width of 15, and four characters make
    // 60.
    const float width = draw ("12.5", { 0, 0, 100, 30 }, juce::Justification::left);
    EXPECT_FLOAT_EQ (width, 60.0f);

    // Glyphs 15 wide: "1" at 0..15, "2" at 15..30, "." at 30..45, "5" at 45..60.
    EXPECT_EQ (cellAt (7, 15), 1);
    EXPECT_EQ (cellAt (22, 15), 2);
    EXPECT_EQ (cellAt (37, 15), 10);
    EXPECT_EQ (cellAt (52, 15), 5);
    EXPECT_EQ (cellAt (67, 15), -1);
    EXPECT_EQ (cellAt (7, 35), -1) << "nothing below the area";
}

TEST_F (GlyphText, MissingCharactersLeaveBlankCells)
{
    makeKit (glyphSheet (14, 10, 20));

    // "d" and "B" have no cell in the built-in order, yet each still advances by one cell: 4 x 10
    // = 40.
    const float width = draw ("-3dB", { 0, 0, 100, 20 }, juce::Justification::left);
    EXPECT_FLOAT_EQ (width, 40.0f);
    EXPECT_EQ (cellAt (5, 10), 11);
    EXPECT_EQ (cellAt (15, 10), 3);
    EXPECT_EQ (cellAt (25, 10), -1);
    EXPECT_EQ (cellAt (35, 10), -1);
}

TEST_F (GlyphText, LowerCaseIsDrawnFromTheCapitals)
{
    makeKit (glyphSheet (41, 10, 20), R"({ "glyphs": { "order": "0123456789.-+% ABCDEFGHIJKLMNOPQRSTUVWXYZ" } })");

    // Ten digits, four signs and a space come before "A" in the order, so "A" is cell 15 and "B"
    // is cell 16.
    draw ("ab", { 0, 0, 100, 20 }, juce::Justification::left);
    EXPECT_EQ (cellAt (5, 10), 15);
    EXPECT_EQ (cellAt (15, 10), 16);
}

namespace
{
struct AlignCase
{
    int justification;
    float expectedLeft;
};

/** The justification's name in the framework: "CentredLeft". */
std::string justificationName (int flags)
{
    using J = juce::Justification;
    const std::pair<int, const char*> names[] {
        { J::left, "Left" }, { J::right, "Right" }, { J::horizontallyCentred, "HorizontallyCentred" },
        { J::centredLeft, "CentredLeft" }, { J::centredRight, "CentredRight" }, { J::centred, "Centred" }
    };
    // The whole flag value is compared and not single bits, because centredLeft contains the left
    // bit too.
    for (const auto& [value, name] : names)
        if (value == flags)
            return name;
    return casenames::text ("Flags", flags);
}

void PrintTo (const AlignCase& c, std::ostream* os)
{
    *os << justificationName (c.justification) << ": text starts at x = " << c.expectedLeft;
}
} // namespace

class GlyphAlignment : public GlyphText, public ::testing::WithParamInterface<AlignCase> {};

TEST_P (GlyphAlignment, TextIsPlacedByHorizontalFlagAndMayOverhang)
{
    makeKit (glyphSheet (14, 10, 20));

    // "88888" is 50 wide in an area 30 wide starting at x = 100.
    const float width = draw ("88888", { 100, 0, 30, 20 }, GetParam().justification);
    EXPECT_FLOAT_EQ (width, 50.0f);

    // The probes sit just outside and just inside both ends of the text. For centred text the left
    // edge is 100 + (30 - 50) / 2 = 90, so x = 89 and x = 141 are blank while x = 91 and x = 138
    // show an 8.
    const int left = (int) GetParam().expectedLeft;
    EXPECT_EQ (cellAt (left - 1, 10), -1);
    EXPECT_EQ (cellAt (left + 1, 10), 8);
    EXPECT_EQ (cellAt (left + 48, 10), 8);
    EXPECT_EQ (cellAt (left + 51, 10), -1);
}

INSTANTIATE_TEST_SUITE_P (Flags, GlyphAlignment, ::testing::Values (
    AlignCase { juce::Justification::left,         100.0f },
    AlignCase { juce::Justification::centredLeft,  100.0f },
    AlignCase { juce::Justification::right,        80.0f },
    AlignCase { juce::Justification::centredRight, 80.0f },
    AlignCase { juce::Justification::centred,      90.0f }),
    casenames::by ([] (const AlignCase& c) { return justificationName (c.justification); }));

TEST_F (GlyphText, FontPathWhenNoSheetOrEmptyTextOrCellsTooNarrow)
{
    // No glyph art: the text is drawn with the font, in the fallback colour, and the area's width returned.
    {
        juce::Graphics g (canvas);
        const float width = marl::drawGlyphText (g, kit, "88", { 0, 0, 120, 30 }, juce::Justification::left,
                                                 1.0f, juce::Colours::white);
        EXPECT_FLOAT_EQ (width, 120.0f);
    }

    int white = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            if (canvas.getPixelAt (x, y).getAlpha() > 200 && canvas.getPixelAt (x, y).getRed() > 200)
                ++white;
    EXPECT_GT (white, 20) << "font strokes in the fallback colour";

    makeKit (glyphSheet (10, 1, 20));  // 10 pixels wide for 14 characters: cell width 0
    canvas.clear (canvas.getBounds());
    EXPECT_FLOAT_EQ (draw ("1", { 0, 0, 77, 20 }, juce::Justification::left), 77.0f);
    EXPECT_FLOAT_EQ (draw ({}, { 0, 0, 55, 20 }, juce::Justification::left), 55.0f);
}
