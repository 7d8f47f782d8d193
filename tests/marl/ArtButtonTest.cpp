/*
 * Paints marl::ArtButton into off-screen images and judges it by pixel colours: which strip frame
 * a state selects, where and in what colour the caption appears, and what is painted when there is
 * no button art. The tests with art fill a widgettest::Kit with strips of known colours, give the
 * built kit to the button, then size it, set its toggle state and paint. Hover and press reach
 * paintButton as plain arguments, not through mouse events.
 */
#include "CaseNames.h"
#include "WidgetTestSupport.h"

using marl::Palette;
using widgettest::cellColours;

namespace
{
// The image takes its size from the button, so setBounds must come first. It starts cleared, so
// whatever the button leaves unpainted stays transparent.
juce::Image paintButtonInto (marl::ArtButton& button, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}

/** How many pixels of an area are close to a colour. */
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    int n = 0;
    // Right and bottom are exclusive: the box { 12, 18, 96, 24 } covers x 12 to 107 and y 18 to
    // 41.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (testart::near (image.getPixelAt (x, y), colour, tolerance))
                ++n;
    return n;
}
} // namespace

TEST (ArtButton, TakesItsNameAsTextTitleAndDescription)
{
    marl::ArtButton button ("Insert");
    EXPECT_EQ (button.getButtonText(), "Insert");
    EXPECT_EQ (button.getTitle(), "Insert");
    EXPECT_EQ (button.getDescription(), "Insert");
    EXPECT_EQ (button.kit, nullptr);
    EXPECT_LT (button.getLetteringIndex(), 0);
}

//==============================================================================
namespace
{
// The frame count claimed by the description and the number of cells in the picture are separate
// fields, so a missing entry can be tried on a real two-cell strip.
struct FrameCase
{
    int framesInDescription;   // 0: no entry
    int cellsInStrip;
    bool on, highlighted, down;
    int expectedFrame;
};

/** "OffHovered_3Frames_ShowsFrame2", "OffPressed_NoFramesEntry_ShowsFrame1". */
std::string caseName (const FrameCase& c)
{
    const auto frames = c.framesInDescription == 0 ? std::string ("NoFramesEntry")
                                                   : casenames::text (c.framesInDescription, c.framesInDescription == 1 ? "Frame" : "Frames");
    // GoogleTest needs unique names within a suite. The cell count is not part of the name, so two
    // cases differing only in cellsInStrip would collide.
    return casenames::text (c.on ? "On" : "Off", c.highlighted ? "Hovered" : "", c.down ? "Pressed" : "",
                            "_", frames, "_ShowsFrame", c.expectedFrame);
}

void PrintTo (const FrameCase& c, std::ostream* os)
{
    *os << "frames entry " << c.framesInDescription << ", " << c.cellsInStrip << " cells, " << (c.on ? "on" : "off")
        << (c.highlighted ? ", hovered" : "") << (c.down ? ", pressed" : "") << ": frame " << c.expectedFrame;
}
} // namespace

class ArtButtonFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P (ArtButtonFrames, DrawsTheStateFrameOverTheWholeButton)
{
    const auto c = GetParam();
    const auto colours = cellColours (c.cellsInStrip);

    widgettest::Kit art;
    art.addArt ("button", testart::stripImage (20, 10, colours));
    // Zero leaves the entry out altogether. Writing an entry of 0 would be a different case, since
    // that reads as one frame.
    if (c.framesInDescription > 0)
        art.addDescription ("{\"frames\": {\"button\": " + juce::String (c.framesInDescription) + "}}");

    marl::ArtButton button ("");
    button.kit = art.build();
    // Three times the 20 by 10 cell, so a frame painted unscaled in the top left corner would miss
    // the other two points checked below.
    button.setBounds (0, 0, 60, 30);
    button.setToggleState (c.on, juce::dontSendNotification);

    const auto image = paintButtonInto (button, c.highlighted, c.down);

    // The frame fills the whole button: both corners and the middle carry the cell colour.
    for (auto p : { juce::Point<int> (1, 1), juce::Point<int> (58, 28), juce::Point<int> (30, 15) })
        EXPECT_TRUE (testart::near (image.getPixelAt (p.x, p.y), colours[(size_t) c.expectedFrame]))
            << "at " << p.toString() << " got " << image.getPixelAt (p.x, p.y).toDisplayString (true);
}

