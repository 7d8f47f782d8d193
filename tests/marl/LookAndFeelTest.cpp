#include <gtest/gtest.h>

#include "CaseNames.h"
#include "TestArt.h"
#include "WidgetTestSupport.h"

using marl::Palette;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** A point at a radius and clockwise angle from twelve o'clock about a centre. */
juce::Point<int> polar (float cx, float cy, float radius, float angle)
{
    return { (int) std::floor (cx + radius * std::sin (angle)), (int) std::floor (cy - radius * std::cos (angle)) };
}

juce::Colour over (juce::Colour under, juce::Colour top, float alpha)
{
    return under.interpolatedWith (top, alpha);
}

struct Kit
{
    testart::ResourceTable table;
    std::unique_ptr<marl::ArtStore> store;
    marl::ArtKit kit;

    void build()
    {
        store = marl::ArtStore::fromSource (table.source());
        kit = marl::ArtKit (store.get());
    }
};

std::vector<juce::Colour> numberedColours (int count)
{
    std::vector<juce::Colour> cells;
    for (int i = 0; i < count; ++i)
        cells.push_back (juce::Colour ((juce::uint8) (10 + 7 * i), (juce::uint8) (240 - 7 * i), 128));
    return cells;
}

struct PlainEditor : juce::AudioProcessorEditor
{
    explicit PlainEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (720, 480); }
};
}

//==============================================================================
class RotaryFallback : public ::testing::Test
{
protected:
    marl::LookAndFeel look;
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Image canvas { juce::Image::ARGB, 100, 100, true };

    void render (float position)
    {
        canvas.clear (canvas.getBounds());
        juce::Graphics g (canvas);
        look.drawRotarySlider (g, 0, 0, 100, 100, position, -150.0f * pi / 180.0f, 150.0f * pi / 180.0f, slider);
    }

    juce::Colour at (float radius, float degrees) const
    {
        const auto p = polar (50.0f, 50.0f, radius, degrees * pi / 180.0f);
        return canvas.getPixelAt (p.x, p.y);
    }
};

// A 100 x 100 knob with the default margin: face box (6, 6, 88, 88), radius 44; track 6.16 thick
// about radius 40.92 (37.84 to 44); body radius 32.296; pointer 3.87552 wide from 4 px inside the rim.
TEST_F (RotaryFallback, TrackValueBodyAndPointerFollowTheGeometry)
{
    render (0.5f);

    EXPECT_TRUE (testart::near (at (41.0f, -90.0f), Palette::accent)) << "value arc from the start to twelve o'clock";
    EXPECT_TRUE (testart::near (at (41.0f, 90.0f), Palette::accentDeep)) << "track beyond the value";
    EXPECT_TRUE (testart::near (at (38.5f, 90.0f), Palette::accentDeep)) << "inner edge of the track";
    EXPECT_TRUE (testart::near (at (43.4f, 90.0f), Palette::accentDeep)) << "outer edge of the track";
    EXPECT_EQ (at (45.5f, 90.0f).getAlpha(), 0) << "outside the face box";
    EXPECT_EQ (at (36.0f, 90.0f).getAlpha(), 0) << "between track and body";
    EXPECT_EQ (at (41.0f, 180.0f).getAlpha(), 0) << "the gap at the bottom";
    EXPECT_TRUE (testart::near (at (20.0f, 90.0f), Palette::surface)) << "body";
    EXPECT_TRUE (testart::near (at (24.0f, 0.0f), Palette::text)) << "pointer at twelve o'clock";
    EXPECT_TRUE (testart::near (at (8.0f, 0.0f), Palette::surface)) << "pointer ends 0.45 b from its start";
}

TEST_F (RotaryFallback, PointerTurnsWithThePosition)
{
    render (1.0f);
    EXPECT_TRUE (testart::near (at (24.0f, 150.0f), Palette::text));
    EXPECT_TRUE (testart::near (at (24.0f, 0.0f), Palette::surface));
    EXPECT_TRUE (testart::near (at (41.0f, 90.0f), Palette::accent)) << "value arc reaches the end";
}

