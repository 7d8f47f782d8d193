#include "FaceOnScreen.h"

#include "ScreenPixels.h"

#include <gtest/gtest.h>

#include <iostream>

namespace faceonscreen
{
namespace
{
/** A pixel differs when one of its channels is more than this many levels (of 255) away. */
constexpr int levels = 8;

/** How close a screenshot must come to the Linux picture. Measured under Wine 8 on Xvfb, the
    windows showed the Linux pictures all but exactly: at most 0.0004 levels on average, and not
    one pixel beyond 8 levels, over the face and where the stick moved. The limits take the
    settled stick only: the last frame before the stick came to rest was 0.33 levels and 0.33 %
    of the pixels off where it moved. A window that missed a repaint is 3 to 4 levels off over the
    face, with 7 % of its pixels beyond the limit, and off in every pixel where the stick moved. */
struct Closeness
{
    double meanLevels;
    double shareOver;
};

constexpr Closeness faceMatch { 0.1, 0.0005 };
constexpr Closeness changeMatch { 0.1, 0.001 };

bool within (const pictures::Difference& d, Closeness limit)
{
    return d.pixels > 0 && d.meanLevels <= limit.meanLevels && d.shareOver <= limit.shareOver;
}

void keep (const juce::Image& picture, const juce::String& name)
{
    const auto file = juce::File (CORVANE_LINUX_PICTURES).getSiblingFile ("windows-screens").getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    std::cout << "screenshot kept as " << file.getFullPathName() << std::endl;
}
} // namespace

juce::Image settled (const juce::String& state)
{
    return juce::ImageFileFormat::loadFrom (juce::File (CORVANE_LINUX_PICTURES).getChildFile ("face-settled-" + state + ".png"));
}

void expectShows (juce::Rectangle<int> area, const juce::Image& expected, const juce::Image& before,
                  const pictures::Mask& compared, const juce::String& name)
{
    ASSERT_EQ (expected.getBounds(), area.withZeroOrigin()) << "the Linux picture for " << name;

    const auto changed = before.isValid() ? pictures::whereDifferent (before, expected, levels) : compared;
    const auto startMs = juce::Time::getMillisecondCounter();
    const auto shown = screen::watch (area, [&] (const juce::Image& p)
                                      {
                                          return within (pictures::compare (p, expected, compared, levels), faceMatch)
                                                 && within (pictures::compare (p, expected, changed, levels), changeMatch);
                                      }, 10000);
    const auto waitedMs = juce::Time::getMillisecondCounter() - startMs;
    ASSERT_TRUE (shown.isValid()) << "the screen could not be read";

    const auto face = pictures::compare (shown, expected, compared, levels);
    const auto change = pictures::compare (shown, expected, changed, levels);
    std::cout << name << " after " << waitedMs << " ms: face " << face << "; where it changed " << change << std::endl;

    EXPECT_TRUE (within (face, faceMatch)) << "the face: " << face;
    EXPECT_TRUE (within (change, changeMatch)) << "where it changed " << changed.bounds().toString() << ": " << change;

    if (before.isValid())
    {
        const auto old = pictures::compare (shown, before, changed, levels);
        EXPECT_GT (old.shareOver, 0.95) << "still the previous picture where it changed: " << old;
    }

    if (::testing::Test::HasFailure())
        keep (shown, name);
}
} // namespace faceonscreen
