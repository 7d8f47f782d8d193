#pragma once

#include <marl/marl.h>

namespace corvaneui
{

/** Whether the editor that holds a component draws focus rings now (true outside an editor). */
bool editorShowsFocus (const juce::Component& component);

/** The blend slider on the vector face: a heater track from cold blue to hot red with ticks and a
    pointer that never leaves the track. */
class TemperatureLook : public marl::LookAndFeel
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};

/** The blend slider over the painted face: the editor paints the tab from art, so the slider draws
    only its focus ring; its thumb radius keeps the tab's travel inside the hit box. */
class FaceSliderLook : public marl::LookAndFeel
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

    /** Thumb radius as a fraction of the slider's width. */
    float thumbRadiusFraction = 0.0f;
};

} // namespace corvaneui
