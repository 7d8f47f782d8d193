#pragma once

namespace marl
{

/** An indicator with an integer state: 0 is off, 1 and 2 two lit states, any other value a third.
    Drawn from the kit's "lamp" strip, or as a coloured disc with a glow and a ring. */
class Lamp : public juce::Component
{
public:
    explicit Lamp (const juce::String& title);
    ~Lamp() override;

    /** The editor's art, not owned; repaints. */
    void setKit (ArtKit* newKit);
    ArtKit* getKit() const noexcept     { return kit; }

    /** Sets the state; the description becomes title + ": " + (stateText, or "off" when it is empty).
        A change sends a value-changed accessibility event and repaints; no change does nothing. */
    void setState (int newState, const juce::String& stateText);
    int getState() const noexcept       { return state; }

    /** The frame of the lamp strip a state shows: 0, 1, 2, or 3 for any other state. */
    static int frameForState (int state) noexcept;

    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    /** Passes an accessibility event to the screen reader, when one is listening. */
    virtual void announce (juce::AccessibilityEvent event);

private:
    ArtKit* kit = nullptr;
    int state = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lamp)
};

} // namespace marl
