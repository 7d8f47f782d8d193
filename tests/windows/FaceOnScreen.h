#pragma once

#include "PictureDifference.h"

#include <juce_graphics/juce_graphics.h>

/** The face on the screen next to the Linux editor's pictures of the same settings, which the
    Linux build's face_screenshots writes into this build before the desktop tests run. */
namespace faceonscreen
{
/** The Linux picture of the painted face at 1080 x 720 with the stick at rest: `state` is a gear
    (N, 1-5, R), with "-send" appended for Send mode. Invalid when the picture is missing. */
juce::Image settled (const juce::String& state);

/** Reads `area` of the screen (running this program's message loop in between) until it shows
    the `expected` picture or 10 s have passed, then checks what it showed, with the test
    framework's expectations:
    - over the `compared` pixels of the face, the screenshot is the expected picture, apart from
      differences of a few levels in a few pixels;
    - where the Linux pictures of the previous state (`before`, unless invalid) and the expected one
      differ (a moved stick, a pressed key), it is the expected picture and no longer the previous.
    The screenshot is kept as windows-screens/NAME.png beside the Linux pictures when a check fails. */
void expectShows (juce::Rectangle<int> area, const juce::Image& expected, const juce::Image& before,
                  const pictures::Mask& compared, const juce::String& name);
} // namespace faceonscreen
