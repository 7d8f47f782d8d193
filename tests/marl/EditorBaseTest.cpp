#include <gtest/gtest.h>

#include "TestArt.h"
#include "WidgetTestSupport.h"

using marl::Palette;
using Rect = juce::Rectangle<int>;

namespace
{
struct TestEditor : marl::EditorBase
{
    TestEditor (juce::AudioProcessor& p, const marl::ArtSource& source)
        : marl::EditorBase (p, source, 720, 480)
    {
        setUpWindowSize();
    }

    void layoutContent (Rect content) override
    {
        lastContent = content;
        ++layouts;
    }

    Rect lastContent;
    int layouts = 0;

    using marl::EditorBase::artKit;
    using marl::EditorBase::artCache;
    using marl::EditorBase::logoBadge;
    using marl::EditorBase::aboutPanel;
};

const juce::Colour panelColour { 0xff335577 };
const juce::Colour backdropColour { 0xff808080 };
const juce::Colour logoColour { 0xffcc2200 };

class EditorBaseFixture : public ::testing::Test
{
protected:
    widgettest::Processor processor;
    testart::ResourceTable table;

    void addPanel()    { table.addImage ("panel1x_png", testart::solidImage (72, 48, panelColour)); }
    void addBackdrop() { table.addImage ("backdrop1x_png", testart::solidImage (16, 16, backdropColour)); }
    void addLogo()     { table.addImage ("logo1x_png", testart::solidImage (44, 44, logoColour)); }
    void addArtJson (const char* json) { table.addText ("art_json", json); }

    std::unique_ptr<TestEditor> open()
    {
        return std::make_unique<TestEditor> (processor, table.source());
    }

    static juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }
};
}

//==============================================================================
TEST_F (EditorBaseFixture, OpensBetweenDesignSizeAndOneAndAHalfAtDesignAspect)
{
    auto editor = open();
    const int w = editor->getWidth(), h = editor->getHeight();
    EXPECT_GE (w, 720);
    EXPECT_LE (w, 1080);
    EXPECT_NEAR ((float) w / (float) h, 1.5f, 0.01f);

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        EXPECT_EQ (Rect (0, 0, w, h), Rect (0, 0, 1080, 720)) << "no display: 150 %";
    }

    EXPECT_TRUE (editor->isResizable());
    auto* limits = editor->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 720);
    EXPECT_EQ (limits->getMinimumHeight(), 480);
    EXPECT_EQ (limits->getMaximumWidth(), 6000);
    EXPECT_EQ (limits->getMaximumHeight(), 6000);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 0.0);
    EXPECT_TRUE (editor->isOpaque());
}

TEST_F (EditorBaseFixture, WithoutPanelArtTheContentSitsBelowATitleBar)
{
    addLogo();
    auto editor = open();

    editor->setSize (720, 480);
    EXPECT_EQ (editor->contentBounds(), Rect (12, 42, 696, 426));
    EXPECT_EQ (editor->lastContent, Rect (12, 42, 696, 426));
    EXPECT_EQ (editor->logoBounds(), Rect (684, 3, 24, 24));
    EXPECT_TRUE (editor->logoBadge.isVisible());
    EXPECT_EQ (editor->logoBadge.getBounds(), Rect (684, 3, 24, 24));

    editor->setSize (1000, 480);
    EXPECT_EQ (editor->faceBounds(), Rect (140, 0, 720, 480));
    EXPECT_EQ (editor->lastContent, Rect (152, 42, 696, 426));
    EXPECT_EQ (editor->logoBadge.getBounds(), Rect (824, 3, 24, 24));
}

TEST_F (EditorBaseFixture, ADescriptionContentRectangleIsUsedEvenWithoutPanel)
{
    addArtJson (R"({ "layout": { "content": [20, 40, 300, 200], "logo": [0, 0, 10, 10] } })");
    addLogo();
    auto editor = open();
    editor->setSize (1080, 720);
    EXPECT_EQ (editor->contentBounds(), Rect (30, 60, 450, 300));
    EXPECT_EQ (editor->logoBounds(), Rect (1026, 4, 36, 36)) << "layout.logo counts only with a panel";
}

