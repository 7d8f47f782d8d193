/*
 * Exercises a selector in its two click modes and in its two looks, painted from art or as a plain
 * combo box. Clicks are synthetic mouse events passed straight to mouseDown, so real pointer input
 * is not needed, and a recording subclass counts the requests to open the list. The art tests
 * build a kit in memory, hand it to the selector, paint into an image and read pixels to see which
 * part of the strip was drawn. Tests that depend on asynchronous list requests pump the message
 * queue before they check the count.
 */
#include "CaseNames.h"
#include "WidgetTestSupport.h"

using marl::Palette;
using marl::Selector;
using widgettest::cellColours;

namespace
{
// Builds a single, undragged press at (5, 5) with the component as both target and originator. The
// buttons come from `mods`, not from the real mouse state.
juce::MouseEvent pressOn (juce::Component& c, juce::ModifierKeys mods)
{
    const juce::Point<float> at (5.0f, 5.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, juce::Time::getCurrentTime(), at,
                             juce::Time::getCurrentTime(), 1, false);
}

const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

/** A selector that records requests to show its list instead of opening a menu window, which
    needs a display. */
struct ListRecordingSelector : Selector
{
    using Selector::Selector;
    // Does not call the base method, so the popup never opens and a test can go on clicking the
    // same selector.
    void showPopup() override    { ++listsShown; }
    int listsShown = 0;
};
} // namespace

TEST (Selector, TitleDescriptionAndDefaults)
{
    Selector selector ("Range", Selector::popUpList);
    EXPECT_EQ (selector.getName(), "");
    EXPECT_EQ (selector.getTitle(), "Range");
    EXPECT_EQ (selector.getDescription(), "Range");
    EXPECT_EQ (selector.getArtName(), "selector");
    EXPECT_EQ (selector.getKit(), nullptr);
    EXPECT_FALSE (selector.hasArt());
}

TEST (Selector, StepModeCyclesOnLeftClicksWithSynchronousNotification)
{
    Selector selector ("Range", Selector::stepOnClick);
    // Ids start at 1 because a combo box reserves id 0 for "nothing selected"; the tests compare
    // indices, which start at 0.
    selector.addItemList ({ "Low", "Mid", "High" }, 1);
    int changes = 0;
    selector.onChange = [&] { ++changes; };

    std::vector<int> seen;
    // Four clicks on three entries cover the start from index -1 and the wrap from 2 back to 0.
    for (int i = 0; i < 4; ++i)
    {
        selector.mouseDown (pressOn (selector, leftButton));
        seen.push_back (selector.getSelectedItemIndex());
    }

    EXPECT_EQ (seen, (std::vector<int> { 0, 1, 2, 0 })) << "from no selection the first click picks the first entry";
    // No messages are pumped before this check, so the count reaches 4 only if notifications
    // arrive synchronously.
    EXPECT_EQ (changes, 4);
    EXPECT_FALSE (selector.isPopupActive());
}

TEST (Selector, StepModeWithNoItemsDoesNothing)
{
    Selector selector ("Range", Selector::stepOnClick);
    selector.mouseDown (pressOn (selector, leftButton));
    EXPECT_EQ (selector.getSelectedItemIndex(), -1);
}

TEST (Selector, RightClickInStepModeOpensTheList)
{
    ListRecordingSelector selector ("Range", Selector::stepOnClick);
    selector.addItemList ({ "Low", "Mid", "High" }, 1);
    // Starting in the middle makes an unwanted step visible: it would move the index away from 1.
    selector.setSelectedItemIndex (1, juce::dontSendNotification);

    selector.mouseDown (pressOn (selector, rightButton));
    EXPECT_EQ (selector.listsShown, 1);
    EXPECT_EQ (selector.getSelectedItemIndex(), 1) << "a right click does not step";

    selector.mouseDown (pressOn (selector, leftButton));
    // Gives a queued list request time to arrive; without the wait, the unchanged count would
    // prove nothing.
    widgettest::pumpMessages (20);
    EXPECT_EQ (selector.listsShown, 1) << "a left click steps instead";
    EXPECT_EQ (selector.getSelectedItemIndex(), 2);
}

TEST (Selector, ClicksInListModeOpenTheList)
{
    for (auto mods : { leftButton, rightButton })
    {
        // A fresh selector for each button starts again with a count of 0 and no selection.
        ListRecordingSelector selector ("Mode", Selector::popUpList);
        selector.addItemList ({ "A", "B" }, 1);
        selector.mouseDown (pressOn (selector, mods));
        widgettest::pumpMessages (20);     // the framework opens its list asynchronously
        EXPECT_EQ (selector.listsShown, 1) << "right = " << mods.isRightButtonDown();
        EXPECT_EQ (selector.getSelectedItemIndex(), -1);
    }
}

