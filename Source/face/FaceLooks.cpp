/*
 * Draws the blend slider for both faces. The vector face gets the whole heater track, while the
 * painted face gets only a focus ring, because the editor paints the tab itself. Both share
 * drawSliderFocus, which asks the enclosing editor whether rings are shown now.
 */
#include "FaceLooks.h"

#include "CorvaneEditor.h"

namespace corvaneui
{

using marl::Palette;

namespace
{
    const juce::Colour cold { 0xff3d7fd9 };
    const juce::Colour middle { 0xffd9c9a8 };
    const juce::Colour hot { 0xffe0442e };

    void drawSliderFocus (juce::Graphics& g, juce::Slider& slider, float x, float y, float width, float height)
    {
        // Passing true also counts focus held by a child of the slider.
        if (! slider.hasKeyboardFocus (true) || ! editorShowsFocus (slider))
            return;

        g.setColour (Palette::accent.withAlpha (0.7f));
        g.drawRoundedRectangle (x + 1, y + 1, std::max (width - 2, 0.0f), std::max (height - 2, 0.0f), 4.0f, 1.5f);
    }
}

bool editorShowsFocus (const juce::Component& component)
{
    if (auto* editor = component.findParentComponentOfClass<CorvaneEditor>())
        return editor->isKeyboardFocusShown();

    return true;
}

void TemperatureLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float length = (float) width - 8.0f;
    const float left = (float) x + 4.0f;
    // 28 percent of the height but at least 8 px: a height of 40 gives 11.2, a height of 20 gives
    // 8 instead of 5.6.
    const float thickness = std::max ((float) height * 0.28f, 8.0f);
    const float top = (float) y + ((float) height - thickness) / 2.0f;
    const float radius = thickness / 2.0f;

    // Both ends have y = 0, so the colour changes only from left to right.
    juce::ColourGradient heat (cold, left, 0.0f, hot, left + length, 0.0f, false);
    heat.addColour (0.5, middle);
    g.setGradientFill (heat);
    g.fillRoundedRectangle (left, top, length, thickness, radius);
    g.setColour (Palette::line);
    g.drawRoundedRectangle (left, top, length, thickness, radius, 1.5f);

    for (int i = 0; i <= 10; ++i)
    {
        const bool centre = i == 5;
        const float tx = left + (float) i * length / 10.0f;
        g.setColour (Palette::text.withAlpha (centre ? 0.9f : 0.5f));
        g.drawLine (tx, top + thickness + 2.0f, tx, top + thickness + 2.0f + (centre ? 0.9f : 0.45f) * thickness,
                    centre ? 2.0f : 1.0f);
    }

    // The track is 4 px shorter than the slider at each end, so the position is held to the
    // track's ends.
    const float p = juce::jlimit (left, left + length, sliderPos);
    juce::Path pointer;
    pointer.addTriangle (p - 0.45f * thickness, top - 0.9f * thickness,
                         p + 0.45f * thickness, top - 0.9f * thickness,
                         p, top + radius);
    g.setColour (Palette::text);
    g.fillPath (pointer);
    g.fillRect (p - 1.0f, top - 2.0f, 2.0f, thickness + 4.0f);

    drawSliderFocus (g, slider, (float) x, (float) y, (float) width, (float) height);
}

void FaceSliderLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                       float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    drawSliderFocus (g, slider, (float) x, (float) y, (float) width, (float) height);
}

int FaceSliderLook::getSliderThumbRadius (juce::Slider& slider)
{
    // A slider 288 px wide gives 288 * 0.0683 = 19.7, so 20. The radius shortens the thumb's
    // travel at both ends; with the fraction left at 0 the travel is the full width.
    return juce::roundToInt ((float) slider.getWidth() * thumbRadiusFraction);
}

} // namespace corvaneui
