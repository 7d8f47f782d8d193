#pragma once

#include <marl/marl.h>

#include "FaceKey.h"
#include "FaceLooks.h"
#include "GearGate.h"

class CorvaneProcessor;

namespace corvaneui
{

/** The plug-in's editor window on the art framework's editor base. With the face art complete it
    shows the painted face: the gear stick over the whole picture, the heater slider and the
    Insert/Send keys, with the tab and the keys painted from art. Otherwise it shows the vector
    face: a plain gate on the left and a panel with the heater and an Insert/Send button group.
    It reaches the processor only through its parameter tree. */
class CorvaneEditor : public marl::EditorBase
{
public:
    explicit CorvaneEditor (CorvaneProcessor&);
    /** An editor over another resource table (the compiled-in one is artSource()). */
    CorvaneEditor (CorvaneProcessor&, const marl::ArtSource& source);
    ~CorvaneEditor() override;

    /** The product's compiled-in resources. */
    static marl::ArtSource artSource();

    static constexpr int designWidth = 720;
    static constexpr int designHeight = 480;

    void setKeyboardFocusShown (bool shouldShow);
    bool isKeyboardFocusShown() const noexcept     { return keyboardFocusShown; }

    /** Moves the blend by delta (0..100 scale) as one gesture, kept within 0..100. */
    void nudgeBlend (float delta);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void layoutContent (juce::Rectangle<int> content) override;

    bool isFaceComplete() const noexcept           { return faceComplete; }
    bool isModeSend() const noexcept               { return modeIsSend; }
    float getShownBlend() const noexcept           { return shownBlend; }
    GearGate& getGate() noexcept                   { return gate; }
    juce::Slider& getBlendSlider() noexcept        { return blendSlider; }
    marl::ButtonGroup& getModeGroup() noexcept     { return modeGroup; }
    FaceKey& getInsertKey() noexcept               { return insertKey; }
    FaceKey& getSendKey() noexcept                 { return sendKey; }
    const marl::ArtKit& getArtKit() const noexcept { return artKit; }

    /** The tab's place in the editor for a blend value (painted face). */
    juce::Rectangle<float> tabArea (float blend) const;

    juce::Rectangle<int> getBlendPanelArea() const noexcept { return blendPanelArea; }
    juce::Rectangle<int> getBlendLabelArea() const noexcept { return blendLabelArea; }
    juce::Rectangle<int> getColdLabelArea() const noexcept  { return coldLabelArea; }
    juce::Rectangle<int> getHotLabelArea() const noexcept   { return hotLabelArea; }
    juce::Rectangle<int> getGearLabelArea() const noexcept  { return gearLabelArea; }

private:
    void setupFace();
    void setMode (int choice);
    void layoutPaintedFace();
    void layoutVectorFace (juce::Rectangle<int> content);
    void paintPaintedFace (juce::Graphics&);
    void paintVectorFace (juce::Graphics&);

    CorvaneProcessor& processor;
    GearGate gate;
    TemperatureLook heaterLook;
    FaceSliderLook faceSliderLook;
    juce::Slider blendSlider;
    std::unique_ptr<juce::SliderParameterAttachment> blendSliderAttachment;
    marl::ButtonGroup modeGroup;
    FaceKey insertKey;
    FaceKey sendKey;
    std::unique_ptr<juce::ParameterAttachment> modeAttachment;
    std::unique_ptr<juce::ParameterAttachment> blendAttachment;
    bool faceComplete = false;
    bool keyboardFocusShown = false;
    bool modeIsSend = false;
    float shownBlend = 50.0f;
    juce::Rectangle<int> blendPanelArea, blendLabelArea, coldLabelArea, hotLabelArea, gearLabelArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneEditor)
};

} // namespace corvaneui

using corvaneui::CorvaneEditor;
