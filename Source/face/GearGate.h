#pragma once

#include <optional>

#include <marl/marl.h>

#include <array>
#include <vector>

#include "BootWarp.h"
#include "StickModel.h"

namespace corvaneui
{

/** A point of the gate where the dragged stick may be sent, with the knob's place on screen. */
struct DragNode
{
    float gateX = 0, gateY = 0;
    float screenX = 0, screenY = 0;
    juce::int32 column = 0;   // 0 on the bar, c + 2 in slot c
};

/** The gear stick: bound to the "gear" parameter, it shows the stick at its gear and lets the user
    change gear by dragging the knob through the gate, clicking a printed mark, double-clicking
    (back to N) or typing 1 to 5, R or N. The stick only moves along the slots and the cross bar; the
    parameter changes when the stick arrives, as one complete gesture.

    With the face art it covers the whole face and paints a 3D-modelled stick (warped boot, lever,
    knob and shadow, the red dot on the printed H); without art it paints a plain vector gate. */
class GearGate : public juce::Component
{
public:
    GearGate (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID);
    ~GearGate() override;

    /** Switches to the painted face: the kit, the logo rectangle the gate leaves to the badge, and
        the click targets of the seven gears (N, 1, 2, 3, 4, 5, R), all gate-relative. */
    void attachFaceArt (marl::ArtKit* kitToUse, juce::Rectangle<int> logo,
                        const std::array<juce::Rectangle<int>, StickModel::gearCount>& marks);

    void moveToGear (int index);
    void moveStickTo (float x, float y, int index);
    void commitGear (int index);
    void gearParameterChanged (float value);
    void onTimerTick (double nowMs);
    void stepStickTowards (GatePoint target, float maxStep);

    StickPose stickPose (double x, double y) const;

    struct KnobPlace
    {
        juce::Point<float> centre;
        float scale = 1.0f;
    };
    /** The knob's centre in component px and its perspective scale. */
    KnobPlace knobCentre (float x, float y) const;
    /** Gate coordinates on the vector face. */
    juce::Point<float> flatGearPoint (float x, float y) const;

    void rebuildDragNodes();
    void repaintStickAreas();

    /** What one step of the stick repaints, gate-relative: on the painted face what was drawn for the
        position last painted and what will be drawn for the current one (boot, lever, shadow and
        knob; the red dot), each within its own area of the stick and of the printed H. The whole
        gate on the vector face. */
    juce::RectangleList<int> stickRepaintAreas() const;

    /** Where the painted face's boot covers the gate with opaque pixels when the art is drawn at
        the given physical scale (gate-relative, kept one pixel inside the boot's edge); empty when
        the boot is not drawn or its picture has an alpha channel. A parent painting under the gate
        can leave this area out. */
    juce::Rectangle<int> opaqueBootArea (float physicalScale) const;
    bool editorShowsFocus() const;

    /** Component px per path unit (source px on the painted face). */
    float pathUnit() const;

    GatePoint stickPosition() const noexcept           { return { stickX, stickY }; }
    int getCurrentIndex() const noexcept               { return currentIndex; }
    bool isAnimating() const noexcept                  { return animating; }
    bool isDragging() const noexcept                   { return dragging; }
    bool isTimerRunning() const noexcept               { return timer.isTimerRunning(); }
    double getMoveDurationMs() const noexcept          { return durationMs; }
    double getMoveStartMs() const noexcept             { return startMs; }
    int getPathPointCount() const noexcept             { return path.pointCount; }
    const StickModel::Path& getPath() const noexcept   { return path; }
    const std::vector<DragNode>& getDragNodes() const noexcept { return dragNodes; }
    int getNumGearButtons() const noexcept             { return gearButtons.size(); }
    marl::ArtButton* getGearButton (int index) const noexcept { return gearButtons[index]; }
    float getVectorKnobSize() const noexcept           { return vectorKnobSize; }
    const BootWarp& getBootWarp() const noexcept       { return bootWarp; }
    bool hasFaceArt() const noexcept                   { return kit != nullptr; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    bool nearKnob (juce::Point<float> point, float factor) const;
    float knobRadiusUnit() const;
    void paintVectorGate (juce::Graphics&);
    void paintVectorKnob (juce::Graphics&);
    void paintArtFace (juce::Graphics&);
    void paintLever (juce::Graphics&, const StickPose&, float scale, float k);
    void paintBootLip (juce::Graphics&, const StickPose&, float k);
    void paintPrintedDot (juce::Graphics&, float k);
    juce::Rectangle<float> stickDrawnBounds (GatePoint) const;
    juce::Rectangle<float> printedDotBounds (GatePoint) const;

    juce::RangedAudioParameter* parameter = nullptr;
    juce::OwnedArray<marl::ArtButton> gearButtons;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    marl::ArtKit* kit = nullptr;
    juce::Rectangle<int> logoArea;
    float stickX = 0.0f, stickY = 0.0f;
    int currentIndex = 0;
    bool initialised = false;
    bool animating = false;
    StickModel::Path path;
    double durationMs = 0.0;
    double startMs = 0.0;
    int targetIndex = 0;
    bool dragging = false;
    bool dragTargetValid = false;
    juce::Point<float> grabOffset;
    GatePoint dragTarget;
    std::vector<DragNode> dragNodes;
    BootWarp bootWarp;
    std::optional<GatePoint> paintedStick;   // where the stick was when the face was last painted
    marl::TimedCallback timer;
    float vectorKnobSize = 40.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GearGate)
};

} // namespace corvaneui
