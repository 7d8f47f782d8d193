#pragma once

namespace marl
{

/** Component property keys that other parts of the library read. */
struct PropertyIds
{
    /** int: the host index of the parameter a control stands for. */
    static const juce::Identifier& controlParameterIndex();
    /** string: the art that draws a knob's slider ("knob" when absent). */
    static const juce::Identifier& knobArt();
    /** number: pixels around a knob's face (6 when absent). */
    static const juce::Identifier& knobMargin();
};

/** Marks a component with the host index of the parameter it controls, when there is one. */
void tagControlParameter (juce::Component& component, juce::RangedAudioParameter* parameter);

/** The next number from the library's process-wide radio group counter (first 39680). */
int nextRadioGroupId();

} // namespace marl
