// The VST3's editor in a window of the framework's VST3 host, on the display, as a user sees it:
// the screen is compared with the Linux editor's pictures of the same settings.

#include "FaceOnScreen.h"
#include "HostedPlugins.h"
#include "UserInput.h"

#include <gtest/gtest.h>

namespace
{
/** A gear the host sets (none for the editor as it opens) and the Linux picture that must follow. */
struct HostStep
{
    const char* what;
    int gear;              // the choice's index: 0 N, 1-5, 6 R; -1 none
    const char* picture;
};
} // namespace

TEST (WindowsDesktop, VstEditorShowsTheFaceAndEveryGearTheHostSets)
{
    ASSERT_EQ (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->scale, 1.0)
        << "the screen is compared pixel for pixel: the display must be at 96 dpi";

    auto plugin = hosted::loadVst3();
    ASSERT_NE (plugin, nullptr);
    auto* gear = hosted::parameterNamed (*plugin, "Gear");
    ASSERT_NE (gear, nullptr);

    // The host's window: the plug-in's view in a top-level window of 1080 x 720.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setSize (1080, 720);
    editor->setVisible (true);
    editor->toFront (true);

    const auto area = editor->getScreenBounds();
    ASSERT_EQ (area, juce::Rectangle<int> (40, 40, 1080, 720));
    userinput::moveTo (area.getBottomRight() + juce::Point<int> (20, 20)); // no pointer over the face

    // The editor opens at N; then the host moves the gear as its automation does, and the window
    // must show the stick in each gear (under Wine, only the editor's repaint pump gets it there).
    const HostStep steps[] { { "opens at N", -1, "N" },
                             { "host sets gear 3", 3, "3" },
                             { "host sets R", 6, "R" },
                             { "host sets N", 0, "N" } };
    const auto everyPixel = pictures::everyPixel (area.getWidth(), area.getHeight());
    juce::Image before;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);

        if (step.gear >= 0)
            hosted::setChoice (*gear, step.gear, 7);

        const auto expected = faceonscreen::settled (step.picture);
        faceonscreen::expectShows (area, expected, before, everyPixel, juce::String ("editor-") + step.picture);

        if (::testing::Test::HasFatalFailure())
            break;

        before = expected;
    }

    editor = nullptr;
}