TEST_F (EditorBaseFixture, WithPanelArtTheLayoutRectanglesAreScaledIntoTheFace)
{
    addPanel();
    addLogo();
    addArtJson (R"({ "layout": { "logo": [670, 430, 44, 44] } })");
    auto editor = open();

    editor->setSize (1080, 720);
    EXPECT_EQ (editor->faceBounds(), Rect (0, 0, 1080, 720));
    EXPECT_FLOAT_EQ (editor->faceScale(), 1.5f);
    EXPECT_FLOAT_EQ (editor->artKit.scale, 1.5f);
    EXPECT_EQ (editor->logoBadge.getBounds(), Rect (1005, 645, 66, 66));
    EXPECT_EQ (editor->lastContent, Rect (18, 45, 1044, 657));

    editor->setSize (720, 480);
    EXPECT_EQ (editor->lastContent, Rect (12, 30, 696, 438)) << "the default content rectangle";
    EXPECT_FLOAT_EQ (editor->artKit.scale, 1.0f);

    editor->setSize (720, 1000);
    EXPECT_EQ (editor->faceBounds(), Rect (0, 260, 720, 480));
    EXPECT_EQ (editor->logoBadge.getBounds(), Rect (670, 690, 44, 44));
}

TEST_F (EditorBaseFixture, BadgeIsHiddenWithoutLogoArt)
{
    addPanel();
    auto editor = open();
    EXPECT_FALSE (editor->logoBadge.isVisible());
    EXPECT_EQ (editor->logoBadge.getTitle(), "Mirrowen Audio");
    EXPECT_EQ (editor->logoBadge.getName(), "Mirrowen Audio");
}

//==============================================================================
TEST_F (EditorBaseFixture, PanelFillsTheFaceAndBackdropTheMarginsWithAVignette)
{
    addPanel();
    addBackdrop();
    auto editor = open();
    editor->setSize (1000, 480);
    const auto image = snapshot (*editor);

    EXPECT_TRUE (testart::near (image.getPixelAt (500, 240), panelColour));
    EXPECT_TRUE (testart::near (image.getPixelAt (141, 5), panelColour));
    EXPECT_TRUE (testart::near (image.getPixelAt (858, 474), panelColour));

    // The vignette starts at the face's half diagonal (432.7 of 554.5): the margin's middle edge
    // is still the plain backdrop, the corners are darkened towards 30 % black.
    EXPECT_TRUE (testart::near (image.getPixelAt (120, 240), backdropColour));
    const auto corner = image.getPixelAt (0, 0);
    EXPECT_LT (corner.getRed(), backdropColour.getRed() - 25);
    EXPECT_GT (corner.getRed(), (int) (backdropColour.getRed() * 0.65f));
}

TEST_F (EditorBaseFixture, PaintingDecodesOnlyTheDensityItDraws)
{
    for (int d = 1; d <= 3; ++d)
        table.addImage ("panel" + std::to_string (d) + "x_png", testart::solidImage (72 * d, 48 * d, panelColour));
    auto editor = open();
    auto* panel = editor->artKit.panel;
    ASSERT_NE (panel, nullptr);

    editor->setSize (720, 480);
    snapshot (*editor);
    EXPECT_TRUE (panel->variants[1].image.isValid());
    EXPECT_FALSE (panel->variants[2].image.isValid());
    EXPECT_FALSE (panel->variants[3].image.isValid());
    EXPECT_EQ (panel->variants[2].pending, nullptr) << "the guess of the first window's density is dropped";

    // The same window on a display of density 2.
    editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (panel->variants[2].image.isValid());
    EXPECT_FALSE (panel->variants[3].image.isValid());
}

