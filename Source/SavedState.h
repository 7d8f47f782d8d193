#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{

/** The version written into every saved state; states without it use the earlier gear layout. */
inline constexpr int currentStateVersion = 2;
inline constexpr const char* stateVersionAttribute = "corvaneStateVersion";

/** Brings a loaded "STATE" element to the current layout in place: drops the obsolete
    attributes, moves the gear of an earlier layout to the same gear, drops values that are
    not finite numbers (their parameters take their defaults) and removes the version. */
void migrateState (juce::XmlElement& state);

} // namespace corvane
