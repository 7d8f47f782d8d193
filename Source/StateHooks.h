#pragma once

#include <juce_core/juce_core.h>

/*  The checks of StateText.h for the plug-in wrappers, which declare these themselves and call them
    before their own readers: the LV2 state restore, and the Standalone's settings values and its
    plug-in state. A settings value is readable when corvane::isParsableXml takes it without text.
*/
bool isReadableSettingsValue (const juce::String& value);
bool readBase64Block (const juce::String& text, juce::MemoryBlock& destination);