TEST_F (EditorBaseFixture, OpeningStartsDecodingTheDensityTheFirstWindowDraws)
{
    for (int d = 1; d <= 3; ++d)
        table.addImage ("panel" + std::to_string (d) + "x_png", testart::solidImage (72 * d, 48 * d, panelColour));
    addLogo();
    auto editor = open();
    auto* panel = editor->artKit.panel;
    ASSERT_NE (panel, nullptr);

    // The first window opens at 150 % on a display of density 1 (or with no display at all): its
    // art is drawn from the 2x pictures, and only those are decoding.
    ASSERT_EQ (editor->getWidth(), 1080);
    const auto ahead = [] (const marl::Art::Variant& v) { return v.pending != nullptr || v.image.isValid(); };
    EXPECT_TRUE (ahead (panel->variants[2]));
    EXPECT_FALSE (ahead (panel->variants[1]));
    EXPECT_FALSE (ahead (panel->variants[3]));
    EXPECT_TRUE (ahead (editor->artKit.find ("logo")->variants[1])) << "the only density there is";

    const auto image = snapshot (*editor);
    EXPECT_TRUE (testart::near (image.getPixelAt (540, 360), panelColour));
    EXPECT_TRUE (panel->variants[2].image.isValid());
    EXPECT_FALSE (ahead (panel->variants[3]));
}

TEST_F (EditorBaseFixture, NoVignetteWhenTheFaceFillsTheWindow)
{
    addPanel();
    addBackdrop();
    table.addImage ("panel1x_png", juce::Image (juce::Image::ARGB, 72, 48, true));  // a clear panel shows the backdrop
    auto editor = open();
    editor->setSize (1080, 720);
    const auto image = snapshot (*editor);
    EXPECT_TRUE (testart::near (image.getPixelAt (0, 0), backdropColour));
    EXPECT_TRUE (testart::near (image.getPixelAt (0, 719), backdropColour));
    EXPECT_TRUE (testart::near (image.getPixelAt (1079, 680), backdropColour)) << "above the corner resizer";
}

TEST_F (EditorBaseFixture, MarginsStayBackgroundWithoutBackdrop)
{
    addPanel();
    auto editor = open();
    editor->setSize (1000, 480);
    const auto image = snapshot (*editor);
    EXPECT_TRUE (testart::near (image.getPixelAt (0, 0), Palette::background));
    EXPECT_TRUE (testart::near (image.getPixelAt (120, 240), Palette::background));
    EXPECT_TRUE (testart::near (image.getPixelAt (500, 240), panelColour));
}

TEST_F (EditorBaseFixture, TitleBarShowsNameVersionAndRuleWithoutPanel)
{
    auto editor = open();
    editor->setSize (720, 480);
    const auto image = snapshot (*editor);

    auto countNear = [&] (Rect area, juce::Colour colour, int tolerance)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (testart::near (image.getPixelAt (x, y), colour, tolerance))
                    ++n;
        return n;
    };

    EXPECT_GT (countNear ({ 12, 0, 150, 30 }, Palette::text, 30), 20) << "product name at the left";
    EXPECT_GT (countNear ({ 560, 0, 148, 30 }, Palette::textDim, 30), 10) << "version at the right";
    EXPECT_EQ (countNear ({ 300, 0, 200, 30 }, Palette::text, 60), 0) << "nothing in the middle";
    EXPECT_GT (countNear ({ 12, 30, 696, 1 }, Palette::line, 3), 600) << "the rule under the bar";
    EXPECT_TRUE (testart::near (image.getPixelAt (360, 200), Palette::background));
}

//==============================================================================
TEST_F (EditorBaseFixture, LogoBadgePaintsTheLogoAndShrinksWhenPressed)
{
    addLogo();
    auto editor = open();
    editor->setSize (720, 480);
    auto& badge = editor->logoBadge;

    juce::Image up (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (up);
        badge.paintButton (g, false, false);
    }
    EXPECT_TRUE (testart::near (up.getPixelAt (0, 0), logoColour));

    juce::Image down (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (down);
        badge.paintButton (g, false, true);
    }
    EXPECT_EQ (down.getPixelAt (0, 0).getAlpha(), 0) << "inset by 4 % of the width when pressed";
    EXPECT_TRUE (testart::near (down.getPixelAt (12, 12), logoColour));

    juce::Image hover (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (hover);
        badge.paintButton (g, true, false);
    }
    EXPECT_TRUE (testart::near (hover.getPixelAt (12, 12), logoColour.interpolatedWith (juce::Colours::white, 0.08f), 2));
    EXPECT_TRUE (testart::near (hover.getPixelAt (0, 0), logoColour)) << "the sheen is an ellipse";
}

