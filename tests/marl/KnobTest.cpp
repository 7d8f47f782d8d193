/*
 * Tests marl::Knob from three sides: its binding to a parameter, its value popup, and the layout
 * and rotary range it takes from the art. Parameter changes come in through the Processor as a
 * host would make them, and a HostRecorder logs what goes back out. Pointer tests put the knob in
 * a HeadlessWindow, whose events pass through JUCE's own mouse handling, so enter, exit and drag
 * arrive as they would on a desktop. KnobArt builds a kit with or without a knob picture, a panel
 * picture and description keys, and setArt hands it to the knob. Several tests call setArt
 * repeatedly on one knob, since a later kit has to replace the effects of an earlier one.
 */
#include "CaseNames.h"
#include "WidgetTestSupport.h"
#include "HeadlessWindow.h"

#include <thread>

using widgettest::Processor;
using widgettest::HostRecorder;

namespace
{
constexpr float twoPi = 6.2831855f;

/** Art with a knob picture, optionally a panel, and a description with the given knob keys. */
struct KnobArt
{
    widgettest::Kit art;

    KnobArt (bool withKnob, bool withPanel, const juce::String& knobKeys = {})
    {
        if (withKnob)  art.addArt ("knob", testart::solidImage (16, 16, juce::Colours::orange));
        if (withPanel) art.addArt ("panel", testart::solidImage (16, 16, juce::Colours::grey));
        // With no keys no description is added at all, so the "no keys" case tests a kit without
        // one.
        if (knobKeys.isNotEmpty())
            art.addDescription ("{\"knob\": {" + knobKeys + "}}");
        art.build();
    }

    // The pointer leads into this object, so a KnobArt has to live as long as the pointer is used.
    marl::ArtKit* kit()     { return &art.kit; }
};
} // namespace

//==============================================================================
TEST (Knob, ConstructionBindsTagsAndLabels)
{
    Processor processor;
    marl::Knob knob (processor.state, "amount", "Gain");
    auto& slider = knob.getSlider();

    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (slider.isTextBoxEditable());
    EXPECT_EQ (slider.getTextBoxWidth(), 72);
    EXPECT_EQ (slider.getTextBoxHeight(), 18);
    EXPECT_EQ (slider.getTitle(), "Gain");
    EXPECT_EQ (slider.getDescription(), "Gain");
    EXPECT_DOUBLE_EQ (slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 100.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0);
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 50.0) << "a double-click returns to the default";

    EXPECT_EQ (knob.getProperties()["marlControlParameterIndex"], juce::var (0));
    EXPECT_EQ (knob.getLabel().getText(), "Gain");
    EXPECT_TRUE (knob.getLabel().isVisible());
    EXPECT_FALSE (widgettest::takesClicks (knob.getLabel()));
    EXPECT_FALSE (widgettest::childrenTakeClicks (knob.getLabel()));
    EXPECT_EQ (knob.getValueWindow().getTitle(), "Gain");
    EXPECT_FALSE (knob.getValueWindow().isVisible());
    EXPECT_FALSE (widgettest::takesClicks (knob.getValueWindow()));
    EXPECT_FALSE (widgettest::childrenTakeClicks (knob.getValueWindow()));
    // JUCE paints children in index order, so the last index is the topmost one.
    EXPECT_EQ (knob.getIndexOfChildComponent (&knob.getValueWindow()), knob.getNumChildComponents() - 1)
        << "the popup lies above the slider and the caption";
    EXPECT_FALSE (knob.isValuePopupActive());
    EXPECT_FALSE (knob.hasKnobArt());
}

