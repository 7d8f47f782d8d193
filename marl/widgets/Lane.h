#pragma once

namespace marl
{

/** A horizontal level bar for a value from 0 to 1, growing from the left or from the centre, with up
    to four coloured marker ticks. */
class Lane : public juce::Component
{
public:
    struct Marker
    {
        float position = 0.0f;
        juce::Colour colour;
        juce::String label;     // kept for the owner; not drawn
        bool visible = false;
    };

    static constexpr int numMarkers = 4;

    explicit Lane (const juce::String& title);
    ~Lane() override;

    /** The editor's art, not owned; repaints. */
    void setKit (ArtKit* newKit);
    ArtKit* getKit() const noexcept                 { return kit; }

    /** Grows the bar from the centre instead of from the left; repaints. */
    void setBipolar (bool shouldBeBipolar);
    bool isBipolar() const noexcept                 { return bipolar; }

    void setBarColour (juce::Colour colour);
    juce::Colour getBarColour() const noexcept      { return barColour; }

    /** Sets the level (clamped to 0..1). A move under 0.002 with no spoken text does nothing; a
        spoken text also becomes the description (title + ": " + text). */
    void setValue (float newValue, const juce::String& spokenText);
    float getValue() const noexcept                 { return value; }

    /** Shows marker `index` (0 to 3; others are ignored) at a position clamped to 0..1. */
    void setMarker (int index, float position, juce::Colour colour, const juce::String& label);
    /** Hides all four markers. */
    void clearMarkers();
    const Marker& getMarker (int index) const       { return markers[(size_t) juce::jlimit (0, numMarkers - 1, index)]; }

    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    /** Passes an accessibility event to the screen reader; the lane itself sends none. */
    virtual void announce (juce::AccessibilityEvent event);

private:
    ArtKit* kit = nullptr;
    float value = 0.0f;
    bool bipolar = false;
    juce::Colour barColour { Palette::accent };
    std::array<Marker, numMarkers> markers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lane)
};

} // namespace marl