TEST_F (RotaryFallback, DisabledKnobDrawsInDimColours)
{
    slider.setEnabled (false);
    render (0.5f);
    EXPECT_TRUE (testart::near (at (41.0f, -90.0f), Palette::textDim));
    EXPECT_TRUE (testart::near (at (41.0f, 90.0f), Palette::line));
}

TEST_F (RotaryFallback, MarginPropertyShrinksTheFace)
{
    slider.getProperties().set (marl::PropertyIds::knobMargin(), 20);
    render (0.0f);
    // Radius 30: track from 25.8 to 30.
    EXPECT_EQ (at (41.0f, 90.0f).getAlpha(), 0);
    EXPECT_TRUE (testart::near (at (28.0f, 90.0f), Palette::accentDeep));
}

//==============================================================================
class RotaryArt : public ::testing::Test
{
protected:
    Kit art;
    marl::LookAndFeel look;
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Image canvas { juce::Image::ARGB, 100, 100, true };

    void render (float position, float start = -pi, float end = pi)
    {
        look.kit = &art.kit;
        canvas.clear (canvas.getBounds());
        juce::Graphics g (canvas);
        look.drawRotarySlider (g, 0, 0, 100, 100, position, start, end, slider);
    }
};

namespace
{
struct StripCase
{
    float position;
    int frame;
};

void PrintTo (const StripCase& c, std::ostream* os)
{
    *os << "position " << c.position << ": frame " << c.frame;
}
} // namespace

class RotaryStrip : public RotaryArt, public ::testing::WithParamInterface<StripCase> {};

TEST_P (RotaryStrip, FilmStripFrameFollowsPosition)
{
    const auto cells = numberedColours (31);
    art.table.addImage ("knob1x_png", testart::stripImage (4, 4, cells));
    art.table.addText ("common_json", R"({ "frames": { "knob": 31 } })");
    art.build();

    render (GetParam().position);
    EXPECT_TRUE (testart::near (canvas.getPixelAt (50, 50), cells[(size_t) GetParam().frame]));
    EXPECT_TRUE (testart::near (canvas.getPixelAt (7, 7), cells[(size_t) GetParam().frame])) << "stretched over the face box";
    EXPECT_EQ (canvas.getPixelAt (4, 50).getAlpha(), 0) << "the margin stays clear";
}

INSTANTIATE_TEST_SUITE_P (Positions, RotaryStrip, ::testing::Values (
    StripCase { 0.0f, 0 }, StripCase { 0.5f, 15 }, StripCase { 1.0f, 30 }, StripCase { 0.49f, 15 }),
    casenames::by ([] (const StripCase& c) { return casenames::text ("position ", c.position, ", frame ", c.frame); }));

TEST_F (RotaryArt, SinglePictureTurnsAboutItsCentre)
{
    // Red top half, blue bottom half; a frame count of 1 turns the one picture.
    juce::Image picture (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (picture);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 40, 20);
        g.setColour (juce::Colours::blue);
        g.fillRect (0, 20, 40, 20);
    }
    art.table.addImage ("knob1x_png", picture);
    art.table.addText ("art_json", R"({ "frames": { "knob": 1 } })");
    art.build();

    render (0.5f);  // angle 0
    EXPECT_TRUE (testart::near (canvas.getPixelAt (50, 20), juce::Colours::red, 8));
    EXPECT_TRUE (testart::near (canvas.getPixelAt (50, 80), juce::Colours::blue, 8));

    render (1.0f);  // angle pi: upside down
    EXPECT_TRUE (testart::near (canvas.getPixelAt (50, 20), juce::Colours::blue, 8));
    EXPECT_TRUE (testart::near (canvas.getPixelAt (50, 80), juce::Colours::red, 8));

    render (0.75f);  // angle pi / 2: the red half on the right
    EXPECT_TRUE (testart::near (canvas.getPixelAt (80, 50), juce::Colours::red, 8));
    EXPECT_TRUE (testart::near (canvas.getPixelAt (20, 50), juce::Colours::blue, 8));
}

