#include <gtest/gtest.h>

#include "CaseNames.h"
#include "FaceTestSupport.h"
#include "CorvaneProcessor.h"
#include "face/CorvaneEditor.h"

#include <tuple>

using namespace corvaneui;
using Rect = juce::Rectangle<int>;

namespace
{
class FaceEditorFixture : public ::testing::Test
{
protected:
    CorvaneProcessor processor;
    testart::ResourceTable table;

    std::unique_ptr<CorvaneEditor> open()
    {
        return std::make_unique<CorvaneEditor> (processor, table.source());
    }

    juce::RangedAudioParameter* parameter (const char* id) { return processor.parameters.getParameter (id); }

    static juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    /** Leftmost column of a row whose pixel has the colour, or -1. */
    static int leftmost (const juce::Image& image, int row, juce::Colour colour)
    {
        for (int x = 0; x < image.getWidth(); ++x)
            if (testart::near (image.getPixelAt (x, row), colour, 2))
                return x;
        return -1;
    }
};
}

//==============================================================================
class FaceCompleteness : public FaceEditorFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P (FaceCompleteness, ThePaintedFaceNeedsAllNineArts)
{
    const std::string missing = GetParam();
    facetest::addFaceArt (table, { missing });
    auto editor = open();

    const bool complete = missing.empty() || missing == "logo";
    EXPECT_EQ (editor->isFaceComplete(), complete) << "without " << missing;
    EXPECT_EQ (editor->getGate().hasFaceArt(), complete);
    EXPECT_EQ (editor->getInsertKey().isVisible(), complete);
    EXPECT_EQ (editor->getSendKey().isVisible(), complete);
    EXPECT_EQ (editor->getModeGroup().isVisible(), ! complete);
    EXPECT_TRUE (editor->getGate().isVisible());
    EXPECT_TRUE (editor->getBlendSlider().isVisible());
}

INSTANTIATE_TEST_SUITE_P (Arts, FaceCompleteness, ::testing::Values (
    "", "panel", "tab", "keydown", "keyup", "boot", "bootweight", "lever", "knob", "knobshadow", "logo"),
    casenames::by ([] (const char* missing) { return *missing ? std::string ("Without_") + missing : "AllArts"; }));

//==============================================================================
TEST_F (FaceEditorFixture, PaintedFaceLayoutAtTwoWindowSizes)
{
    facetest::addFaceArt (table);
    auto editor = open();
    ASSERT_TRUE (editor->isFaceComplete());

    // No display: the window opens at 150 %.
    ASSERT_EQ (editor->getBounds(), Rect (0, 0, 1080, 720));
    EXPECT_EQ (editor->getGate().getBounds(), Rect (0, 0, 1080, 720));
    // The description's rectangles in design px, times 1.5, rounded half to even.
    EXPECT_EQ (editor->getBlendSlider().getBounds(), Rect (134, 77, 432, 105));
    EXPECT_EQ (editor->getInsertKey().getBounds(), Rect (624, 82, 86, 108));
    EXPECT_EQ (editor->getSendKey().getBounds(), Rect (745, 82, 86, 108));
    EXPECT_EQ (editor->getGate().getGearButton (1)->getBounds(), Rect (648, 425, 51, 51));   // print1
    EXPECT_EQ (editor->getGate().getGearButton (0)->getBounds(), Rect (696, 480, 51, 51));   // printN
    EXPECT_EQ (editor->getGate().getGearButton (6)->getBounds(), Rect (746, 535, 51, 51));   // printR
    EXPECT_EQ (editor->getGate().getGearButton (3)->getAlpha(), 0.0f);
    EXPECT_FALSE (editor->getGate().hitTest (1030, 670)) << "the logo badge's place";

    // A wider window letterboxes the face: everything moves with it; gate-relative marks do not.
    editor->setSize (1000, 480);
    EXPECT_EQ (editor->getGate().getBounds(), Rect (140, 0, 720, 480));
    EXPECT_EQ (editor->getBlendSlider().getBounds(), Rect (229, 52, 288, 70));
    EXPECT_EQ (editor->getInsertKey().getBounds(), Rect (556, 54, 57, 72));
    EXPECT_EQ (editor->getSendKey().getBounds(), Rect (637, 54, 57, 72));
    EXPECT_EQ (editor->getGate().getGearButton (1)->getBounds(), Rect (432, 283, 34, 34));
    EXPECT_FALSE (editor->getGate().hitTest (680, 440));
    EXPECT_TRUE (editor->getGate().hitTest (660, 440));
}

