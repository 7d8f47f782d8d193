#pragma once

namespace marl
{

/** A place for a developer's text readout: hidden, inert and left out of accessibility. */
class DevReadout : public juce::Component
{
public:
    DevReadout();
    ~DevReadout() override;

    void paint (juce::Graphics&) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DevReadout)
};

} // namespace marl
