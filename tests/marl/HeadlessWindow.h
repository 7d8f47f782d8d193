#pragma once

// A top-level component with a window peer that needs no display, so that pointer events can be fed
// through the framework's own mouse sources (enter, exit, drag, component under the mouse) in tests.

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgettest
{

class HeadlessPeer : public juce::ComponentPeer
{
public:
    HeadlessPeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags) {}

    void* getNativeHandle() const override                          { return nullptr; }
    void setVisible (bool) override                                 {}
    void setTitle (const juce::String&) override                    {}
    void setBounds (const juce::Rectangle<int>& b, bool) override   { bounds = b; }
    juce::Rectangle<int> getBounds() const override                 { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    using juce::ComponentPeer::localToGlobal;
    using juce::ComponentPeer::globalToLocal;
    void setMinimised (bool) override                               {}
    bool isMinimised() const override                               { return false; }
    void setFullScreen (bool) override                              {}
    bool isFullScreen() const override                              { return false; }
    void setIcon (const juce::Image&) override                      {}
    bool contains (juce::Point<int> p, bool) const override         { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override       { return {}; }
    juce::BorderSize<int> getFrameSize() const override             { return {}; }
    bool setAlwaysOnTop (bool) override                             { return false; }
    void toFront (bool) override                                    {}
    void toBehind (juce::ComponentPeer*) override                   {}
    bool isFocused() const override                                 { return false; }
    void grabFocus() override                                       {}
    void repaint (const juce::Rectangle<int>&) override             {}
    void performAnyPendingRepaintsNow() override                    {}
    void setAlpha (float) override                                  {}
    juce::StringArray getAvailableRenderingEngines() override       { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

/** A top-level holder on a headless peer; pointer positions are in its own coordinates. */
class HeadlessWindow : public juce::Component
{
public:
    explicit HeadlessWindow (juce::Rectangle<int> area)
    {
        setBounds (area);
        setVisible (true);
        addToDesktop (0);
    }

    ~HeadlessWindow() override
    {
        // Leave the shared mouse source up and away from any component.
        pointer ({ -50.0f, -50.0f });
        removeFromDesktop();
    }

    /** Moves the pointer, or drags it when `buttons` holds a mouse button. */
    void pointer (juce::Point<float> position, juce::ModifierKeys buttons = {})
    {
        if (auto* peer = getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis() + ++tick);
    }

    void press (juce::Point<float> position)    { pointer (position, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<float> position)  { pointer (position, {}); }

protected:
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override    { return new HeadlessPeer (*this, styleFlags); }

private:
    juce::int64 tick = 0;
};

} // namespace widgettest