TEST_F (FaceEditorFixture, ShippedPrintSquaresCentreOnThePrintedMarks)
{
    const auto description = marl::ArtStore::fromSource (CorvaneEditor::artSource())->documents;
    const struct { const char* name; double x, y; } marks[] {
        { "print1", 958, 640 }, { "print3", 1025, 645 }, { "print5", 1093, 648 }, { "print2", 955, 790 },
        { "print4", 1022, 795 }, { "printR", 1097, 797 }, { "printN", 1026, 718 } };

    for (const auto& m : marks)
    {
        const auto r = description.layout (m.name, {});
        EXPECT_NEAR ((r.getX() + 16.875) / 0.46875, m.x, 0.02) << m.name;
        EXPECT_NEAR ((r.getY() + 16.875) / 0.46875, m.y, 0.02) << m.name;
        EXPECT_FLOAT_EQ (r.getWidth(), 33.75f);
    }

    EXPECT_EQ (description.layout ("content", {}), juce::Rectangle<float> (0, 0, 720, 480));
    EXPECT_EQ (description.layout ("logo", {}), juce::Rectangle<float> (670, 430, 44, 44));
}

TEST_F (FaceEditorFixture, MissingLayoutEntriesFallBackAndMarksBecomeUnclickable)
{
    facetest::addFaceArt (table, {}, false);
    table.addText ("art_json", R"({ "layout": { "blend": [1, 2, 3], "print1": [432.19, 283.12, 33.75] } })");
    auto editor = open();
    editor->setSize (720, 480);

    EXPECT_EQ (editor->getBlendSlider().getBounds(), Rect (89, 52, 288, 70));
    EXPECT_EQ (editor->getInsertKey().getBounds(), Rect (416, 54, 57, 72));
    EXPECT_TRUE (editor->getGate().getGearButton (1)->getBounds().isEmpty());
    EXPECT_TRUE (editor->getGate().getGearButton (4)->getBounds().isEmpty());
    EXPECT_FALSE (editor->getGate().hitTest (680, 440)) << "the logo falls back to (670, 430, 44, 44)";
}

TEST_F (FaceEditorFixture, VectorFaceLayoutAtTwoWindowSizes)
{
    auto editor = open();   // no art at all
    ASSERT_FALSE (editor->isFaceComplete());

    editor->setSize (720, 480);   // content (12, 42, 696, 426) below the title bar
    EXPECT_EQ (editor->getGearLabelArea(), Rect (12, 42, 390, 20));
    EXPECT_EQ (editor->getGate().getBounds(), Rect (12, 66, 390, 402));
    EXPECT_EQ (editor->getBlendPanelArea(), Rect (416, 42, 292, 426));
    EXPECT_EQ (editor->getBlendLabelArea(), Rect (432, 56, 260, 20));
    EXPECT_EQ (editor->getBlendSlider().getBounds(), Rect (432, 82, 260, 54));
    EXPECT_EQ (editor->getColdLabelArea(), Rect (432, 136, 130, 16));
    EXPECT_EQ (editor->getHotLabelArea(), Rect (562, 136, 130, 16));
    EXPECT_EQ (editor->getModeGroup().getBounds(), Rect (432, 178, 260, 40));

    editor->setSize (1080, 720);   // content (18, 63, 1044, 639)
    EXPECT_EQ (editor->getGearLabelArea(), Rect (18, 63, 585, 30));
    EXPECT_EQ (editor->getGate().getBounds(), Rect (18, 99, 585, 603));
    EXPECT_EQ (editor->getBlendPanelArea(), Rect (624, 63, 438, 639));
    EXPECT_EQ (editor->getBlendLabelArea(), Rect (648, 84, 390, 30));
    EXPECT_EQ (editor->getBlendSlider().getBounds(), Rect (648, 123, 390, 81));
    EXPECT_EQ (editor->getColdLabelArea(), Rect (648, 204, 195, 24));
    EXPECT_EQ (editor->getHotLabelArea(), Rect (843, 204, 195, 24));
    EXPECT_EQ (editor->getModeGroup().getBounds(), Rect (648, 267, 390, 60));
}