TEST (Knob, HostAutomationMovesTheSliderAndADragIsOneGesture)
{
    Processor processor;
    HostRecorder host (*processor.state.getParameter ("amount"));
    widgettest::HeadlessWindow window ({ 0, 0, 100, 118 });
    marl::Knob knob (processor.state, "amount", "Gain");
    knob.setBounds (0, 0, 100, 118);
    window.addAndMakeVisible (knob);

    processor.hostSets ("amount", 25.0f);
    EXPECT_NEAR (knob.getSlider().getValue(), 25.0, 1e-4);
    // Clears whatever the host's own change left in the log, so that it holds only what the drag
    // causes.
    host.log.clear();

    // The pointer hovers first, then goes down, then moves with the button held: a further press
    // at a new position acts as a drag. The loop visits y = 48, 42, 36 and 30.
    window.pointer ({ 50, 50 });
    window.press ({ 50, 50 });
    for (int y = 48; y >= 30; y -= 6)
        window.press ({ 50.0f, (float) y });     // dragging up turns the knob up
    window.release ({ 50, 30 });

    EXPECT_GT (processor.valueOf ("amount"), 25.0f);
    // One gesture needs at least a begin, a value change and an end. No second '[' after index 0,
    // and a first ']' at the very last index, together rule out a drag that was split into several
    // gestures.
    ASSERT_GE (host.log.size(), 3u);
    EXPECT_EQ (host.log.front(), '[');
    EXPECT_EQ (host.log.back(), ']');
    EXPECT_EQ (host.log.find ('[', 1), std::string::npos) << host.log;
    EXPECT_EQ (host.log.find (']'), host.log.size() - 1) << host.log;
}

TEST (Knob, AutomationFromTheAudioThreadArrivesOnTheMessageThread)
{
    Processor processor;
    marl::Knob knob (processor.state, "amount", "Gain");
    std::thread audio ([&] { processor.hostSets ("amount", 80.0f); });
    // After the join the parameter has already changed, so a slider still at 50 shows that only
    // the queued update is outstanding. A change made on the message thread, as in the test above,
    // needs no pumping.
    audio.join();
    EXPECT_NEAR (knob.getSlider().getValue(), 50.0, 1e-4) << "not yet: the change is queued";
    widgettest::pumpMessages();
    EXPECT_NEAR (knob.getSlider().getValue(), 80.0, 1e-4);
}

TEST (Knob, UnknownParameterLeavesAnUnboundKnobThatStillMoves)
{
    Processor processor;
    marl::Knob knob (processor.state, "nonesuch", "Nothing");
    EXPECT_FALSE (knob.getProperties().contains ("marlControlParameterIndex"));

    auto& slider = knob.getSlider();
    // A juce::Slider starts with a range of 0 to 10, so 7 is a value it can hold without any
    // parameter behind it.
    slider.setValue (7.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 7.0);
    EXPECT_FLOAT_EQ (processor.valueOf ("amount"), 50.0f) << "nothing else moved";
}

//==============================================================================
namespace
{
// One description and the rotary range it should lead to. The angles are in radians and are read
// only when changes is true; the other cases are compared with the range the slider had before
// setArt, so their zeros mean nothing.
struct RangeCase
{
    const char* name;
    bool withKnobArt;
    const char* knobKeys;
    bool changes;
    float start, end;
};

void PrintTo (const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}
} // namespace

class KnobRotaryRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P (KnobRotaryRange, ComesFromTheDescription)
{
    const auto c = GetParam();
    Processor processor;
    marl::Knob knob (processor.state, "amount", "Gain");
    // Taken before setArt, so the unchanged cases do not depend on what the default angles happen
    // to be.
    const auto before = knob.getSlider().getRotaryParameters();

    KnobArt art (c.withKnobArt, false, c.knobKeys);
    knob.setArt (art.kit(), "knob");
    const auto after = knob.getSlider().getRotaryParameters();