//==============================================================================
namespace
{
// One row of the frame rule. `expectedCount` sets how many cells the test strip has, so a selector
// that divides the strip by another number shows the wrong colours.
struct FrameRuleCase
{
    const char* name;
    int framesEntry;     // 0: none
    int items;
    int selected;        // -1: none
    int expectedFrame;
    int expectedCount;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FrameRuleCase.
void PrintTo (const FrameRuleCase& c, std::ostream* os)
{
    *os << c.name;
}
} // namespace

class SelectorFrames : public ::testing::TestWithParam<FrameRuleCase> {};

TEST_P (SelectorFrames, CountComesFromTheDescriptionOrTheNumberOfItems)
{
    const auto c = GetParam();
    const auto colours = cellColours (c.expectedCount);

    // build() returns a pointer into this object, so it is declared before the selector and
    // outlives it.
    widgettest::Kit art;
    art.addArt ("range", testart::stripImage (10, 10, colours));
    if (c.framesEntry > 0)
        art.addDescription ("{\"frames\": {\"range\": " + juce::String (c.framesEntry) + "}}");

    Selector selector ("Range", Selector::popUpList);
    for (int i = 0; i < c.items; ++i)
        selector.addItem ("item " + juce::String (i), i + 1);
    selector.setSelectedItemIndex (c.selected, juce::dontSendNotification);
    selector.setArt (art.build(), "range");
    selector.setBounds (0, 0, 60, 20);

    ASSERT_TRUE (selector.hasArt());
    // An entry of 3 with item 3 selected expects frame 2, the last one; no selection (-1) expects
    // frame 0.
    EXPECT_EQ (selector.frameToShow(), c.expectedFrame) << c.name;

    juce::Image image (juce::Image::ARGB, 60, 20, true);
    {
        juce::Graphics g (image);
        selector.paint (g);
    }
    // Sampling near both edges shows that a single frame fills the full width of 60 pixels, with
    // no neighbouring cell at either side.
    EXPECT_TRUE (testart::near (image.getPixelAt (1, 10), colours[(size_t) c.expectedFrame])) << c.name;
    EXPECT_TRUE (testart::near (image.getPixelAt (58, 10), colours[(size_t) c.expectedFrame])) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Rule, SelectorFrames, ::testing::Values (
    FrameRuleCase { "no entry, four items: four frames", 0, 4, 3, 3, 4 },
    FrameRuleCase { "no entry, nothing selected", 0, 4, -1, 0, 4 },
    FrameRuleCase { "entry of 3, last of four selected: clamped", 3, 4, 3, 2, 3 },
    FrameRuleCase { "entry of 5 with two items", 5, 2, 1, 1, 5 },
    FrameRuleCase { "no entry, no items: one frame", 0, 0, -1, 0, 1 }),
    casenames::by ([] (const FrameRuleCase& c) { return c.name; }));

TEST (Selector, EntryOfOneAlwaysShowsTheWholeStripAsFrameZero)
{
    const auto colours = cellColours (4);
    widgettest::Kit art;
    art.addArt ("selector", testart::stripImage (10, 10, colours));
    // The entry overrides the item count: four items would otherwise give four frames, and
    // selected index 3 would show the last cell.
    art.addDescription ("{\"frames\": {\"selector\": 1}}");

    Selector selector ("Range", Selector::popUpList);
    selector.addItemList ({ "a", "b", "c", "d" }, 1);
    selector.setSelectedItemIndex (3, juce::dontSendNotification);
    selector.setArt (art.build(), "selector");
    selector.setBounds (0, 0, 80, 20);
    EXPECT_EQ (selector.frameToShow(), 0);

    juce::Image image (juce::Image::ARGB, 80, 20, true);
    {
        juce::Graphics g (image);
        selector.paint (g);
    }
    EXPECT_TRUE (testart::near (image.getPixelAt (1, 10), colours[0]));
    EXPECT_TRUE (testart::near (image.getPixelAt (78, 10), colours[3])) << "the strip is one picture";
}

TEST (Selector, ArtHidesTheBoxTextAndItsAbsenceRestoresIt)
{
    widgettest::Kit art;
    art.addArt ("selector", testart::stripImage (10, 10, cellColours (3)));
    auto* kit = art.build();

    Selector selector ("Range", Selector::popUpList);
    selector.setArt (kit, "selector");
    // The text is hidden through its colour, so the colour lookup is enough to check it without
    // painting.
    EXPECT_EQ (selector.findColour (juce::ComboBox::textColourId), juce::Colours::transparentBlack);

    // The kit holds nothing under this name, so the call must undo the effects of the earlier
    // successful one.
    selector.setArt (kit, "missing");
    EXPECT_FALSE (selector.hasArt());
    EXPECT_EQ (selector.findColour (juce::ComboBox::textColourId), Palette::text);
}

TEST (Selector, WithoutArtPaintsAsAComboBox)
{
    marl::LookAndFeel look;
    Selector selector ("Range", Selector::popUpList);
    selector.setLookAndFeel (&look);
    selector.setArt (nullptr, "selector");
    selector.setBounds (0, 0, 120, 24);

    const auto image = widgettest::render (selector);
    EXPECT_TRUE (testart::near (image.getPixelAt (10, 12), Palette::surface));
    // The component does not own its look and feel, so the reference is cleared while `look` still
    // exists.
    selector.setLookAndFeel (nullptr);
}

TEST (Selector, UndecodableArtFallsBackToTheComboBox)
{
    marl::LookAndFeel look;
    widgettest::Kit art;
    const char junk[] = "garbage";
    // The key follows the pattern used by Kit::addArt, so an entry exists under the art's name but
    // its 8 bytes (seven letters and the terminator) are not an image.
    art.table.add ("selector1x_png", juce::MemoryBlock (junk, sizeof (junk)));

    Selector selector ("Range", Selector::popUpList);
    selector.setLookAndFeel (&look);
    selector.addItemList ({ "a", "b" }, 1);
    selector.setArt (art.build(), "selector");
    selector.setBounds (0, 0, 120, 24);

    const auto image = widgettest::render (selector);
    EXPECT_TRUE (testart::near (image.getPixelAt (10, 12), Palette::surface));
    selector.setLookAndFeel (nullptr);
}