//==============================================================================
TEST_F (FaceEditorFixture, TheTabStandsAtTheBlendAndFollowsTheParameter)
{
    facetest::addFaceArt (table);
    auto editor = open();
    editor->setSize (1536, 1024);   // one component px per source px
    const auto tab = facetest::colourOf ("tab");
    const int row = 128 + 61;

    const struct { float blend; int left; } cases[] { { 0.0f, 192 }, { 100.0f, 723 }, { 50.0f, 458 } };

    for (const auto& c : cases)
    {
        facetest::setChoice (parameter ("blend"), c.blend);
        EXPECT_FLOAT_EQ (editor->getShownBlend(), c.blend);
        const auto image = snapshot (*editor);
        EXPECT_NEAR (leftmost (image, row, tab), c.left, 1) << "blend " << c.blend;
        EXPECT_NEAR (editor->tabArea (c.blend).getX(), (float) c.left, 0.51f);
        EXPECT_TRUE (testart::near (image.getPixelAt ((int) editor->tabArea (c.blend).getCentreX(), 127), facetest::colourOf ("panel")))
            << "the tab's top is at 128";
    }

    // The slider's track maps the range onto the tab's travel: pointer x 232 to 763.
    auto& slider = editor->getBlendSlider();
    EXPECT_NEAR (slider.getPositionOfValue (0.0) + slider.getX(), 232.0, 1.0);
    EXPECT_NEAR (slider.getPositionOfValue (100.0) + slider.getX(), 763.0, 1.0);
}

TEST_F (FaceEditorFixture, InsertKeyIsDownOnANewInstanceAndTheKeysFollowTheMode)
{
    facetest::addFaceArt (table);
    auto editor = open();
    editor->setSize (1536, 1024);
    const auto up = facetest::colourOf ("keyup"), down = facetest::colourOf ("keydown");

    auto keyColours = [&]
    {
        const auto image = snapshot (*editor);
        return std::make_pair (image.getPixelAt (888 + 61, 116 + 77), image.getPixelAt (1060 + 61, 116 + 77));
    };

    auto [insert, send] = keyColours();
    EXPECT_TRUE (testart::near (insert, down));
    EXPECT_TRUE (testart::near (send, up));
    EXPECT_TRUE (editor->getInsertKey().getToggleState());
    EXPECT_FALSE (editor->getSendKey().getToggleState());

    facetest::setChoice (parameter ("mode"), 1.0f);   // host automation
    std::tie (insert, send) = keyColours();
    EXPECT_TRUE (testart::near (insert, up));
    EXPECT_TRUE (testart::near (send, down));
    EXPECT_TRUE (editor->getSendKey().getToggleState());
}

/** The keys are drawn from the face picture's geometry and clicked through the layout's
    rectangles: at any window size the two must stand in the same place, or a click on a painted
    key misses it. */
class KeysWhereTheyArePainted : public FaceEditorFixture, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P (KeysWhereTheyArePainted, EachKeysClickAreaCoversItsPaintedKey)
{
    facetest::addFaceArt (table);
    auto editor = open();
    editor->setSize (GetParam().first, GetParam().second);
    editor->setVisible (true);   // so that it answers which of its children is under a point
    const auto image = snapshot (*editor);

    // The painted key: the pixels of its art's colour (Insert is down, Send up on a new instance).
    auto paintedBox = [&] (juce::Colour colour)
    {
        juce::Rectangle<int> box;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (testart::near (image.getPixelAt (x, y), colour, 2))
                    box = box.isEmpty() ? Rect (x, y, 1, 1) : box.getUnion (Rect (x, y, 1, 1));
        return box;
    };

