#pragma once

// Helpers for the face tests: an art table with pictures of the face's sizes, mouse events and
// key presses delivered straight to a component, and a parameter listener that counts gestures.

#include "TestArt.h"

#include <initializer_list>
#include <string>

namespace facetest
{

struct ArtSize
{
    const char* name;
    int width, height;   // at 1x
};

/** The face's arts at 1x with their sizes in sheet px. */
inline const std::vector<ArtSize>& faceArts()
{
    static const std::vector<ArtSize> arts {
        { "panel", 720, 480 }, { "boot", 217, 204 }, { "bootweight", 217, 204 }, { "lever", 32, 36 },
        { "knob", 111, 110 }, { "knobshadow", 122, 94 }, { "tab", 33, 57 }, { "keyup", 57, 72 },
        { "keydown", 57, 72 }, { "logo", 44, 44 }
    };
    return arts;
}

/** A flat colour per art, so that a rendering shows which art lies where. */
inline juce::Colour colourOf (const std::string& name)
{
    if (name == "panel")     return juce::Colour (0xff404040);
    if (name == "boot")      return juce::Colour (0xff203040);
    if (name == "lever")     return juce::Colour (0xffc0c0c0);
    if (name == "knob")      return juce::Colour (0xff101010);
    if (name == "tab")       return juce::Colour (0xff00ff00);
    if (name == "keyup")     return juce::Colour (0xff0000ff);
    if (name == "keydown")   return juce::Colour (0xffffff00);
    if (name == "logo")      return juce::Colour (0xffff00ff);
    if (name == "knobshadow") return juce::Colour (0x80000000);
    return juce::Colours::white;
}

/** Fills a table with the face's arts at 1x (solid pictures of the right sizes), leaving some out. */
inline void addFaceArt (testart::ResourceTable& table, std::initializer_list<std::string> leaveOut = {},
                        bool withDescription = true)
{
    for (const auto& art : faceArts())
    {
        if (std::find (leaveOut.begin(), leaveOut.end(), std::string (art.name)) != leaveOut.end())
            continue;

        table.addImage (std::string (art.name) + "1x_png",
                        testart::solidImage (art.width, art.height, colourOf (art.name)));
    }

    if (withDescription)
    {
        juce::File json (juce::String (CORVANE_SOURCE_DIR) + "/art/art.json");
        table.addText ("art_json", json.loadFileAsString());
    }
}

inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, int clicks = 1,
                                    juce::Component* originator = nullptr)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &target, originator != nullptr ? originator : &target, now, position, now,
                             clicks, false);
}

/** A key as the framework delivers a typed character. */
inline juce::KeyPress typed (juce::juce_wchar character)
{
    return juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (character), juce::ModifierKeys(), character);
}

/** Counts what a parameter tells its listeners. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter* p) : parameter (p) { parameter->addListener (this); }
    ~GestureCounter() override { parameter->removeListener (this); }

    void parameterValueChanged (int, float newValue) override { ++values; lastValue = newValue; }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends) += 1; }

    juce::AudioProcessorParameter* parameter;
    int values = 0, begins = 0, ends = 0;
    float lastValue = -1.0f;
};

inline void setChoice (juce::RangedAudioParameter* parameter, float value)
{
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float valueOf (juce::RangedAudioParameter* parameter)
{
    return parameter->convertFrom0to1 (parameter->getValue());
}

} // namespace facetest
