#include "Parameters.h"

#include <cmath>

namespace corvane
{

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::gear, 2 }, "Gear",
                                                              juce::StringArray { "N", "1", "2", "3", "4", "5", "R" }, 0));

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { ids::blend, 1 }, "Blend", juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f), 50.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float value, int)
                                                                           { return juce::String (value, 1); })));

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::mode, 1 }, "Insert or send",
                                                              juce::StringArray { "Insert", "Send" }, 0));
    return layout;
}

int gearChoiceFor (float rawGear) noexcept
{
    if (! std::isfinite (rawGear))
        return 0;

    return (int) std::nearbyint (juce::jlimit (0.0f, 6.0f, rawGear));
}

int engineGearFor (float rawGear) noexcept
{
    // Choices 1..6 ("1".."5", "R") are the engine's gears 0..5.
    return gearChoiceFor (rawGear) - 1;
}

} // namespace corvane