    const struct { const juce::Component& key; juce::Colour colour; const char* name; } keys[] {
        { editor->getInsertKey(), facetest::colourOf ("keydown"), "Insert" },
        { editor->getSendKey(), facetest::colourOf ("keyup"), "Send" },
    };

    for (const auto& k : keys)
    {
        const auto painted = paintedBox (k.colour);
        const auto clicked = k.key.getBounds();
        ASSERT_FALSE (painted.isEmpty()) << k.name;
        // Edges within a pixel: the layout's rectangles are the picture's boxes rounded to 0.01 design px.
        EXPECT_NEAR (painted.getX(), clicked.getX(), 1) << k.name;
        EXPECT_NEAR (painted.getY(), clicked.getY(), 1) << k.name;
        EXPECT_NEAR (painted.getRight(), clicked.getRight(), 1) << k.name;
        EXPECT_NEAR (painted.getBottom(), clicked.getBottom(), 1) << k.name;
        EXPECT_EQ (editor->getComponentAt (painted.getCentre()), &k.key) << k.name;
    }
}

INSTANTIATE_TEST_SUITE_P (WindowSizes, KeysWhereTheyArePainted,
                          ::testing::Values (std::make_pair (720, 480), std::make_pair (1080, 720), std::make_pair (1536, 1024),
                                             std::make_pair (1000, 560), std::make_pair (2160, 1440)),
                          casenames::by ([] (const std::pair<int, int>& size) { return casenames::text (size.first, " x ", size.second); }));

TEST_F (FaceEditorFixture, KeyClicksSetTheModeAsOneGesture)
{
    facetest::addFaceArt (table);
    auto editor = open();
    facetest::GestureCounter counter (parameter ("mode"));

    editor->getSendKey().onClick();
    EXPECT_EQ (facetest::valueOf (parameter ("mode")), 1.0f);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_TRUE (editor->getSendKey().getToggleState());

    editor->getSendKey().onClick();   // already Send: stays down
    EXPECT_EQ (facetest::valueOf (parameter ("mode")), 1.0f);
    EXPECT_TRUE (editor->getSendKey().getToggleState());
    EXPECT_FALSE (editor->getSendKey().getClickingTogglesState());

    editor->getInsertKey().onClick();
    EXPECT_EQ (facetest::valueOf (parameter ("mode")), 0.0f);
    EXPECT_TRUE (editor->getInsertKey().getToggleState());
}

//==============================================================================
namespace
{
struct EditorKeyCase
{
    const char* name;
    juce::KeyPress key;
    bool paintedConsumes;
    float mode, blend;   // after the key, from mode Insert and blend 50 (-1: unchanged)
};

/** "Key_S_ModeToSend", "Key_right_BlendTo55", "Key_x_PassesOn". */
std::string caseName (const EditorKeyCase& c)
{
    auto name = std::string ("Key_") + c.name + "_";
    if (! c.paintedConsumes)
        return name + "PassesOn";
    if (c.mode >= 0)
        name += c.mode == 0 ? "ModeToInsert" : "ModeToSend";
    if (c.blend >= 0)
        name += casenames::text ("BlendTo", c.blend);
    return name;
}

void PrintTo (const EditorKeyCase& c, std::ostream* os)
{
    *os << "key " << c.name << " (" << c.key.getTextDescription() << ")"
        << (c.paintedConsumes ? ", consumed on the painted face" : ", passed on");
    if (c.mode >= 0)
        *os << ", mode " << c.mode;
    if (c.blend >= 0)
        *os << ", blend " << c.blend;
}
} // namespace

class FaceEditorKeys : public FaceEditorFixture, public ::testing::WithParamInterface<EditorKeyCase> {};