    if (c.changes)
    {
        EXPECT_NEAR (after.startAngleRadians, c.start, 1e-5f) << c.name;
        EXPECT_NEAR (after.endAngleRadians, c.end, 1e-5f) << c.name;
        EXPECT_TRUE (after.stopAtEnd) << c.name;
    }
    else
    {
        EXPECT_FLOAT_EQ (after.startAngleRadians, before.startAngleRadians) << c.name;
        EXPECT_FLOAT_EQ (after.endAngleRadians, before.endAngleRadians) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P (Description, KnobRotaryRange, ::testing::Values (
    RangeCase { "-150 to 150", true, "\"startDegrees\": -150, \"endDegrees\": 150", true, 3.6651917f, 8.9011793f },
    RangeCase { "-400 to -100 raised twice", true, "\"startDegrees\": -400, \"endDegrees\": -100", true,
                -400.0f * 0.017453292f + 2.0f * twoPi, -100.0f * 0.017453292f + 2.0f * twoPi },
    RangeCase { "0 to 270 as given", true, "\"startDegrees\": 0, \"endDegrees\": 270", true, 0.0f, 270.0f * 0.017453292f },
    RangeCase { "start above end", true, "\"startDegrees\": 200, \"endDegrees\": 100", false, 0, 0 },
    RangeCase { "only one key", true, "\"startDegrees\": -150", false, 0, 0 },
    RangeCase { "no keys", true, "", false, 0, 0 },
    RangeCase { "keys but no knob art", false, "\"startDegrees\": -150, \"endDegrees\": 150", false, 0, 0 }),
    casenames::by ([] (const RangeCase& c) { return c.name; }));

//==============================================================================
class KnobPopup : public ::testing::Test
{
protected:
    Processor processor;
    marl::Knob knob { processor.state, "amount", "Gain" };
    KnobArt withArt { true, false };
    KnobArt noArt { false, false };
    // Declared last and so destroyed first: its destructor moves the pointer away, and the knob
    // that may receive the resulting exit still exists then.
    widgettest::HeadlessWindow window { { 0, 0, 200, 200 } };

    void SetUp() override
    {
        // The knob covers only part of the 200 x 200 window, so (50, 60) lies on it and (150, 150)
        // lies off it.
        knob.setBounds (0, 0, 100, 118);
        window.addAndMakeVisible (knob);
    }

    bool shown()    { return knob.getValueWindow().isVisible(); }
};

TEST_F (KnobPopup, EnabledBeforeArtBecomesActiveWithTheArt)
{
    knob.setValuePopupEnabled (true);
    EXPECT_FALSE (knob.isValuePopupActive()) << "no art yet";
    knob.setArt (withArt.kit(), "knob");
    EXPECT_TRUE (knob.isValuePopupActive());
    EXPECT_FALSE (shown()) << "active, but hidden until the pointer comes";
}

TEST_F (KnobPopup, DisabledWishIsRememberedAcrossSetArt)
{
    // The wish and the art are separate conditions, and the popup is active only when both hold.
    // Here the art arrives while the wish is off, so turning the wish on later is enough, with no
    // second setArt.
    knob.setValuePopupEnabled (false);
    knob.setArt (withArt.kit(), "knob");
    EXPECT_FALSE (knob.isValuePopupActive());
    knob.setValuePopupEnabled (true);
    EXPECT_TRUE (knob.isValuePopupActive());
}

TEST_F (KnobPopup, ArtNamedButMissingMeansNoPopup)
{
    knob.setArt (withArt.kit(), "otherknob");
    EXPECT_FALSE (knob.hasKnobArt());
    EXPECT_FALSE (knob.isValuePopupActive());
    // The requested name stays on the slider even when the kit has no picture for it.
    EXPECT_EQ (knob.getSlider().getProperties()["marlKnobArt"], juce::var ("otherknob"));
}

TEST_F (KnobPopup, HidesAtOnceWhenDisabledOrWhenTheArtGoes)
{
    knob.setArt (withArt.kit(), "knob");
    window.pointer ({ 50, 60 });
    ASSERT_TRUE (shown());
    knob.setValuePopupEnabled (false);
    EXPECT_FALSE (shown());

    knob.setValuePopupEnabled (true);
    // The pointer leaves and comes back, so showing again rests on a fresh enter and not on
    // enabling the popup under a resting pointer.
    window.pointer ({ 150, 150 });
    window.pointer ({ 50, 60 });
    ASSERT_TRUE (shown());
    // No pointer event follows, so setArt itself has to hide the popup.
    knob.setArt (noArt.kit(), "knob");
    EXPECT_FALSE (shown());
    EXPECT_FALSE (knob.isValuePopupActive());
}

TEST_F (KnobPopup, PointerMovesBetweenTheKnobAndItsSliderKeepItShown)
{
    knob.setArt (withArt.kit(), "knob");
    knob.setLabelVisible (true);     // a bare strip of the knob above the slider

    window.pointer ({ 50, 5 });      // the knob's own area (the caption lets clicks through)
    EXPECT_TRUE (shown());

    // Not even hidden for a moment on the way.
    struct VisibilityCounter : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component&) override  { ++changes; }
        int changes = 0;
    } counter;
    knob.getValueWindow().addComponentListener (&counter);

