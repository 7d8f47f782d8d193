#include "HostDescription.h"

#include "Parameters.h"

juce::String getHostUnitForParameter (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        if (withId->paramID == corvane::ids::blend)
            return "%";

    return {};
}
