#pragma once

namespace marl
{

/** The panel a click on the logo opens: product name, version, maker, a link to the maker's site
    and a button that hides the panel again (so does Escape). */
class EditorBase::AboutPanel : public juce::Component
{
public:
    AboutPanel();
    ~AboutPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Escape closes the panel, as its Close button does. */
    bool keyPressed (const juce::KeyPress&) override;

    LookAndFeel lookAndFeel;
    juce::Label title, version, maker;
    juce::TextButton link, close;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};

} // namespace marl
