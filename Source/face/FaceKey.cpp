/*
 * Draws nothing but a focus ring, set in by 2 px to keep its stroke inside the button, while the
 * key has focus and the editor shows focus.
 */
#include "FaceKey.h"

#include "FaceLooks.h"

namespace corvaneui
{

void FaceKey::paintButton (juce::Graphics& g, bool, bool)
{
    if (! hasKeyboardFocus (false) || ! editorShowsFocus (*this))
        return;

    const auto b = getLocalBounds().toFloat();
    g.setColour (marl::Palette::accent.withAlpha (0.8f));
    g.drawRoundedRectangle (b.getX() + 2, b.getY() + 2, std::max (b.getWidth() - 4, 0.0f),
                            std::max (b.getHeight() - 4, 0.0f), 6.0f, 2.0f);
}

} // namespace corvaneui
