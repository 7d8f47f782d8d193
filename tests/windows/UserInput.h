#pragma once

#include <juce_graphics/juce_graphics.h>

/** A user's mouse and keyboard, through the system's input queue (SendInput): the events reach
    whichever window is under the pointer or has the keyboard focus, in any process. */
namespace userinput
{
/** Moves the pointer to a point of the screen (physical pixels from the primary screen's top left). */
bool moveTo (juce::Point<int> screenPoint);

/** Moves there and presses and releases the left button. */
bool clickAt (juce::Point<int> screenPoint);

/** Presses and releases the key of a letter or digit ('S', '5'). */
bool typeKey (char letterOrDigit);
} // namespace userinput
