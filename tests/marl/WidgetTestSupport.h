#pragma once

// A small processor with discrete and continuous parameters for the widget tests, a recorder of
// what reaches the host through a parameter, a kit built from an in-memory table, and a message pump.

#include <gtest/gtest.h>
#include "TestArt.h"

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace widgettest
{

class Processor : public juce::AudioProcessor
{
public:
    Processor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
          state (*this, nullptr, "STATE", layout())
    {
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amount", 1 }, "Amount",
                                                            juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f), 50.0f));
        l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                             juce::StringArray { "Insert", "Send" }, 0));
        l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "shape", 1 }, "Shape",
                                                             juce::StringArray { "Sine", "Square", "Saw" }, 0));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "flag", 1 }, "Flag", false));
        return l;
    }

    const juce::String getName() const override                     { return "WidgetTest"; }
    void prepareToPlay (double, int) override                       {}
    void releaseResources() override                                {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override                    { return 0.0; }
    bool acceptsMidi() const override                               { return false; }
    bool producesMidi() const override                              { return false; }
    juce::AudioProcessorEditor* createEditor() override             { return nullptr; }
    bool hasEditor() const override                                 { return false; }
    int getNumPrograms() override                                   { return 1; }
    int getCurrentProgram() override                                { return 0; }
    void setCurrentProgram (int) override                           {}
    const juce::String getProgramName (int) override                { return {}; }
    void changeProgramName (int, const juce::String&) override      {}
    void getStateInformation (juce::MemoryBlock&) override          {}
    void setStateInformation (const void*, int) override            {}

    /** Sets a parameter as the host's automation would, in its own units. */
    void hostSets (const juce::String& id, float value)
    {
        auto* p = state.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float valueOf (const juce::String& id)
    {
        auto* p = state.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    juce::AudioProcessorValueTreeState state;
};

/** Records the gestures and values that a parameter reports to the host. */
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    explicit HostRecorder (juce::AudioProcessorParameter& p) : parameter (p)  { parameter.addListener (this); }
    ~HostRecorder() override                                                  { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override   { values.push_back (value); log += "v"; }
    void parameterGestureChanged (int, bool starting) override { log += starting ? "[" : "]"; }

    juce::AudioProcessorParameter& parameter;
    std::vector<float> values;
    std::string log;
};

/** An art kit over an in-memory resource table. */
struct Kit
{
    testart::ResourceTable table;
    std::unique_ptr<marl::ArtStore> store;
    marl::ArtKit kit;

    void addDescription (const juce::String& json)     { table.addText ("art_json", json); }
    void addArt (const std::string& name, const juce::Image& image)  { table.addImage (name + "1x_png", image); }

    marl::ArtKit* build()
    {
        store = marl::ArtStore::fromSource (table.source());
        kit = marl::ArtKit (store.get());
        return &kit;
    }
};

/** Distinct opaque colours for the cells of a strip. */
inline std::vector<juce::Colour> cellColours (int count)
{
    std::vector<juce::Colour> cells;
    for (int i = 0; i < count; ++i)
        cells.push_back (juce::Colour ((juce::uint8) (20 + 50 * i), (juce::uint8) (200 - 40 * i), (juce::uint8) (60 + 30 * i)));
    return cells;
}

/** Paints a component and its children into an image of its size. */
inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** Whether a component takes mouse clicks for itself (children aside). */
inline bool takesClicks (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self;
}

/** Whether a component lets its children take mouse clicks. */
inline bool childrenTakeClicks (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return children;
}

/** Runs pending messages (async clicks, attachment updates) for a short while. */
inline void pumpMessages (int milliseconds = 30)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

} // namespace widgettest
