#pragma once

namespace marl
{

/** The framed backdrop shared by the value window and the lane: the kit's bezel picture stretched over
    the area when it has one, else (when the kit has no panel picture either) a dark rounded box
    with a one-pixel outline. */
void drawWindowBackground (juce::Graphics& g, ArtKit* kit, juce::Rectangle<float> area, float cornerSize);

/** A small framed window showing one short text, such as a parameter's value. */
class ValueWindow : public juce::Component
{
public:
    explicit ValueWindow (const juce::String& title);
    ~ValueWindow() override;

    /** The editor's art, not owned; repaints. */
    void setKit (ArtKit* newKit);
    ArtKit* getKit() const noexcept                 { return kit; }

    /** Shows `text`; the description becomes title + ": " + (spokenText, or text when that is empty).
        A change sends a value-changed accessibility event and repaints; no change does nothing. */
    void setText (const juce::String& newText, const juce::String& spokenText);
    const juce::String& getText() const noexcept    { return text; }

    /** Draws the text in the dim colour. */
    void setDimmed (bool shouldBeDimmed);
    bool isDimmed() const noexcept                  { return dimmed; }

    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    /** Passes an accessibility event to the screen reader, when one is listening. */
    virtual void announce (juce::AccessibilityEvent event);

private:
    ArtKit* kit = nullptr;
    juce::String text;
    float textHeightFraction = 0.62f;
    bool dimmed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueWindow)
};

} // namespace marl
