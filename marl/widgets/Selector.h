#pragma once

namespace marl
{

/** A combo box that shows its selected entry as a frame of an art strip, and in step mode moves to
    the next entry on a left click. */
class Selector : public juce::ComboBox
{
public:
    /** Click modes: open the list, or step to the next entry. */
    static constexpr int popUpList = 0;
    static constexpr int stepOnClick = 1;

    Selector (const juce::String& title, int clickMode);
    ~Selector() override;

    /** Names the art strip to draw (standard "selector"); with the art present the box's own text is
        made transparent so only the art shows. */
    void setArt (ArtKit* newKit, const juce::String& newArtName);
    bool hasArt() const;

    ArtKit* getKit() const noexcept                 { return kit; }
    const juce::String& getArtName() const noexcept { return artName; }
    int getClickMode() const noexcept               { return clickMode; }

    /** The strip frame shown for the current selection. */
    int frameToShow() const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    ArtKit* kit = nullptr;
    juce::String artName { "selector" };
    int clickMode = popUpList;

    int frameCount() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Selector)
};

} // namespace marl
