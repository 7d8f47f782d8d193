#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The unit that host formats which carry one (VST3, LV2) show beside a parameter's value: "%" for
    the blend, nothing for the gear and Insert/Send. The parameters themselves have no unit label, so
    the value's own text stays as it is ("50.0"). The plug-in wrappers call this for every parameter.
*/
juce::String getHostUnitForParameter (const juce::AudioProcessorParameter&);
