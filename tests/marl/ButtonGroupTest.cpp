#include "CaseNames.h"
#include "WidgetTestSupport.h"
#include "TargetProgram.h"

#include <thread>

using widgettest::Processor;
using widgettest::HostRecorder;

namespace
{
struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override     { ++clicks; }
    int clicks = 0;
};

std::vector<bool> toggles (const marl::ButtonGroup& group)
{
    std::vector<bool> states;
    for (int i = 0; i < group.getNumButtons(); ++i)
        states.push_back (group.getButton (i)->getToggleState());
    return states;
}
} // namespace

//==============================================================================
// Run on its own in a child process, where no group has taken a number yet.
TEST (ButtonGroupProcess, DISABLED_FirstGroupsOfAProcessTakeRadioGroups39680And39681)
{
    Processor processor;
    marl::ButtonGroup first (processor.state, "mode", "Insert or send");
    marl::ButtonGroup second (processor.state, "shape", "Shape");
    ASSERT_EQ (first.getButton (0)->getRadioGroupId(), 39680);
    ASSERT_EQ (first.getButton (1)->getRadioGroupId(), 39680);
    ASSERT_EQ (second.getButton (0)->getRadioGroupId(), 39681);
}

TEST (ButtonGroup, RadioGroupNumbersStartAt39680InAFreshProcess)
{
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    auto command = testsupport::targetProgram (self);
    command.addArray ({ "--gtest_also_run_disabled_tests", "--gtest_filter=ButtonGroupProcess.*" });
    ASSERT_TRUE (child.start (command));
    const auto output = child.readAllProcessOutput();
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}

TEST (ButtonGroup, EachGroupTakesTheNextNumberForAllItsButtons)
{
    Processor processor;
    marl::ButtonGroup a (processor.state, "shape", "Shape");
    marl::ButtonGroup b (processor.state, "shape", "Shape");
    const int id = a.getButton (0)->getRadioGroupId();
    EXPECT_GE (id, 39680);
    EXPECT_EQ (a.getButton (2)->getRadioGroupId(), id);
    EXPECT_EQ (b.getButton (0)->getRadioGroupId(), id + 1);
}

//==============================================================================
class ModeGroup : public ::testing::Test
{
protected:
    Processor processor;
    marl::ButtonGroup group { processor.state, "mode", "Insert or send" };
    HostRecorder host { *processor.state.getParameter ("mode") };
    ClickCounter clickCounter;

    void SetUp() override
    {
        for (int i = 0; i < group.getNumButtons(); ++i)
            group.getButton (i)->addListener (&clickCounter);
    }

    void TearDown() override
    {
        for (int i = 0; i < group.getNumButtons(); ++i)
            group.getButton (i)->removeListener (&clickCounter);
    }

    void click (int index)
    {
        group.getButton (index)->triggerClick();
        widgettest::pumpMessages();
    }
};

TEST_F (ModeGroup, HasOneButtonPerChoiceWithEdgesAndDescriptions)
{
    ASSERT_EQ (group.getNumButtons(), 2);
    auto* insert = group.getButton (0);
    auto* send = group.getButton (1);

    EXPECT_EQ (insert->getButtonText(), "Insert");
    EXPECT_EQ (send->getButtonText(), "Send");
    EXPECT_EQ (insert->getTitle(), "Insert");
    EXPECT_EQ (send->getTitle(), "Send");
    EXPECT_EQ (insert->getDescription(), "Insert or send: Insert");
    EXPECT_EQ (send->getDescription(), "Insert or send: Send");
    EXPECT_EQ (insert->getConnectedEdgeFlags(), (int) juce::Button::ConnectedOnRight);
    EXPECT_EQ (send->getConnectedEdgeFlags(), (int) juce::Button::ConnectedOnLeft);
    EXPECT_TRUE (insert->getClickingTogglesState());
    EXPECT_TRUE (insert->isVisible());
    EXPECT_EQ (insert->getParentComponent(), &group);

    EXPECT_EQ (group.getTitle(), "Insert or send");
    EXPECT_EQ (group.getDescription(), "Insert or send");
    EXPECT_TRUE (group.isFocusContainer());
    EXPECT_EQ (group.getProperties()["marlControlParameterIndex"], juce::var (1)) << "mode is the second parameter";

    EXPECT_EQ (toggles (group), (std::vector<bool> { true, false })) << "the parameter's value at once";
}

TEST_F (ModeGroup, HostChangesTurnButtonsOnAndOffWithoutClickNotifications)
{
    processor.hostSets ("mode", 1.0f);
    EXPECT_EQ (toggles (group), (std::vector<bool> { false, true }));
    processor.hostSets ("mode", 0.0f);
    EXPECT_EQ (toggles (group), (std::vector<bool> { true, false }));

    EXPECT_EQ (clickCounter.clicks, 0);
    EXPECT_EQ (host.log, "vv") << "no gesture of the group's own";
}

TEST_F (ModeGroup, AutomationFromTheAudioThreadArrivesOnTheMessageThread)
{
    std::thread audio ([this] { processor.hostSets ("mode", 1.0f); });
    audio.join();
    EXPECT_EQ (toggles (group), (std::vector<bool> { true, false })) << "not yet: the change is queued";

    widgettest::pumpMessages();
    EXPECT_EQ (toggles (group), (std::vector<bool> { false, true }));
    EXPECT_EQ (clickCounter.clicks, 0);
}

