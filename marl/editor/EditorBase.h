#pragma once

namespace marl
{

/** The base of a product's editor window: connects to the shared art store, owns the editor's
    art kit and look-and-feel, letterboxes a fixed design ("the face") into a freely resizable
    window, paints backdrop, panel and lettering (or a title bar without panel art), places the
    logo badge that opens the about panel, and answers the host's control-parameter query. */
class EditorBase : public juce::AudioProcessorEditor
{
public:
    EditorBase (juce::AudioProcessor& processor, const ArtSource& source, int designWidth, int designHeight);
    ~EditorBase() override;

    /** Makes the window resizable and gives it its first size, fitted to the screen. The derived
        editor calls it once, at the end of its own constructor. */
    void setUpWindowSize();

    /** The face's place in the window. */
    juce::Rectangle<int> faceBounds() const;
    /** Face width over design width. */
    float faceScale() const;
    /** The description's layout rectangle (design pixels) scaled into the face. */
    juce::Rectangle<int> layoutBounds (const juce::String& name, juce::Rectangle<float> fallback) const;
    /** The area handed to layoutContent. */
    juce::Rectangle<int> contentBounds() const;
    /** Where the logo badge goes. */
    juce::Rectangle<int> logoBounds() const;

    /** The tiled backdrop and the vignette over the letterbox margins. */
    void paintBackdrop (juce::Graphics&);
    /** Opens the about panel over the whole editor. */
    void showAboutPanel();

    void paint (juce::Graphics&) override;
    void resized() override;
    int getControlParameterIndex (juce::Component&) override;

    /** Places the product's widgets; the base places nothing. */
    virtual void layoutContent (juce::Rectangle<int> content);

    /** The parameter index tagged on the component or its nearest tagged ancestor below this
        editor, or -1. */
    int findTaggedParameterIndex (juce::Component& component) const;

    /** The clickable logo in the corner of the face. */
    struct LogoBadge : public juce::Button
    {
        explicit LogoBadge (const juce::String& name) : juce::Button (name) {}

        ArtKit* kit = nullptr;

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    class AboutPanel;

protected:
    std::unique_ptr<AboutPanel> aboutPanel;
    std::shared_ptr<ArtStoreCache> artCache;
    std::shared_ptr<WineRepaints> wineRepaints;
    ArtKit artKit;
    LogoBadge logoBadge;
    LookAndFeel lookAndFeel;
    int designWidth = 0, designHeight = 0;

private:
    /** The user areas of the displays the first window size is fitted to, and the density of the
        one the window will most likely open on (under the pointer, else the primary). */
    struct DisplaysInQuestion
    {
        std::vector<juce::Rectangle<int>> userAreas;
        float density = 1.0f;
    };

    static DisplaysInQuestion displaysInQuestion();
    bool hasUsableLayout (const juce::String& name) const;
    void paintTitleBar (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorBase)
};

} // namespace marl