TEST_F (RotaryArt, NamedArtPropertyChoosesThePicture)
{
    art.table.addImage ("dial1x_png", testart::solidImage (8, 8, juce::Colours::green));
    art.build();
    slider.getProperties().set (marl::PropertyIds::knobArt(), "dial");

    render (0.3f);
    EXPECT_TRUE (testart::near (canvas.getPixelAt (50, 50), juce::Colours::green));

    slider.getProperties().set (marl::PropertyIds::knobArt(), "missing");
    render (0.3f);
    EXPECT_TRUE (testart::near (canvas.getPixelAt (50, 70), Palette::surface)) << "vector fallback body";
}

TEST_F (RotaryArt, DisabledArtIsCoveredByBackground)
{
    art.table.addImage ("knob1x_png", testart::solidImage (8, 8, juce::Colours::white));
    art.build();
    slider.setEnabled (false);

    render (0.0f);
    const auto expected = over (juce::Colours::white, Palette::background, 0.55f);
    EXPECT_TRUE (testart::near (canvas.getPixelAt (50, 50), expected, 4))
        << canvas.getPixelAt (50, 50).toDisplayString (true) << " vs " << expected.toDisplayString (true);
}

//==============================================================================
namespace
{
/** A button's state in one word: "Off", "OnHovered", "OffHoveredPressed". */
std::string buttonState (bool on, bool highlighted, bool down)
{
    return std::string (on ? "On" : "Off") + (highlighted ? "Hovered" : "") + (down ? "Pressed" : "");
}

struct ButtonCase
{
    int frameCount;
    bool on, highlighted, down;
    int expectedFrame;
};

void PrintTo (const ButtonCase& c, std::ostream* os)
{
    *os << c.frameCount << " frames, " << buttonState (c.on, c.highlighted, c.down) << ": frame " << c.expectedFrame;
}
} // namespace

class ButtonFrames : public ::testing::TestWithParam<ButtonCase> {};

TEST_P (ButtonFrames, StateChoosesTheFrame)
{
    const auto& c = GetParam();
    const auto cells = numberedColours (c.frameCount);
    Kit art;
    art.table.addImage ("button1x_png", testart::stripImage (6, 6, cells));
    art.table.addText ("common_json", "{ \"frames\": { \"button\": " + juce::String (c.frameCount) + " } }");
    art.build();

    marl::LookAndFeel look;
    look.kit = &art.kit;
    juce::TextButton button ("b");
    button.setBounds (0, 0, 40, 20);
    button.setToggleState (c.on, juce::dontSendNotification);

    juce::Image canvas (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (canvas);
        look.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down);
    }

    EXPECT_TRUE (testart::near (canvas.getPixelAt (20, 10), cells[(size_t) c.expectedFrame]));
    EXPECT_EQ (canvas.getPixelAt (0, 0).getAlpha(), 0) << "drawn 1 pixel inside the bounds";
    EXPECT_TRUE (testart::near (canvas.getPixelAt (1, 1), cells[(size_t) c.expectedFrame]));
}

INSTANTIATE_TEST_SUITE_P (States, ButtonFrames, ::testing::Values (
    ButtonCase { 2, false, false, false, 0 },
    ButtonCase { 2, false, false, true,  1 },
    ButtonCase { 2, true,  false, false, 1 },
    ButtonCase { 2, false, true,  false, 0 },
    ButtonCase { 3, false, true,  false, 2 },
    ButtonCase { 3, true,  true,  false, 1 },
    ButtonCase { 3, false, true,  true,  1 },
    ButtonCase { 3, false, false, false, 0 }),
    casenames::by ([] (const ButtonCase& c)
    {
        return casenames::text (buttonState (c.on, c.highlighted, c.down), "_", c.frameCount, "Frames_ShowsFrame", c.expectedFrame);
    }));

namespace
{
struct FallbackCase
{
    bool on, highlighted, down;
    juce::Colour expected;
};

void PrintTo (const FallbackCase& c, std::ostream* os)
{
    *os << buttonState (c.on, c.highlighted, c.down) << ": " << c.expected.toDisplayString (true);
}
} // namespace

class ButtonFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P (ButtonFallback, PaletteColourByState)
{
    const auto& c = GetParam();
    marl::LookAndFeel look;
    juce::TextButton button ("b");
    button.setBounds (0, 0, 40, 20);
    button.setToggleState (c.on, juce::dontSendNotification);

    juce::Image canvas (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (canvas);
        look.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down);
    }
    EXPECT_TRUE (testart::near (canvas.getPixelAt (20, 10), c.expected, 2))
        << canvas.getPixelAt (20, 10).toDisplayString (true) << " vs " << c.expected.toDisplayString (true);
    // The 1-pixel outline is centred on the box edge at y = 1, so row 0 shows half of it.
    const auto edge = canvas.getPixelAt (20, 0);
    EXPECT_TRUE (testart::near (edge.withAlpha ((juce::uint8) 255), Palette::line, 6)) << edge.toDisplayString (true);
    EXPECT_NEAR (edge.getAlpha(), 128, 30);
}

INSTANTIATE_TEST_SUITE_P (States, ButtonFallback, ::testing::Values (
    FallbackCase { false, false, false, Palette::surface },
    FallbackCase { true,  false, false, Palette::accent },
    FallbackCase { true,  false, true,  Palette::accent.darker (0.2f) },
    FallbackCase { false, true,  false, Palette::surface.brighter (0.08f) },
    FallbackCase { true,  true,  true,  Palette::accent.darker (0.2f) }),
    casenames::by ([] (const FallbackCase& c) { return buttonState (c.on, c.highlighted, c.down); }));

//==============================================================================
namespace
{
/** Counts pixels of the caption band that show the text colour. */
int textPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (testart::near (image.getPixelAt (x, y), Palette::text, 40))
                ++count;
    return count;
}

juce::Image renderToggle (marl::LookAndFeel& look, bool on, bool highlighted = false)
{
    juce::ToggleButton toggle ("MIX");
    toggle.setBounds (0, 0, 80, 40);
    toggle.setToggleState (on, juce::dontSendNotification);
    juce::Image canvas (juce::Image::ARGB, 80, 40, true);
    juce::Graphics g (canvas);
    look.drawToggleButton (g, toggle, highlighted, false);
    return canvas;
}
}

TEST (ToggleArt, FrameFollowsStateAndCaptionOnlyWithoutPanel)
{
    const std::vector<juce::Colour> cells { juce::Colours::black, juce::Colour (0xff000040) };
    Kit art;
    art.table.addImage ("toggle1x_png", testart::stripImage (8, 8, cells));
    art.build();
    marl::LookAndFeel look;
    look.kit = &art.kit;

    const auto off = renderToggle (look, false);
    const auto on = renderToggle (look, true);
    EXPECT_TRUE (testart::near (off.getPixelAt (2, 2), cells[0]));
    EXPECT_TRUE (testart::near (on.getPixelAt (2, 2), cells[1]));
    EXPECT_GT (textPixels (off), 10) << "caption drawn when the kit has no panel";

    Kit withPanel;
    withPanel.table.addImage ("toggle1x_png", testart::stripImage (8, 8, cells));
    withPanel.table.addImage ("panel1x_png", testart::solidImage (8, 8, juce::Colours::grey));
    withPanel.build();
    look.kit = &withPanel.kit;
    EXPECT_EQ (textPixels (renderToggle (look, false)), 0) << "no caption over a painted panel";

    const auto hover = renderToggle (look, false, true);
    EXPECT_TRUE (testart::near (hover.getPixelAt (40, 20), over (cells[0], Palette::text, 0.08f), 3)) << "hover sheen";
}

TEST (ToggleFallback, DrawsButtonBackgroundAndTextInPalette)
{
    marl::LookAndFeel look;
    const auto off = renderToggle (look, false);
    const auto on = renderToggle (look, true);
    EXPECT_TRUE (testart::near (off.getPixelAt (4, 20), Palette::surface, 2));
    EXPECT_TRUE (testart::near (on.getPixelAt (4, 20), Palette::accent, 2));
    EXPECT_GT (textPixels (off), 10);
}