// Taken together, on or pressed gives frame 1, hover alone gives frame 2 if there are three
// frames, and the rest give frame 0.
INSTANTIATE_TEST_SUITE_P (Strips, ArtButtonFrames, ::testing::Values (
    //          frames cells  on     hover  down   frame
    FrameCase { 3,     3,     false, false, false, 0 },
    FrameCase { 3,     3,     false, true,  false, 2 },   // hover picture on an off button
    FrameCase { 3,     3,     true,  true,  false, 1 },   // an on button keeps its on picture under hover
    FrameCase { 3,     3,     false, true,  true,  1 },   // pressed wins over hover
    FrameCase { 2,     2,     false, true,  false, 0 },   // two frames: no hover picture
    FrameCase { 2,     2,     true,  false, false, 1 },
    FrameCase { 0,     2,     false, false, true,  1 },   // no entry reads as two frames
    FrameCase { 1,     1,     true,  false, false, 0 }    // a single frame serves every state
), casenames::by ([] (const FrameCase& c) { return caseName (c); }));

//==============================================================================
class ArtButtonCaption : public ::testing::Test
{
protected:
    // Must differ from both palette colours by more than countNear's tolerance, or the frame
    // itself would be counted as caption pixels.
    const juce::Colour frameColour { 0xff3060a0 };
    widgettest::Kit art;
    marl::ArtButton button { "MMM" };

    void SetUp() override
    {
        art.addArt ("button", testart::stripImage (20, 10, { frameColour, frameColour }));
    }

    // Called after a test has added its own art, as the words strip is, because the kit is built
    // from what was added so far.
    void build()
    {
        button.kit = art.build();
        // At 120 by 60 the caption box is x 12, y 18, 96 wide and 24 high. Changing the size means
        // changing captionBox and the points checked.
        button.setBounds (0, 0, 120, 60);
    }

    // The glyph caption's box: x + 0.1 w, y + 0.3 h, 0.8 w by 0.4 h.
    const juce::Rectangle<int> captionBox { 12, 18, 96, 24 };
};

TEST_F (ArtButtonCaption, GlyphCaptionIsDarkOnALitButtonAndLightOnADarkOne)
{
    build();

    struct Case { bool on; juce::Colour expected, other; };
    for (auto c : { Case { true, Palette::background, Palette::text }, Case { false, Palette::text, Palette::background } })
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = paintButtonInto (button, false, false);
        EXPECT_GT (countNear (image, captionBox, c.expected), 10) << "on = " << c.on;
        EXPECT_EQ (countNear (image, captionBox, c.other), 0) << "on = " << c.on;
        // Rows 0 to 16 lie above the box, which starts at row 18.
        EXPECT_EQ (countNear (image, { 0, 0, 120, 17 }, c.expected), 0) << "the caption keeps to its box";
    }
}

TEST_F (ArtButtonCaption, LetteringFrameIsDrawnOverTheStateFrameInsteadOfGlyphs)
{
    // Five words, each a band across the middle of its cell in its own colour, transparent elsewhere.
    const auto words = cellColours (5);
    juce::Image strip (juce::Image::ARGB, 5 * 20, 10, true);
    {
        // The Graphics ends with this block, so the drawing is complete before the strip is handed
        // on.
        juce::Graphics g (strip);
        for (int i = 0; i < 5; ++i)
        {
            g.setColour (words[(size_t) i]);
            g.fillRect (i * 20, 4, 20, 2);
        }
    }
    art.addArt ("words", strip);
    build();
    button.setLettering (2, 5);

    const auto image = paintButtonInto (button, false, false);
    EXPECT_TRUE (testart::near (image.getPixelAt (60, 29), words[2])) << "the third word";
    EXPECT_TRUE (testart::near (image.getPixelAt (60, 5), frameColour)) << "the state frame around it";
    EXPECT_EQ (countNear (image, captionBox, Palette::text), 0) << "no glyph text";
}

TEST_F (ArtButtonCaption, LetteringWithoutWordsArtFallsBackToGlyphText)
{
    build();
    button.setLettering (2, 5);
    const auto image = paintButtonInto (button, false, false);
    EXPECT_GT (countNear (image, captionBox, Palette::text), 10);
}

TEST (ArtButton, WithoutButtonArtPaintsAsAFrameworkTextButton)
{
    marl::LookAndFeel look;
    widgettest::Kit emptyArt;

    // No kit and a kit without button art must paint alike. The cast gives both list elements one
    // type, which the loop needs for deduction.
    for (marl::ArtKit* kit : { (marl::ArtKit*) nullptr, emptyArt.build() })
    {
        marl::ArtButton button ("Go");
        button.setLookAndFeel (&look);
        button.kit = kit;
        button.setBounds (0, 0, 80, 30);

        for (bool on : { false, true })
        {
            button.setToggleState (on, juce::dontSendNotification);
            const auto image = widgettest::render (button);
            // Near the left edge at half height, where the background shows and the short centred
            // text does not reach.
            EXPECT_TRUE (testart::near (image.getPixelAt (6, 15), on ? Palette::accent : Palette::surface))
                << "on = " << on << " got " << image.getPixelAt (6, 15).toDisplayString (true);
        }

        button.setLookAndFeel (nullptr);
    }
}
