#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** What the display shows, read back as a user's screenshot tool reads it. */
namespace screen
{
/** The pixels of an area of the screen (physical pixels from the screen's top left), copied with
    GDI from the screen's device context: every window's content as the display shows it, each
    window clipped by the ones in front. An invalid image when the screen cannot be read. */
juce::Image read (juce::Rectangle<int> area);

/** Reads the area every 50 ms, running this program's message loop in between, until
    `awaited` accepts the picture or `timeoutMs` has passed. Returns the last picture read. */
juce::Image watch (juce::Rectangle<int> area, const std::function<bool (const juce::Image&)>& awaited, int timeoutMs);
} // namespace screen
