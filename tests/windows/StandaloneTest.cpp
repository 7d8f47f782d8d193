// The Standalone Corvane.exe driven as a user drives it: started, clicked, typed at and closed,
// with what the screen shows compared with the Linux editor's pictures of the same settings.

#include "FaceOnScreen.h"
#include "ProgramWindow.h"
#include "UserInput.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace
{
/** The Standalone's settings file (%APPDATA%\Corvane\Corvane.settings), which it reads when it
    starts and writes when it closes. While the test runs, a file that was there is set aside, so
    every run starts as a first start, and it is put back afterwards. */
struct FreshSettings
{
    FreshSettings()
    {
        // A file set aside by a run that was interrupted is the one to put back.
        if (setAside.existsAsFile())
            file.deleteFile();
        else if (file.existsAsFile())
            file.moveFileTo (setAside);
    }

    ~FreshSettings()
    {
        file.deleteFile();

        if (setAside.existsAsFile())
            setAside.moveFileTo (file);
    }

    const juce::File file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                .getChildFile ("Corvane").getChildFile ("Corvane.settings");
    const juce::File setAside = file.getSiblingFile ("Corvane.settings.before-test");
};

/** A printed mark's click target in design pixels (720 x 480), from the face's description;
    empty when the description has none. */
juce::Rectangle<float> markBox (const juce::String& mark)
{
    const auto description = juce::JSON::parse (juce::File (CORVANE_FACE_DESCRIPTION));
    const auto box = description["layout"][juce::Identifier (mark)];

    if (! box.isArray() || box.size() != 4)
        return {};

    return { (float) box[0], (float) box[1], (float) box[2], (float) box[3] };
}

/** The plug-in's state in the settings file: the processor's parameters by id. */
juce::NamedValueSet savedParameters (const juce::File& settingsFile)
{
    juce::NamedValueSet values;
    juce::PropertiesFile settings (settingsFile, {});
    juce::MemoryBlock state;

    if (! state.fromBase64Encoding (settings.getValue ("filterState")))
        return values;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values.set (param->getStringAttribute ("id"), param->getDoubleAttribute ("value"));

    return values;
}

/** Where the face's design (720 x 480) shows in an editor of a size: letterboxed, as large as
    fits and centred. */
juce::Rectangle<int> inEditor (juce::Point<int> editorSize, juce::Rectangle<float> design)
{
    const float fit = std::min ((float) editorSize.x / 720.0f, (float) editorSize.y / 480.0f);
    const juce::Point<float> face { ((float) editorSize.x - 720.0f * fit) / 2.0f, ((float) editorSize.y - 480.0f * fit) / 2.0f };
    return (design * fit + face).getSmallestIntegerContainer();
}

/** One thing the user does, and the Linux picture of the face that must follow. */
struct UserStep
{
    const char* what;
    std::function<bool()> act;
    const char* picture;
    juce::Rectangle<int> leftOut;   // editor pixels the comparison leaves out
};
} // namespace

TEST (WindowsDesktop, StandaloneShowsTheFaceTakesAClickAndAKeyAndClosesWithinTwoSeconds)
{
    FreshSettings settings;
    const auto mark3 = markBox ("print3");
    ASSERT_FALSE (mark3.isEmpty()) << "layout.print3 in " << CORVANE_FACE_DESCRIPTION;

    ProgramWindow corvane (juce::File (CORVANE_STANDALONE_EXE));
    ASSERT_TRUE (corvane.started()) << CORVANE_STANDALONE_EXE;
    ASSERT_TRUE (corvane.waitForWindow ({ 1080, 720 }, 30000)) << "no window of the editor's size";

    // The framework's Standalone window: a border of the same width on every side, and over the
    // editor its title bar and (with no sound card, the input muted) a notification bar. The
    // editor opens at its first size for a 1920 x 1080 screen, 1080 x 720.
    const auto window = corvane.windowArea();
    const int border = (window.getWidth() - 1080) / 2;
    ASSERT_TRUE (border >= 0 && border <= 8 && window.getWidth() == 1080 + 2 * border) << window.toString();
    const juce::Rectangle<int> editor (window.getX() + border, window.getBottom() - border - 720, 1080, 720);

    // Once a key is used, the editor rings the control with the keyboard focus: after the click,
    // the printed 3. The Linux pictures show no focus, so the comparison leaves the mark out.
    const auto mark3InEditor = inEditor ({ 1080, 720 }, mark3);
    const auto mark3OnScreen = mark3InEditor.getCentre() + editor.getPosition();
    const auto awayFromTheWindow = window.getBottomRight() + juce::Point<int> (20, 20);

    const UserStep steps[] {
        { "opens at N", [] { return true; }, "N", {} },
        { "click on the printed 3", [&]
          {
              return userinput::clickAt (mark3OnScreen) && userinput::moveTo (awayFromTheWindow);
          }, "3", {} },
        { "key S (Send)", [] { return userinput::typeKey ('S'); }, "3-send", mark3InEditor.expanded (2) },
    };
    juce::Image before;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        ASSERT_TRUE (step.act()) << "the system did not take the input";

        const auto expected = faceonscreen::settled (step.picture);
        faceonscreen::expectShows (editor, expected, before, pictures::everyPixelBut (1080, 720, step.leftOut),
                                   juce::String ("standalone-") + step.picture);
        EXPECT_EQ (corvane.otherWindows().joinIntoString (" | "), "") << "a dialog or another window opened";

        if (::testing::Test::HasFatalFailure())
            return;

        before = expected;
    }

    // Closed as its close button closes it, the Standalone saves its state and ends.
    const auto closingMs = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (corvane.close());
    ASSERT_TRUE (corvane.waitForExit (2000)) << "still running 2 s after its window was closed";
    std::cout << "ended " << juce::Time::getMillisecondCounter() - closingMs << " ms after its window was closed" << std::endl;
    EXPECT_EQ (corvane.exitCode(), 0u);

    const auto saved = savedParameters (settings.file);
    EXPECT_EQ (saved["gear"], juce::var (3.0)) << "the gear in " << settings.file.getFullPathName();
    EXPECT_EQ (saved["mode"], juce::var (1.0)) << "the mode (1: Send)";
}