TEST_F (EditorBaseFixture, AboutPanelOpensOverTheEditorAndCloseHidesIt)
{
    addLogo();
    auto editor = open();
    editor->setSize (1000, 600);
    EXPECT_EQ (editor->aboutPanel, nullptr) << "not made before the first click";

    editor->logoBadge.onClick();
    ASSERT_NE (editor->aboutPanel, nullptr);
    auto* panel = editor->aboutPanel.get();
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), Rect (0, 0, 1000, 600));
    EXPECT_GT (editor->getIndexOfChildComponent (panel), editor->getIndexOfChildComponent (&editor->logoBadge))
        << "in front of the other children (the corner resizer always stays on top)";

    EXPECT_EQ (panel->title.getText(), "Corvane");
    EXPECT_EQ (panel->version.getText(), juce::String ("Version ") + CORVANE_PROJECT_VERSION);
    EXPECT_EQ (panel->maker.getText(), "Free, from Mirrowen Audio.");
    EXPECT_EQ (panel->link.getButtonText(), "mirrowen.audio");
    EXPECT_EQ (panel->link.getTitle(), "Open mirrowen.audio");
    EXPECT_EQ (panel->close.getBounds(), Rect (350, 355, 300, 28));

    const auto image = editor->createComponentSnapshot ({ 0, 0, 1000, 600 }, true, 1.0f);
    EXPECT_TRUE (testart::near (image.getPixelAt (500, 1), Palette::accentDeep)) << "accent strip at the top";
    EXPECT_TRUE (testart::near (image.getPixelAt (500, 10), Palette::background));

    editor->setSize (800, 700);
    EXPECT_EQ (panel->getBounds(), Rect (0, 0, 800, 700)) << "follows the editor's size";

    panel->close.onClick();
    EXPECT_FALSE (panel->isVisible());
    editor->showAboutPanel();
    EXPECT_EQ (editor->aboutPanel.get(), panel) << "kept for the next click";
    EXPECT_TRUE (panel->isVisible());

    // Escape closes it too (the panel takes the keyboard focus when it opens); other keys pass on.
    for (const auto& other : { juce::KeyPress ('3', {}, '3'), juce::KeyPress (juce::KeyPress::returnKey) })
        EXPECT_FALSE (panel->keyPressed (other)) << other.getTextDescription();

    EXPECT_TRUE (panel->isVisible());
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel->isVisible());
}

//==============================================================================
TEST_F (EditorBaseFixture, EditorsShareTheStoreWhileOpen)
{
    addLogo();
    std::weak_ptr<marl::ArtStoreCache> cache;
    {
        auto first = open();
        auto second = open();
        EXPECT_EQ (first->artCache, second->artCache);
        EXPECT_EQ (first->artKit.store, second->artKit.store);
        EXPECT_EQ (first->artKit.find ("logo"), second->artKit.find ("logo"));
        cache = first->artCache;
    }
    EXPECT_TRUE (cache.expired());
}

TEST_F (EditorBaseFixture, DesignWithLookAndFeelIsInheritedByChildren)
{
    auto editor = open();
    juce::TextButton child ("x");
    editor->addAndMakeVisible (child);
    EXPECT_NE (dynamic_cast<marl::LookAndFeel*> (&child.getLookAndFeel()), nullptr);
    EXPECT_EQ (static_cast<marl::LookAndFeel&> (child.getLookAndFeel()).kit, &editor->artKit);
    editor->removeChildComponent (&child);
}

//==============================================================================
class ControlParameterQuery : public ::testing::Test
{
protected:
    void TearDown() override
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    static std::unique_ptr<widgettest::Processor> processorFor (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto p = std::make_unique<widgettest::Processor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    }
};