//==============================================================================
class MenusInEditor : public ::testing::Test
{
protected:
    widgettest::Processor processor;
    PlainEditor editor { processor };
    marl::LookAndFeel look;
    juce::Component holder;
    juce::ComboBox box;
    juce::Label label;

    void SetUp() override
    {
        holder.setBounds (0, 0, 200, 200);
        editor.addAndMakeVisible (holder);
        holder.addAndMakeVisible (box);
        box.setBounds (10, 10, 100, 20);
        label.setSize (100, 20);
    }
};

TEST_F (MenusInEditor, MenuOfAControlOpensInsideTheEditor)
{
    const auto fromControl = juce::PopupMenu::Options().withTargetComponent (&box);
    EXPECT_EQ (look.getParentComponentForMenuOptions (fromControl), &editor);

    const auto fromEditor = juce::PopupMenu::Options().withTargetComponent (&editor);
    EXPECT_EQ (look.getParentComponentForMenuOptions (fromEditor), &editor);

    const auto explicitParent = juce::PopupMenu::Options().withTargetComponent (&box).withParentComponent (&holder);
    EXPECT_EQ (look.getParentComponentForMenuOptions (explicitParent), &holder);

    juce::Component loose;
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&loose)), nullptr);
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);
}

TEST_F (MenusInEditor, ComboListThatFitsNamesNoItemToKeepVisible)
{
    for (int i = 1; i <= 6; ++i)
        box.addItem ("item " + juce::String (i), i);
    box.setSelectedId (4, juce::dontSendNotification);

    // 6 x 20 + 4 + 8 = 132 <= 480 - 32.
    const auto fits = look.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (fits.getItemThatMustBeVisible(), 0);
    EXPECT_EQ (fits.getInitiallySelectedItemId(), 4);
    EXPECT_EQ (fits.getMinimumWidth(), 100);
    EXPECT_EQ (fits.getTargetComponent(), &box);

    for (int i = 7; i <= 30; ++i)
        box.addItem ("item " + juce::String (i), i);

    // 30 x 20 + 12 = 612 > 448.
    EXPECT_EQ (look.getOptionsForComboBoxPopupMenu (box, label).getItemThatMustBeVisible(), 4);

    // The boundary: 22 items need 452, 21 need 432 (editor height 480 leaves 448).
    box.clear (juce::dontSendNotification);
    for (int i = 1; i <= 21; ++i)
        box.addItem ("item " + juce::String (i), i);
    box.setSelectedId (4, juce::dontSendNotification);
    EXPECT_EQ (look.getOptionsForComboBoxPopupMenu (box, label).getItemThatMustBeVisible(), 0);
    box.addItem ("item 22", 22);
    EXPECT_EQ (look.getOptionsForComboBoxPopupMenu (box, label).getItemThatMustBeVisible(), 4);
}

TEST (ComboOutsideEditor, KeepsTheFrameworkChoice)
{
    marl::LookAndFeel look;
    juce::Component parent;
    juce::ComboBox box;
    parent.addAndMakeVisible (box);
    box.addItem ("one", 1);
    box.addItem ("two", 2);
    box.setSelectedId (2, juce::dontSendNotification);
    juce::Label label;
    label.setSize (50, 20);
    EXPECT_EQ (look.getOptionsForComboBoxPopupMenu (box, label).getItemThatMustBeVisible(), 2);
}

TEST (LookAndFeelColours, PaletteIsInstalled)
{
    marl::LookAndFeel look;
    EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId), Palette::background);
    EXPECT_EQ (look.findColour (juce::TextButton::buttonOnColourId), Palette::accent);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedTextColourId), Palette::background);
    EXPECT_EQ (look.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);

    juce::Slider slider;
    std::unique_ptr<juce::Label> box (look.createSliderTextBox (slider));
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 14.0f);
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
}
