/*
 * Keeps the property keys as function-local statics built on first use, writes a parameter's index
 * into a component's properties, and hands out radio group numbers from an atomic counter.
 */
namespace marl
{

const juce::Identifier& PropertyIds::controlParameterIndex()
{
    static const juce::Identifier id { "marlControlParameterIndex" };
    return id;
}

const juce::Identifier& PropertyIds::knobArt()
{
    static const juce::Identifier id { "marlKnobArt" };
    return id;
}

const juce::Identifier& PropertyIds::knobMargin()
{
    static const juce::Identifier id { "marlKnobMargin" };
    return id;
}

void tagControlParameter (juce::Component& component, juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;

    const auto index = parameter->getParameterIndex();

    // A parameter that no processor has taken in reports -1, and its component stays untagged.
    if (index >= 0)
        component.getProperties().set (PropertyIds::controlParameterIndex(), index);
}

int nextRadioGroupId()
{
    static std::atomic<int> counter { 39680 };
    return counter.fetch_add (1);
}

} // namespace marl