TEST_P (FaceEditorKeys, ModeAndBlendKeysWorkOnThePaintedFaceOnly)
{
    const auto& c = GetParam();

    for (const bool painted : { true, false })
    {
        testart::ResourceTable local;
        if (painted)
            facetest::addFaceArt (local);

        facetest::setChoice (parameter ("mode"), 0.0f);
        facetest::setChoice (parameter ("blend"), 50.0f);
        CorvaneEditor editor (processor, local.source());
        ASSERT_EQ (editor.isFaceComplete(), painted);
        EXPECT_FALSE (editor.isKeyboardFocusShown());

        EXPECT_EQ (editor.keyPressed (c.key), painted && c.paintedConsumes) << c.name;
        EXPECT_TRUE (editor.isKeyboardFocusShown()) << "any key shows the focus rings";

        const bool applies = painted && c.paintedConsumes;
        EXPECT_EQ (facetest::valueOf (parameter ("mode")), applies && c.mode >= 0 ? c.mode : 0.0f) << c.name;
        EXPECT_NEAR (facetest::valueOf (parameter ("blend")), applies && c.blend >= 0 ? c.blend : 50.0f, 1e-4f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P (Keys, FaceEditorKeys, ::testing::Values (
    EditorKeyCase { "S", facetest::typed ('S'), true, 1.0f, -1.0f },
    EditorKeyCase { "s", facetest::typed ('s'), true, 1.0f, -1.0f },
    EditorKeyCase { "i", facetest::typed ('i'), true, 0.0f, -1.0f },
    EditorKeyCase { "right", juce::KeyPress (juce::KeyPress::rightKey), true, -1.0f, 55.0f },
    EditorKeyCase { "left", juce::KeyPress (juce::KeyPress::leftKey), true, -1.0f, 45.0f },
    EditorKeyCase { "x", facetest::typed ('x'), false, -1.0f, -1.0f }),
    casenames::by ([] (const EditorKeyCase& c) { return caseName (c); }));

TEST_F (FaceEditorFixture, ArrowsKeepTheBlendWithinItsRangeAsOneGestureEach)
{
    facetest::addFaceArt (table);
    auto editor = open();
    auto* blend = parameter ("blend");
    facetest::GestureCounter counter (blend);

    facetest::setChoice (blend, 98.0f);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_FLOAT_EQ (facetest::valueOf (blend), 100.0f);
    EXPECT_FLOAT_EQ (editor->getShownBlend(), 100.0f);

    facetest::setChoice (blend, 3.0f);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_FLOAT_EQ (facetest::valueOf (blend), 0.0f);
    EXPECT_EQ (counter.begins, 2);
    EXPECT_EQ (counter.ends, 2);
}

TEST_F (FaceEditorFixture, GearKeysReachTheGateFromAnywhereInThePaintedEditor)
{
    facetest::addFaceArt (table);
    auto editor = open();
    EXPECT_TRUE (editor->keyPressed (facetest::typed ('r')));
    EXPECT_TRUE (editor->getGate().isAnimating());
    EXPECT_FALSE (editor->keyPressed (facetest::typed ('0')));
    EXPECT_FALSE (editor->keyPressed (facetest::typed ('6')));
}

TEST_F (FaceEditorFixture, AClickAnywhereHidesTheFocusRings)
{
    facetest::addFaceArt (table);
    auto editor = open();
    editor->setKeyboardFocusShown (true);

    // A press on a child reaches the editor as a mouse listener of all its children.
    auto& slider = editor->getBlendSlider();
    editor->mouseDown (facetest::mouseEvent (slider, { 5.0f, 5.0f }, 1, &slider));
    EXPECT_FALSE (editor->isKeyboardFocusShown());

    editor->getGate().keyPressed (facetest::typed ('q'));
    EXPECT_TRUE (editor->isKeyboardFocusShown()) << "a key reaching the gate shows them again";
}

TEST_F (FaceEditorFixture, ControlsCarryTheirTitlesAndHelpTexts)
{
    facetest::addFaceArt (table);
    auto editor = open();
    auto& slider = editor->getBlendSlider();
    EXPECT_EQ (slider.getTitle(), "Blend");
    EXPECT_EQ (slider.getDescription(), "Blend");
    EXPECT_TRUE (slider.getHelpText().startsWith ("How much of the echoes: the middle is the gear's own level"));
    EXPECT_TRUE (slider.getHelpText().endsWith ("The dry voice never changes. On the face it is the heater slider: cold blue on the left, "
                                                "hot red on the right. Drag the tab; the left and right arrow keys move it too."));
    EXPECT_EQ (slider.getDoubleClickReturnValue(), 50.0);
    EXPECT_TRUE (slider.getWantsKeyboardFocus());
    EXPECT_EQ (editor->getInsertKey().getDescription(), "Insert or send: Insert");
    EXPECT_EQ (editor->getSendKey().getHelpText(), "Send: echoes only, for a delay on an aux. Key S.");
    EXPECT_EQ (editor->getModeGroup().getHelpText(), "Send: echoes only, for a delay on an aux. Insert: the voice and its echoes.");

    EXPECT_EQ ((int) editor->getInsertKey().getProperties()["marlControlParameterIndex"], parameter ("mode")->getParameterIndex());
    EXPECT_EQ ((int) slider.getProperties()["marlControlParameterIndex"], parameter ("blend")->getParameterIndex());
}

//==============================================================================
TEST_F (FaceEditorFixture, ThePaintedFaceDrawsTheStickAndTheDotWhereTheModelPutsThem)
{
    facetest::addFaceArt (table);
    facetest::setChoice (parameter ("gear"), 3.0f);
    auto editor = open();
    editor->setSize (1536, 1024);   // one component px per source px
    const auto image = snapshot (*editor);
    auto colourAt = [&] (double x, double y) { return image.getPixelAt ((int) x, (int) y); };

    const auto pose = StickModel::stickPose (0, -1);
    EXPECT_TRUE (testart::near (colourAt (pose.u, pose.v), facetest::colourOf ("knob"))) << "the knob at gear 3";
    EXPECT_TRUE (testart::near (colourAt (500, pose.v), facetest::colourOf ("panel"))) << "beside the knob";

    const auto dot = StickModel::printedDot (0, -1);
    EXPECT_TRUE (testart::near (colourAt (dot[0], dot[1]), juce::Colour (0xffd42a1e), 4));
    EXPECT_TRUE (testart::near (colourAt (1026, 714), facetest::colourOf ("panel"))) << "no dot at N";

    // The lever stands on the boot from the hole up to the knob.
    EXPECT_TRUE (testart::near (colourAt (pose.hx, pose.hy - 30), facetest::colourOf ("lever"), 10));
    EXPECT_TRUE (testart::near (colourAt (pose.hx + 45, pose.hy - 30), facetest::colourOf ("boot"), 10));
    // The boot's front rim covers the lever's foot beside the hole; inside the rim the foot is shaded.
    EXPECT_TRUE (testart::near (colourAt (pose.hx + 30, pose.hy + 8), facetest::colourOf ("boot"), 10));
    const auto foot = colourAt (pose.hx, pose.hy + 8);
    EXPECT_LT (foot.getBrightness(), facetest::colourOf ("lever").getBrightness() * 0.6f) << "shaded where it enters the boot";
}

TEST_F (FaceEditorFixture, TheVectorFaceShowsTheKnobWithItsCaption)
{
    facetest::setChoice (parameter ("gear"), 3.0f);
    auto editor = open();
    editor->setSize (720, 480);
    const auto image = snapshot (*editor);
    auto& gate = editor->getGate();
    const auto c = gate.flatGearPoint (0, -1) + gate.getPosition().toFloat();
    const float r = gate.getVectorKnobSize() * 0.42f;

    // The knob's gradient runs from the light accent to the deep accent: orange-red around the centre.
    const auto left = image.getPixelAt ((int) (c.x - 0.7f * r), (int) c.y);
    EXPECT_GT (left.getRed(), 200);
    EXPECT_GT (left.getRed() - left.getBlue(), 80);
    // The caption "3" in the text colour somewhere inside.
    bool caption = false;
    for (int y = (int) (c.y - r / 2); y < (int) (c.y + r / 2); ++y)
        for (int x = (int) (c.x - r / 2); x < (int) (c.x + r / 2); ++x)
            caption = caption || testart::near (image.getPixelAt (x, y), marl::Palette::text, 30);
    EXPECT_TRUE (caption);
}

TEST_F (FaceEditorFixture, EachStepOfTheStickRepaintsAllThatChanges)
{
    facetest::addFaceArt (table);
    facetest::setChoice (parameter ("gear"), 1.0f);
    auto editor = open();
    editor->setSize (1080, 720);
    auto& gate = editor->getGate();

    auto paint = [&] (juce::Image& target, const juce::RectangleList<int>* clip)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (2.0f));   // a display of density 2

        if (clip != nullptr)
            g.reduceClipRegion (*clip);

        editor->paintEntireComponent (g, true);
    };

    juce::Image screen (juce::Image::ARGB, 2160, 1440, true);
    paint (screen, nullptr);

    // From gear 1 to R: up the left slot, along the bar and down the right slot.
    gate.moveToGear (6);
    double now = gate.getMoveStartMs();
    int steps = 0;

    while (gate.isAnimating())
    {
        gate.onTimerTick (now += 1000.0 / 60.0);
        auto areas = gate.stickRepaintAreas();
        areas.offsetAll (gate.getPosition());
        paint (screen, &areas);

        juce::Image whole (juce::Image::ARGB, 2160, 1440, true);
        paint (whole, nullptr);

        int differing = 0;
        for (int y = 0; y < whole.getHeight(); y += 2)
            for (int x = 0; x < whole.getWidth(); x += 2)
                differing += screen.getPixelAt (x, y) != whole.getPixelAt (x, y) ? 1 : 0;

        ASSERT_EQ (differing, 0) << "step " << steps << " at " << gate.stickPosition().x << ", " << gate.stickPosition().y;
        ++steps;
    }

    EXPECT_GT (steps, 10);
}

TEST_F (FaceEditorFixture, TheFaceDrawnStraightIntoTheScreenMatchesJucesOwnDrawing)
{
    // An ARGB screen lets the face copy and resample its pictures straight into the pixels; on an
    // RGB one every picture goes through JUCE's renderer. Mid-move the knob and its shadow are
    // drawn at a size and place of their own, the boot is warped and the lever leans. The knob and
    // its shadow are striped here, so that a sample taken from the wrong place shows.
    facetest::addFaceArt (table, { "knob", "knobshadow" });

    for (auto [name, w, h] : { std::tuple<const char*, int, int> { "knob", 111, 110 }, { "knobshadow", 122, 94 } })
    {
        juce::Image striped (juce::Image::ARGB, w, h, true);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                striped.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 37 % 256), (juce::uint8) (y * 53 % 256),
                                                        (juce::uint8) ((x + y) * 11 % 256), (juce::uint8) (128 + (x * 7 + y * 3) % 128)));

        table.addImage (std::string (name) + "1x_png", striped);
    }

    facetest::setChoice (parameter ("gear"), 1.0f);
    auto editor = open();
    editor->setSize (1080, 720);
    auto& gate = editor->getGate();
    gate.moveToGear (6);
    double now = gate.getMoveStartMs();

    for (int i = 0; i < 9; ++i)
        gate.onTimerTick (now += 1000.0 / 60.0);

    ASSERT_TRUE (gate.isAnimating());

    for (float density : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (density);
        const int w = (int) (1080 * density), h = (int) (720 * density);

        auto paint = [&] (juce::Image::PixelFormat format)
        {
            juce::Image target (format, w, h, true);
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::scale (density));
            editor->paintEntireComponent (g, true);
            return target;
        };

        const auto direct = paint (juce::Image::ARGB), throughJuce = paint (juce::Image::RGB);
        int largest = 0;
        juce::Point<int> where;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto a = direct.getPixelAt (x, y), b = throughJuce.getPixelAt (x, y);
                const int diff = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                             std::abs (a.getBlue() - b.getBlue()) });
                if (diff > largest)
                {
                    largest = diff;
                    where = { x, y };
                }
            }

        // Each resampled layer may round up to 2 away from JUCE's, and the knob lies over its
        // shadow; a sample a quarter of a picture px off shows as a difference near 100.
        EXPECT_LE (largest, 4) << "at " << where.x << ", " << where.y;
    }
}
