#pragma once

namespace marl
{

/** A text button drawn from the kit's "button" strip (up, down or on, and optionally hover), with its
    caption cut from the "words" strip or set in the glyph sheet. Without button art it paints as the
    framework's text button does. */
class ArtButton : public juce::TextButton
{
public:
    explicit ArtButton (const juce::String& name);
    ~ArtButton() override;

    /** The editor's art, not owned; the owner assigns it (and repaints). */
    ArtKit* kit = nullptr;

    /** Takes frame `index` of a `count`-frame "words" strip as the caption; a negative index or a
        count of 0 or less means none. */
    void setLettering (int index, int count);

    int getLetteringIndex() const noexcept    { return letteringIndex; }
    int getLetteringCount() const noexcept    { return letteringCount; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    int letteringIndex = -1;
    int letteringCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtButton)
};

} // namespace marl