TEST_F (ModeGroup, AClickReachesTheHostAsOneCompleteGesture)
{
    click (1);
    EXPECT_EQ (host.log, "[v]");
    EXPECT_FLOAT_EQ (processor.valueOf ("mode"), 1.0f);
    EXPECT_EQ (toggles (group), (std::vector<bool> { false, true }));

    click (0);
    EXPECT_EQ (host.log, "[v][v]");
    EXPECT_FLOAT_EQ (processor.valueOf ("mode"), 0.0f);
    EXPECT_EQ (toggles (group), (std::vector<bool> { true, false }));
}

TEST_F (ModeGroup, AClickOnTheButtonAlreadyOnSendsNothing)
{
    click (0);
    EXPECT_EQ (toggles (group), (std::vector<bool> { true, false }));
    EXPECT_EQ (host.log, "");
}

TEST_F (ModeGroup, HelpTextReachesTheGroupAndEveryButton)
{
    group.setHelpTextForAll ("Insert keeps the voice; Send gives echoes only.");
    EXPECT_EQ (group.getHelpText(), "Insert keeps the voice; Send gives echoes only.");
    EXPECT_EQ (group.getButton (0)->getHelpText(), group.getHelpText());
    EXPECT_EQ (group.getButton (1)->getHelpText(), group.getHelpText());
}

TEST_F (ModeGroup, SetArtGivesEveryButtonTheKitAndTheyDrawTheirFrames)
{
    const auto colours = widgettest::cellColours (2);
    widgettest::Kit art;
    art.addArt ("button", testart::stripImage (20, 10, colours));
    group.setArt (art.build());
    group.setBounds (0, 0, 100, 30);
    processor.hostSets ("mode", 1.0f);

    EXPECT_EQ (group.getButton (0)->kit, &art.kit);
    EXPECT_EQ (group.getButton (1)->kit, &art.kit);

    const auto image = widgettest::render (group);
    EXPECT_TRUE (testart::near (image.getPixelAt (2, 2), colours[0])) << "Insert is off";
    EXPECT_TRUE (testart::near (image.getPixelAt (97, 2), colours[1])) << "Send is on";
}

TEST (ButtonGroup, BooleanParameterGivesTwoButtonsWithTheSecondForTrue)
{
    Processor processor;
    marl::ButtonGroup group (processor.state, "flag", "Flag");
    ASSERT_EQ (group.getNumButtons(), 2);
    EXPECT_EQ (toggles (group), (std::vector<bool> { true, false }));
    processor.hostSets ("flag", 1.0f);
    EXPECT_EQ (toggles (group), (std::vector<bool> { false, true }));
}

TEST (ButtonGroup, ReleasedGroupNoLongerHearsTheHost)
{
    Processor processor;
    {
        marl::ButtonGroup group (processor.state, "mode", "Insert or send");
    }
    processor.hostSets ("mode", 1.0f);   // must not reach deleted buttons
    EXPECT_FLOAT_EQ (processor.valueOf ("mode"), 1.0f);
}

//==============================================================================
namespace
{
struct LayoutCase
{
    int width, height;
    bool forceVertical;
    std::array<juce::Rectangle<int>, 3> expected;
};

void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.width << " x " << c.height << (c.forceVertical ? ", vertical" : "") << ":";
    for (const auto& r : c.expected)
        *os << " (" << r.toString() << ")";
}
} // namespace

class ButtonGroupLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (ButtonGroupLayout, SplitsTheAreaWithRemaindersToTheLaterButtons)
{
    const auto c = GetParam();
    Processor processor;
    marl::ButtonGroup group (processor.state, "shape", "Shape");
    group.setVertical (c.forceVertical);
    group.setBounds (0, 0, c.width, c.height);

    ASSERT_EQ (group.getNumButtons(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (group.getButton (i)->getBounds(), c.expected[(size_t) i]) << "button " << i;
}

INSTANTIATE_TEST_SUITE_P (Sizes, ButtonGroupLayout, ::testing::Values (
    LayoutCase { 120, 40, false, { { { 0, 0, 40, 40 }, { 40, 0, 40, 40 }, { 80, 0, 40, 40 } } } },
    LayoutCase { 100, 40, false, { { { 0, 0, 33, 40 }, { 33, 0, 33, 40 }, { 66, 0, 34, 40 } } } },
    LayoutCase { 30, 60, false, { { { 0, 0, 30, 20 }, { 0, 20, 30, 20 }, { 0, 40, 30, 20 } } } },
    LayoutCase { 120, 40, true, { { { 0, 0, 120, 13 }, { 0, 13, 120, 13 }, { 0, 26, 120, 14 } } } },
    LayoutCase { 40, 40, false, { { { 0, 0, 13, 40 }, { 13, 0, 13, 40 }, { 26, 0, 14, 40 } } } }   // square: a row
), casenames::by ([] (const LayoutCase& c) { return casenames::text ("Area", c.width, "x", c.height, c.forceVertical ? "_Vertical" : ""); }));

TEST (ButtonGroup, UnknownParameterGivesAnEmptyUntaggedGroup)
{
    Processor processor;
    marl::ButtonGroup group (processor.state, "nonesuch", "Nothing");
    EXPECT_EQ (group.getNumButtons(), 0);
    EXPECT_EQ (group.getParameter(), nullptr);
    EXPECT_EQ (group.getNumChildComponents(), 0);
    EXPECT_FALSE (group.getProperties().contains ("marlControlParameterIndex"));
    EXPECT_EQ (group.getTitle(), "Nothing");

    group.setBounds (0, 0, 100, 30);
    group.setArt (nullptr);
    group.setVertical (true);
    group.setHelpTextForAll ("help");
    EXPECT_EQ (group.getNumChildComponents(), 0);
}