TEST_F (ControlParameterQuery, WalksUpToTheTaggedControlAndStopsAtTheEditor)
{
    auto processor = processorFor (juce::AudioProcessor::wrapperType_AAX);
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_AAX);
    testart::ResourceTable table;
    TestEditor editor (*processor, table.source());

    juce::Component control, inner, innermost, loose;
    editor.addAndMakeVisible (control);
    control.addAndMakeVisible (inner);
    inner.addAndMakeVisible (innermost);
    editor.addAndMakeVisible (loose);

    auto* amount = dynamic_cast<juce::RangedAudioParameter*> (processor->state.getParameter ("amount"));
    ASSERT_NE (amount, nullptr);
    marl::tagControlParameter (control, amount);
    EXPECT_EQ ((int) control.getProperties()[marl::PropertyIds::controlParameterIndex()], amount->getParameterIndex());

    EXPECT_EQ (editor.getControlParameterIndex (innermost), amount->getParameterIndex());
    EXPECT_EQ (editor.getControlParameterIndex (inner), amount->getParameterIndex());
    EXPECT_EQ (editor.getControlParameterIndex (control), amount->getParameterIndex());
    EXPECT_EQ (editor.getControlParameterIndex (loose), -1);

    // The editor itself is never examined, even when tagged.
    editor.getProperties().set (marl::PropertyIds::controlParameterIndex(), 2);
    EXPECT_EQ (editor.getControlParameterIndex (editor), -1);
    EXPECT_EQ (editor.getControlParameterIndex (loose), -1);

    // A closer tag wins over a farther one.
    inner.getProperties().set (marl::PropertyIds::controlParameterIndex(), 7);
    EXPECT_EQ (editor.getControlParameterIndex (innermost), 7);

    editor.removeAllChildren();
}

TEST_F (ControlParameterQuery, OnlyTheAaxWrapperGetsAnAnswer)
{
    for (auto type : { juce::AudioProcessor::wrapperType_Undefined, juce::AudioProcessor::wrapperType_VST3,
                       juce::AudioProcessor::wrapperType_LV2, juce::AudioProcessor::wrapperType_Standalone })
    {
        auto processor = processorFor (type);
        testart::ResourceTable table;
        TestEditor editor (*processor, table.source());
        juce::Component control;
        editor.addAndMakeVisible (control);
        control.getProperties().set (marl::PropertyIds::controlParameterIndex(), 1);

        EXPECT_EQ (editor.getControlParameterIndex (control), -1) << (int) type;
        EXPECT_EQ (editor.findTaggedParameterIndex (control), 1) << (int) type;
        editor.removeAllChildren();
    }
}

TEST (TagControlParameter, OnlyExistingParametersWithAnIndexTag)
{
    widgettest::Processor processor;
    juce::Component c;
    marl::tagControlParameter (c, nullptr);
    EXPECT_FALSE (c.getProperties().contains (marl::PropertyIds::controlParameterIndex()));

    juce::AudioParameterFloat unattached ({ "free", 1 }, "Free", 0.0f, 1.0f, 0.5f);
    marl::tagControlParameter (c, &unattached);
    EXPECT_FALSE (c.getProperties().contains (marl::PropertyIds::controlParameterIndex())) << "index -1";

    auto* mode = dynamic_cast<juce::RangedAudioParameter*> (processor.state.getParameter ("mode"));
    marl::tagControlParameter (c, mode);
    EXPECT_EQ (c.getProperties()[marl::PropertyIds::controlParameterIndex()], juce::var (mode->getParameterIndex()));
}

TEST (RadioGroupIds, CountUpFromOneProcessWideStart)
{
    const int first = marl::nextRadioGroupId();
    const int second = marl::nextRadioGroupId();
    EXPECT_GE (first, 39680);
    EXPECT_EQ (second, first + 1);
}

//==============================================================================
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

static void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

TEST (TimedCallback, CallsItsFunctionAtTheRateUntilStopped)
{
    int calls = 0;
    marl::TimedCallback timer ([&] { ++calls; });
    EXPECT_FALSE (timer.isTimerRunning());
    timer.startTimerHz (100);
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 10);

    for (int i = 0; i < 200 && calls < 3; ++i)
        pumpMessages (10);

    EXPECT_GE (calls, 3);
    timer.stopTimer();
    EXPECT_FALSE (timer.isTimerRunning());
    const int atStop = calls;
    pumpMessages (50);
    EXPECT_EQ (calls, atStop);
}
