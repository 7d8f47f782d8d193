#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvane
{

namespace ids
{
    inline constexpr const char* gear = "gear";
    inline constexpr const char* blend = "blend";
    inline constexpr const char* mode = "mode";
}

/** The three automatable parameters: the gear stick, the heater (blend) and Insert/Send. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The engine gear index (0..5 for "1".."5" and "R") for a raw `gear` value, or -1 for N. */
int engineGearFor (float rawGear) noexcept;

/** Rounds a raw gear value to its choice index 0..6; anything unreadable counts as N. */
int gearChoiceFor (float rawGear) noexcept;

} // namespace corvane