    // Crossing onto the child sends an exit to the knob and an enter to the slider. Hiding on one
    // and showing on the other would make two visibility changes, which shown() alone would not
    // reveal.
    window.pointer ({ 50, 60 });     // onto the slider
    EXPECT_TRUE (shown());
    window.pointer ({ 50, 5 });      // back
    EXPECT_TRUE (shown());
    EXPECT_EQ (counter.changes, 0);

    window.pointer ({ 150, 150 });   // away from the knob
    EXPECT_FALSE (shown());
    EXPECT_EQ (counter.changes, 1);
    // The counter is local while the value window belongs to the fixture's knob, so the listener
    // has to be removed before this scope ends.
    knob.getValueWindow().removeComponentListener (&counter);
}

TEST_F (KnobPopup, ADragInProgressDoesNotHideIt)
{
    knob.setArt (withArt.kit(), "knob");
    window.pointer ({ 50, 60 });
    window.press ({ 50, 60 });
    // While a button is held, JUCE keeps sending events to the component that was pressed, so
    // leaving the knob's area causes no exit by itself. That is why the exit below is passed in by
    // hand.
    window.press ({ 150, 40 });      // dragged off the knob
    EXPECT_TRUE (shown());

    // An exit reported while the drag is still on.
    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    // The hand-made exit proves something only if the mouse source really reports a held button at
    // that moment.
    ASSERT_TRUE (source.isDragging());
    knob.mouseExit (juce::MouseEvent (source, { 150, 40 }, juce::ModifierKeys::leftButtonModifier,
                                      1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, juce::Time::getCurrentTime(),
                                      { 50, 60 }, juce::Time::getCurrentTime(), 1, true));
    EXPECT_TRUE (shown());

    // With the button up, JUCE looks again for the component under the pointer, and the real exit
    // follows.
    window.release ({ 150, 40 });
    EXPECT_FALSE (shown()) << "the pointer is away once the drag ends";
}

TEST_F (KnobPopup, ValueChangesRefreshTheTextOnlyWhileActive)
{
    // 30 and the later 25 differ from the default of 50 and from each other, so both calls are
    // real changes.
    processor.hostSets ("amount", 30.0f);
    EXPECT_EQ (knob.getValueWindow().getText(), "") << "inactive: nothing refreshed";

    knob.setArt (withArt.kit(), "knob");
    processor.hostSets ("amount", 25.0f);
    const auto expected = knob.getSlider().getTextFromValue (25.0);
    EXPECT_TRUE (expected.startsWith ("25"));
    EXPECT_EQ (knob.getValueWindow().getText(), expected) << "refreshed while hidden";
    EXPECT_EQ (knob.getValueWindow().getDescription(), "Gain: " + expected);
    EXPECT_FALSE (shown());
}

