#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvaneui
{

/** An Insert or Send key over the painted face. The editor paints the key's picture; the button
    itself only takes clicks and keyboard focus and draws its focus ring. */
class FaceKey : public juce::Button
{
public:
    explicit FaceKey (const juce::String& name) : juce::Button (name) {}

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

} // namespace corvaneui
