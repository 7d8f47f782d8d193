#include "SavedState.h"

#include "CorvaneProcessor.h"
#include "Parameters.h"
#include "StateText.h"

#include <cmath>

namespace corvane
{

void migrateState (juce::XmlElement& state)
{
    state.removeAttribute ("singerLevelDb");
    state.removeAttribute ("singerSeconds");

    const auto version = state.getIntAttribute (stateVersionAttribute, 1);

    for (auto* param : state.getChildWithTagNameIterator ("PARAM"))
    {
        if (! param->hasAttribute ("value"))
            continue;

        const auto value = param->getDoubleAttribute ("value");

        if (! std::isfinite (value))
        {
            // A value the parameter cannot hold; without one it keeps its default.
            param->removeAttribute ("value");
            continue;
        }

        if (version < 2 && param->getStringAttribute ("id") == ids::gear)
        {
            // Earlier layout: 0..5 meant "1".."5" and "R"; N came later at index 0.
            const auto k = juce::jlimit (0.0, 5.0, std::nearbyint (value));
            param->setAttribute ("value", (int) k + 1);
        }
    }

    state.removeAttribute (stateVersionAttribute);
}

} // namespace corvane

void CorvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (auto xml = state.createXml())
    {
        xml->setAttribute (corvane::stateVersionAttribute, corvane::currentStateVersion);
        copyXmlToBinary (*xml, destData);
    }
}

void CorvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Damaged or hostile data never reaches the XML parser: it is ignored like any unreadable state.
    auto xml = corvane::readPackedXml (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    corvane::migrateState (*xml);
    auto state = juce::ValueTree::fromXml (*xml);

    // Taken only when it saves as a state that reads back: written out, each '<', '&' or quote in
    // it becomes an entity, and a long state would load once and never again.
    constexpr size_t roomForTheVersion = 64;
    if (state.toXmlString (juce::XmlElement::TextFormat().singleLine()).getNumBytesAsUTF8() > corvane::maxXmlBytes - roomForTheVersion)
        return;

    parameters.replaceState (state);
}