//==============================================================================
TEST (KnobLayout, CaptionTextBoxAndPopupFollowTheArt)
{
    Processor processor;
    marl::Knob knob (processor.state, "amount", "Gain");
    knob.setBounds (0, 0, 100, 118);
    KnobArt knobAndPanel (true, true), knobOnly (true, false), none (false, true);

    struct Case { const char* name; KnobArt* art; bool caption; bool textBox; };
    // The same knob passes through the cases in turn, so a setArt also has to undo the layout of
    // the one before. The last case has a panel but no knob picture, which shows that the panel
    // alone does not remove the caption.
    for (auto c : { Case { "knob and panel", &knobAndPanel, false, false },
                    Case { "knob, no panel", &knobOnly, true, false },
                    Case { "no knob art", &none, true, true } })
    {
        knob.setArt (c.art->kit(), "knob");
        EXPECT_EQ (knob.getLabel().isVisible(), c.caption) << c.name;
        EXPECT_EQ (knob.getSlider().getTextBoxPosition(),
                   c.textBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox) << c.name;
        EXPECT_EQ (knob.getSlider().getBounds(), c.caption ? juce::Rectangle<int> (0, 18, 100, 100)
                                                           : juce::Rectangle<int> (0, 0, 100, 118)) << c.name;
    }

    knob.setArt (knobAndPanel.kit(), "knob");
    knob.setLabelVisible (true);
    EXPECT_TRUE (knob.getLabel().isVisible()) << "the owner overrides until the next setArt";
    knob.setArt (knobAndPanel.kit(), "knob");
    EXPECT_FALSE (knob.getLabel().isVisible());
}

TEST (KnobLayout, Knob100By118)
{
    Processor processor;
    marl::Knob knob (processor.state, "amount", "Gain");
    knob.setBounds (0, 0, 100, 118);
    EXPECT_EQ (knob.getLabel().getBounds(), juce::Rectangle<int> (0, 0, 100, 18));
    EXPECT_EQ (knob.getSlider().getBounds(), juce::Rectangle<int> (0, 18, 100, 100));
    // The popup fits 62 % of the slider's width, centred, and 24 % of its height, starting 60 %
    // down: x = (100 - 62) / 2 = 19 and y = 18 + 60 = 78.
    EXPECT_EQ (knob.getValueWindow().getBounds(), juce::Rectangle<int> (19, 78, 62, 24));

    knob.setLabelVisible (false);
    EXPECT_EQ (knob.getSlider().getBounds(), juce::Rectangle<int> (0, 0, 100, 118));
    // The same shares of a slider 118 high, starting at 0: 70.8 rounds to 71 and 28.32 to 28.
    EXPECT_EQ (knob.getValueWindow().getBounds(), juce::Rectangle<int> (19, 71, 62, 28));

    knob.setLabelVisible (true);
    // Lower than the caption's usual 18, so the caption is cut to 12 and the slider ends at height
    // 0, not at a negative one.
    knob.setBounds (0, 0, 100, 12);
    EXPECT_EQ (knob.getLabel().getBounds(), juce::Rectangle<int> (0, 0, 100, 12)) << "the caption takes it all";
    EXPECT_EQ (knob.getSlider().getHeight(), 0);
}

TEST (KnobLayout, FaceIsDrawnByTheLookAndFeelFromTheKit)
{
    Processor processor;
    marl::Knob knob (processor.state, "amount", "Gain");
    marl::LookAndFeel look;
    KnobArt art (true, true);
    look.kit = art.kit();
    knob.setLookAndFeel (&look);
    knob.setArt (art.kit(), "knob");
    knob.setBounds (0, 0, 100, 100);

    const auto image = widgettest::render (knob);
    EXPECT_TRUE (testart::near (image.getPixelAt (50, 50), juce::Colours::orange)) << "the knob picture";
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0) << "the knob draws nothing of its own";
    // The look is declared after the knob and so is destroyed first. JUCE requires that no
    // component still uses a LookAndFeel when it is deleted, so the knob lets go of it here.
    knob.setLookAndFeel (nullptr);
}
