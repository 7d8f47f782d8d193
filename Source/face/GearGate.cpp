#include "GearGate.h"

#include "CorvaneEditor.h"
#include "FaceRig.h"

namespace corvaneui
{

using marl::Palette;

namespace
{
    constexpr float sourceWidth = (float) faceRig.source.width;
    constexpr float knobRadius = (float) faceRig.knob.diameter / 2.0f;

    /** The knob art's box for a knob centre (u, v) at perspective scale s, source px. */
    juce::Rectangle<float> knobArtBox (float u, float v, float s)
    {
        const auto& knob = faceRig.knob;
        return { u - (float) knob.anchor.x * s, v - (float) knob.anchor.y * s,
                 (float) knob.size.width * s, (float) knob.size.height * s };
    }

    /** The knob shadow art's box for the same knob, source px: offset sideways as drawn, downwards
        with the knob's scale. */
    juce::Rectangle<float> shadowArtBox (float u, float v, float s)
    {
        const auto& shadow = faceRig.shadow;
        return { u + (float) shadow.offset.x - (float) shadow.centre.x * s, v + (float) shadow.offset.y * s - (float) shadow.centre.y * s,
                 (float) shadow.size.width * s, (float) shadow.size.height * s };
    }

    /** The grab and focus ring of the knob, source px. */
    juce::Rectangle<float> knobRing (float u, float v, float s)
    {
        return { u - knobRadius * s, v - knobRadius * s, 2.0f * knobRadius * s, 2.0f * knobRadius * s };
    }

    /** A source px box in component px, each of its numbers scaled alone. */
    juce::Rectangle<float> scaled (juce::Rectangle<float> r, float k)
    {
        return { r.getX() * k, r.getY() * k, r.getWidth() * k, r.getHeight() * k };
    }

    int nextGateRadioGroupId()
    {
        static std::atomic<int> counter { 31232 };
        return counter.fetch_add (1);
    }

    const char* const buttonTitles[] { "Neutral", "Gear 1", "Gear 2", "Gear 3", "Gear 4", "Gear 5", "Reverse" };

    const char* const buttonHelp[] {
        "Neutral: bypass. The voice passes through untouched, with no delay. Where a new Corvane starts.",
        "Gear 1: the slap. One short repeat at 110 milliseconds, tucked under the voice.",
        "Gear 2: a tight eighth note. Two quick repeats, slightly wide, ducked under the voice.",
        "Gear 3: the quarter-note vocal delay. Three or four repeats, filtered, ducked under the voice.",
        "Gear 4: the dotted-eighth ping-pong. About five repeats bouncing hard left and right, ducked under the voice.",
        "Gear 5: long and dark. Half-note repeats, each darker, wider and more blurred than the last.",
        "Reverse: the tape speeding up. Quarter-note repeats bouncing left and right, each a little higher and darker than the last."
    };

    CorvaneEditor* findEditor (const juce::Component& c)
    {
        return c.findParentComponentOfClass<CorvaneEditor>();
    }
}

GearGate::GearGate (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
{
    setTitle ("Gear");
    setDescription ("Gear");
    setHelpText (juce::String ("The gearstick. 1 to 5 are five delays, each longer, darker and wider than the last; "
                               "R is the tape speeding up, each repeat a little higher; N, the middle, is bypass. "
                               "Drag the stick through the gears, or press 1 to 5, R or N. ")
                 + "Double-click" + " to go back to N.");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);

    timer.callback = [this] { onTimerTick (juce::Time::getMillisecondCounterHiRes()); };

    parameter = state.getParameter (parameterID);

    if (parameter == nullptr)
        return;

    const int groupId = nextGateRadioGroupId();
    const auto choices = parameter->getAllValueStrings();

    for (int i = 0; i < std::min (choices.size(), StickModel::gearCount); ++i)
    {
        auto* button = gearButtons.add (new marl::ArtButton (choices[i]));
        button->setButtonText (choices[i]);
        button->setTitle (buttonTitles[i]);
        button->setDescription ("Gear: " + choices[i]);
        button->setHelpText (buttonHelp[i]);
        button->setRadioGroupId (groupId, juce::dontSendNotification);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->onClick = [this, i] { moveToGear (i); };
        button->addMouseListener (this, false);
        addAndMakeVisible (button);
    }

    attachment = std::make_unique<juce::ParameterAttachment> (
        *parameter, [this] (float value) { gearParameterChanged (value); }, state.undoManager);
    attachment->sendInitialUpdate();

    marl::tagControlParameter (*this, parameter);
}

GearGate::~GearGate()
{
    timer.stopTimer();
    attachment.reset();
}

//==============================================================================
void GearGate::attachFaceArt (marl::ArtKit* kitToUse, juce::Rectangle<int> logo,
                              const std::array<juce::Rectangle<int>, StickModel::gearCount>& marks)
{
    kit = kitToUse;
    logoArea = logo;

    for (int i = 0; i < gearButtons.size(); ++i)
    {
        gearButtons[i]->setBounds (marks[(size_t) i]);
        gearButtons[i]->setAlpha (0.0f);
    }

    rebuildDragNodes();
    repaint();
}

void GearGate::moveToGear (int index)
{
    if (index < 0 || index >= gearButtons.size())
        return;

    dragging = false;
    const auto p = StickModel::gearPosition (index);
    moveStickTo (p.x, p.y, index);
}

void GearGate::moveStickTo (float x, float y, int index)
{
    currentIndex = index;
    animating = false;
    targetIndex = index;

    path = StickModel::makePath (stickPosition(), { x, y }, [this] (GatePoint a, GatePoint b)
    {
        const auto ka = knobCentre (a.x, a.y).centre, kb = knobCentre (b.x, b.y).centre;
        return ka.getDistanceFrom (kb) / pathUnit();
    });

    if (path.totalLength < 0.5f)
    {
        stickX = x;
        stickY = y;
        repaintStickAreas();
        commitGear (index);
        return;
    }

    durationMs = StickModel::moveDurationMs (path.totalLength);
    startMs = juce::Time::getMillisecondCounterHiRes();
    animating = true;
    timer.startTimerHz (60);
}

void GearGate::commitGear (int index)
{
    currentIndex = index;

    for (int i = 0; i < gearButtons.size(); ++i)
        gearButtons[i]->setToggleState (i == index, juce::dontSendNotification);

    if (attachment != nullptr && parameter != nullptr
        && (int) StickModel::roundHalfEven (parameter->convertFrom0to1 (parameter->getValue())) != index)
        attachment->setValueAsCompleteGesture ((float) index);
}

void GearGate::gearParameterChanged (float value)
{
    int index = (int) StickModel::roundHalfEven (value);
    index = std::max (0, std::min (index, gearButtons.size() - 1));

    for (int i = 0; i < gearButtons.size(); ++i)
        gearButtons[i]->setToggleState (i == index, juce::dontSendNotification);

    if (! initialised)
    {
        initialised = true;
        currentIndex = index;
        const auto p = StickModel::gearPosition (index);
        stickX = p.x;
        stickY = p.y;
        repaint();
        return;
    }

    if (! dragging && index != currentIndex)
    {
        const auto p = StickModel::gearPosition (index);
        moveStickTo (p.x, p.y, index);
    }
}

void GearGate::onTimerTick (double nowMs)
{
    if (animating)
    {
        const double t = std::clamp ((nowMs - startMs) / durationMs, 0.0, 1.0);
        const auto distance = (float) (StickModel::ease (t) * path.totalLength);

        if (t >= 1.0)
        {
            const auto end = path.points[(size_t) path.pointCount - 1];
            stickX = end.x;
            stickY = end.y;
            animating = false;
            commitGear (targetIndex);
        }
        else
        {
            const auto p = path.pointAt (distance);
            stickX = p.x;
            stickY = p.y;
        }

        repaintStickAreas();
    }
    else if (dragging && dragTargetValid)
    {
        stepStickTowards (dragTarget, 0.22f);
        repaintStickAreas();
    }

    if (! animating && ! dragging)
        timer.stopTimer();
}

void GearGate::stepStickTowards (GatePoint target, float maxStep)
{
    const auto p = StickModel::stepTowards (stickPosition(), target, maxStep);
    stickX = p.x;
    stickY = p.y;
}

//==============================================================================
StickPose GearGate::stickPose (double x, double y) const
{
    return StickModel::stickPose (x, y);
}

GearGate::KnobPlace GearGate::knobCentre (float x, float y) const
{
    if (kit == nullptr)
        return { flatGearPoint (x, y), 1.0f };

    const auto pose = stickPose (x, y);
    const double k = getWidth() / (double) sourceWidth;
    return { { (float) (pose.u * k), (float) (pose.v * k) }, (float) pose.s };
}

juce::Point<float> GearGate::flatGearPoint (float x, float y) const
{
    const float m = vectorKnobSize / 2.0f + 4.0f;
    const float w = std::max ((float) getWidth() - 2.0f * m, 0.0f);
    const float h = std::max ((float) getHeight() - 2.0f * m, 0.0f);
    return { m + w / 2.0f + w * x / 2.0f, m + h / 2.0f + h * y / 2.0f };
}

float GearGate::pathUnit() const
{
    const float unit = kit != nullptr ? (float) getWidth() / sourceWidth
                                      : (float) std::max (std::min (getWidth(), getHeight()), 1) / 800.0f;
    return std::max (unit, 1e-6f);
}

float GearGate::knobRadiusUnit() const
{
    return kit != nullptr ? (float) getWidth() / sourceWidth : vectorKnobSize / (2.0f * knobRadius);
}

void GearGate::rebuildDragNodes()
{
    dragNodes.clear();
    dragNodes.reserve (261);

    auto add = [this] (float x, float y, int column)
    {
        const auto c = knobCentre (x, y).centre;
        dragNodes.push_back ({ x, y, c.x, c.y, column });
    };

    for (int i = 0; i <= 80; ++i)
        add ((float) i / 40.0f - 1.0f, 0.0f, 0);

    for (int c = -1; c <= 1; ++c)
        for (int j = 0; j <= 60; ++j)
            if (j != 30)
                add ((float) c, (float) j / 30.0f - 1.0f, c + 2);
}

namespace
{
    // The most a step of the stick can change, source px: the stick, boot and knob, and the printed H.
    const juce::Rectangle<float> stickArea (430, 300, 500, 724);
    const juce::Rectangle<float> printedHArea (935, 645, 180, 140);

    juce::Rectangle<int> toComponent (juce::Rectangle<float> source, float k)
    {
        return source.transformedBy (juce::AffineTransform::scale (k)).getSmallestIntegerContainer();
    }
}

void GearGate::repaintStickAreas()
{
    for (const auto& area : stickRepaintAreas())
        repaint (area);
}

juce::RectangleList<int> GearGate::stickRepaintAreas() const
{
    if (kit == nullptr)
        return juce::RectangleList<int> (getLocalBounds());

    const float k = (float) getWidth() / sourceWidth;
    const auto maxStick = toComponent (stickArea, k), maxDot = toComponent (printedHArea, k);

    if (! paintedStick.has_value())
    {
        juce::RectangleList<int> all (maxStick);
        all.add (maxDot);
        return all;
    }

    const auto now = stickPosition();
    juce::RectangleList<int> areas (toComponent (stickDrawnBounds (*paintedStick).getUnion (stickDrawnBounds (now)), k)
                                        .expanded (1).getIntersection (maxStick));
    areas.add (toComponent (printedDotBounds (*paintedStick).getUnion (printedDotBounds (now)), k)
                   .expanded (1).getIntersection (maxDot));
    return areas;
}

juce::Rectangle<float> GearGate::stickDrawnBounds (GatePoint p) const
{
    const auto boot = bootWarp.lastDrawArea();
    const float k = (float) getWidth() / sourceWidth;

    // Without a warped boot on screen the boot's place is not known: all of the stick's area.
    if (boot.isEmpty() || k <= 0.0f)
        return stickArea;

    const auto pose = stickPose (p.x, p.y);
    const auto s = (float) pose.s, u = (float) pose.u, v = (float) pose.v;
    const auto hx = (float) pose.hx, hy = (float) pose.hy;

    const auto knob = knobArtBox (u, v, s);
    const auto shadow = shadowArtBox (u, v, s);
    const auto ring = knobRing (u, v, s).expanded (2.0f / k);
    // The lever (68 wide, reaching 14 below the hole), its dark mouth and the boot's lip over it.
    const auto lever = juce::Rectangle<float>::leftTopRightBottom (std::min (hx, u), std::min (hy, v),
                                                                   std::max (hx, u), std::max (hy, v)).expanded (40.0f);
    const juce::Rectangle<float> lip (hx - 70, hy - 40, 140, 101);

    return boot.transformedBy (juce::AffineTransform::scale (1.0f / k))
               .getUnion (knob).getUnion (shadow).getUnion (ring).getUnion (lever).getUnion (lip);
}

juce::Rectangle<float> GearGate::printedDotBounds (GatePoint p) const
{
    const auto dot = StickModel::printedDot (p.x, p.y);
    // Radius 7.5 and half the outline (one source px).
    return juce::Rectangle<float> ((float) dot[0] - 9.0f, (float) dot[1] - 9.0f, 18.0f, 18.0f);
}

juce::Rectangle<int> GearGate::opaqueBootArea (float physicalScale) const
{
    if (kit == nullptr || kit->panel == nullptr || ! isVisible())
        return {};

    auto* boot = kit->find ("boot");

    if (boot == nullptr)
        return {};

    const auto& panelImage = kit->panel->imageForScale (physicalScale);
    const auto& bootImage = boot->imageForScale (physicalScale);

    // The warped output and the unwarped fallback are both as opaque as the boot picture.
    if (! panelImage.isValid() || ! bootImage.isValid() || ! marl::isOpaque (bootImage))
        return {};

    const auto area = BootWarp::drawArea (bootImage, panelImage.getWidth() / (double) sourceWidth,
                                          (double) getWidth() / sourceWidth);
    const auto left = (int) std::ceil (area.getX()), top = (int) std::ceil (area.getY());
    const auto right = (int) std::floor (area.getRight()), bottom = (int) std::floor (area.getBottom());

    if (right - left <= 2 || bottom - top <= 2)
        return {};

    return juce::Rectangle<int> (left, top, right - left, bottom - top).reduced (1);
}

bool GearGate::editorShowsFocus() const
{
    if (auto* editor = findEditor (*this))
        return editor->isKeyboardFocusShown();

    return true;
}

//==============================================================================
bool GearGate::nearKnob (juce::Point<float> point, float factor) const
{
    const auto knob = knobCentre (stickX, stickY);
    return point.getDistanceFrom (knob.centre) <= knobRadius * knob.scale * factor * knobRadiusUnit();
}

void GearGate::mouseMove (const juce::MouseEvent& e)
{
    if (e.originalComponent != this || dragging)
        return;

    setMouseCursor (nearKnob (e.position, 1.0f) ? juce::MouseCursor::DraggingHandCursor
                                                : juce::MouseCursor::NormalCursor);
}

void GearGate::mouseDown (const juce::MouseEvent& e)
{
    if (e.originalComponent != this || ! nearKnob (e.position, 1.05f))
        return;

    animating = false;
    dragTargetValid = false;
    dragging = true;
    grabOffset = e.position - knobCentre (stickX, stickY).centre;
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    timer.startTimerHz (60);
}

void GearGate::mouseDrag (const juce::MouseEvent& e)
{
    if (e.originalComponent != this || ! dragging)
        return;

    const auto wanted = e.position - grabOffset;
    const int ownColumn = std::abs (stickY) < 1e-6f ? 0 : (int) StickModel::roundHalfEven (stickX) + 2;
    const float bias = 18.0f * pathUnit();

    const DragNode* best = nullptr;
    float bestScore = 0.0f;

    for (const auto& node : dragNodes)
    {
        float score = wanted.getDistanceFrom ({ node.screenX, node.screenY });

        if (node.column == ownColumn)
            score -= bias;

        if (best == nullptr || score < bestScore)
        {
            best = &node;
            bestScore = score;
        }
    }

    dragTarget = best != nullptr ? GatePoint { best->gateX, best->gateY } : stickPosition();
    dragTargetValid = true;

    if (! timer.isTimerRunning())
        timer.startTimerHz (60);
}

void GearGate::mouseUp (const juce::MouseEvent& e)
{
    if (e.originalComponent != this || ! dragging)
        return;

    dragging = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (std::abs (stickY) >= 0.5f)
    {
        const float c = (float) std::clamp (StickModel::roundHalfEven (stickX), -1.0, 1.0);
        const float r = stickY > 0 ? 1.0f : -1.0f;
        moveStickTo (c, r, StickModel::gearIndexAt (c, r));
    }
    else
    {
        moveStickTo (0.0f, 0.0f, 0);
    }
}

void GearGate::mouseDoubleClick (const juce::MouseEvent&)
{
    dragging = false;

    if (! gearButtons.isEmpty())
        moveStickTo (0.0f, 0.0f, 0);
}

bool GearGate::hitTest (int x, int y)
{
    if (! logoArea.isEmpty() && logoArea.contains (x, y))
        return false;

    return juce::Component::hitTest (x, y);
}

bool GearGate::keyPressed (const juce::KeyPress& key)
{
    if (auto* editor = findEditor (*this))
        editor->setKeyboardFocusShown (true);

    const auto character = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());
    int index = -1;

    if (character >= '1' && character <= '5')
        index = (int) (character - '0');
    else if (character == 'R')
        index = 6;
    else if (character == 'N')
        index = 0;
    else
        return false;

    if (index < gearButtons.size())
    {
        dragging = false;
        const auto p = StickModel::gearPosition (index);
        moveStickTo (p.x, p.y, index);
    }

    return true;
}

void GearGate::resized()
{
    if (kit == nullptr)
    {
        vectorKnobSize = std::clamp ((float) std::min (getWidth(), getHeight()) * 0.17f, 28.0f, 64.0f);
        const int d = (int) StickModel::roundHalfEven (vectorKnobSize);

        for (int i = 0; i < gearButtons.size(); ++i)
        {
            const auto g = StickModel::gearPosition (i);
            const auto p = flatGearPoint (g.x, g.y);
            gearButtons[i]->setBounds ((int) p.x - d / 2, (int) p.y - d / 2, d, d);
        }
    }

    rebuildDragNodes();
}

//==============================================================================
void GearGate::paint (juce::Graphics& g)
{
    if (kit == nullptr)
        paintVectorGate (g);
    else
        paintArtFace (g);
}

void GearGate::paintOverChildren (juce::Graphics& g)
{
    if (kit == nullptr)
        paintVectorKnob (g);

    auto* editor = findEditor (*this);

    if (editor != nullptr && ! editor->isKeyboardFocusShown())
        return;

    for (auto* button : gearButtons)
    {
        if (! button->hasKeyboardFocus (false))
            continue;

        const auto b = button->getBounds().toFloat();
        g.setColour (Palette::accent.withAlpha (0.8f));
        g.drawEllipse (b.getX() + 2, b.getY() + 2, std::max (b.getWidth() - 4, 0.0f),
                       std::max (b.getHeight() - 4, 0.0f), 2.0f);
    }
}

void GearGate::paintVectorGate (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (Palette::surface);
    g.fillRoundedRectangle (bounds, 14.0f);
    g.setColour (Palette::line);
    g.drawRoundedRectangle (bounds.getX() + 1, bounds.getY() + 1, std::max (bounds.getWidth() - 2, 0.0f),
                            std::max (bounds.getHeight() - 2, 0.0f), 14.0f, 2.0f);

    const float f = std::max (vectorKnobSize * 0.28f, 6.0f);
    const float half = f / 2.0f;
    juce::Path gate;

    for (int c = -1; c <= 1; ++c)
    {
        const auto p1 = flatGearPoint ((float) c, -1.0f), p2 = flatGearPoint ((float) c, 1.0f);
        gate.addRoundedRectangle (p1.x - half, p1.y, f, p2.y - p1.y, half);
    }

    const auto q1 = flatGearPoint (-1.0f, 0.0f), q2 = flatGearPoint (1.0f, 0.0f);
    gate.addRoundedRectangle (q1.x, q1.y - half, q2.x - q1.x, f, half);

    g.setColour (Palette::background);
    g.fillPath (gate);
    g.setColour (Palette::line.darker (0.4f));
    g.strokePath (gate, juce::PathStrokeType (1.5f));
}

void GearGate::paintVectorKnob (juce::Graphics& g)
{
    const auto c = knobCentre (stickX, stickY).centre;
    const float r = vectorKnobSize * 0.42f;

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (c.x - r + 2, c.y - r + 3, 2 * r, 2 * r);

    g.setGradientFill (juce::ColourGradient (Palette::accent.brighter (0.35f), c.x - 0.4f * r, c.y - 0.5f * r,
                                             Palette::accentDeep, c.x + r, c.y + r, true));
    g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);

    const int gear = StickModel::gearIndexAt (stickX, stickY);

    if (! animating && ! dragging && gear >= 0 && gear < gearButtons.size())
    {
        g.setColour (Palette::text);
        g.setFont (marl::boldFont (1.1f * r));
        g.drawText (gearButtons[gear]->getButtonText(), juce::Rectangle<float> (c.x - r, c.y - r, 2 * r, 2 * r),
                    juce::Justification::centred, true);
    }
}

void GearGate::paintArtFace (juce::Graphics& g)
{
    paintedStick = stickPosition();

    const float k = (float) getWidth() / sourceWidth;
    const float scale = kit->physicalScale (g);
    const auto pose = stickPose (stickX, stickY);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The boot, warped so that its hole follows the lever.
    if (auto* boot = kit->find ("boot"); boot != nullptr && kit->panel != nullptr)
    {
        const auto& panelImage = kit->panel->imageForScale (scale);
        const auto& bootImage = boot->imageForScale (scale);
        auto* weightArt = kit->find ("bootweight");
        const juce::Image noWeight;
        const auto& weightImage = weightArt != nullptr ? weightArt->imageForScale (scale) : noWeight;

        if (panelImage.isValid())
            bootWarp.draw (g, bootImage, weightImage, panelImage.getWidth() / (double) sourceWidth, k, stickPosition());
    }

    paintLever (g, pose, scale, k);

    const auto s = (float) pose.s;
    const auto u = (float) pose.u, v = (float) pose.v;

    if (auto* shadow = kit->find ("knobshadow"))
        shadow->drawMoving (g, scaled (shadowArtBox (u, v, s), k), scale);

    if (auto* knob = kit->find ("knob"))
        knob->drawMoving (g, scaled (knobArtBox (u, v, s), k), scale);

    paintPrintedDot (g, k);

    if (hasKeyboardFocus (false) && editorShowsFocus())
    {
        g.setColour (Palette::accent.withAlpha (0.6f));
        g.drawRoundedRectangle (scaled (knobRing (u, v, s), k), knobRadius * s * k, 2.0f);
    }
}

void GearGate::paintLever (juce::Graphics& g, const StickPose& pose, float scale, float k)
{
    auto* lever = kit->find ("lever");

    if (lever == nullptr)
        return;

    const double dx = pose.u - pose.hx, dy = pose.v - pose.hy;
    const auto length = (float) std::hypot (dx, dy);
    const auto& image = lever->imageForScale (scale);

    if (length <= 1.0f || ! image.isValid())
        return;

    const auto toFace = juce::AffineTransform::rotation ((float) std::atan2 (dx, -dy))
                            .translated ((float) pose.hx, (float) pose.hy)
                            .scaled (k);

    // The lever reaches 14 source px below the hole into the boot's mouth (a little less than
    // the rig's mouth shadow depth of 16: the darkening below covers the rest).
    const auto leverWidth = (float) faceRig.lever.width;
    const auto leverTransform = juce::AffineTransform::scale (leverWidth / (float) image.getWidth(),
                                                              (length + 14.0f) / (float) image.getHeight())
                                    .translated (-leverWidth / 2.0f, -length)
                                    .followedBy (toFace);
    marl::device::drawSmooth (g, image, leverTransform);

    {
        // The clip is first cut to the mouth's upright bounds: filled under a rotation, the
        // rectangle becomes a path whose edge table spans the clip's rows, and over the whole face
        // that is a screen-sized table.
        const juce::Rectangle<float> mouthArea (-32.0f, -14.0f, 64.0f, 28.0f);
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (mouthArea.transformedBy (toFace).getSmallestIntegerContainer().expanded (1));
        g.addTransform (toFace);
        const juce::Colour mouth (8, 8, 10);
        g.setGradientFill (juce::ColourGradient (mouth.withAlpha (0.0f), 0.0f, -14.0f,
                                                 mouth.withAlpha (0.85f), 0.0f, 14.0f, false));
        g.fillRect (mouthArea);
    }

    paintBootLip (g, pose, k);
}

void GearGate::paintBootLip (juce::Graphics& g, const StickPose& pose, float k)
{
    const auto area = bootWarp.lastDrawArea();

    if (! bootWarp.output().isValid() || area.isEmpty())
        return;

    const auto hx = (float) pose.hx, hy = (float) pose.hy;
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (juce::Rectangle<float> ((hx - 70) * k, (hy + 1) * k, 140 * k, 60 * k).getSmallestIntegerContainer());

    juce::Path rim;
    rim.setUsingNonZeroWinding (false);
    rim.addEllipse (hx - 54, hy - 38, 108, 80);
    rim.addEllipse (hx - 31, hy - 22, 62, 38);
    g.reduceClipRegion (rim, juce::AffineTransform::scale (k));

    g.drawImage (bootWarp.output(), area, juce::RectanglePlacement::stretchToFit);
}

void GearGate::paintPrintedDot (juce::Graphics& g, float k)
{
    const auto dot = StickModel::printedDot (stickX, stickY);
    const auto x = (float) dot[0] * k, y = (float) dot[1] * k, r = (float) faceRig.printedH.dotRadius * k;

    g.setColour (juce::Colour (0xffd42a1e));
    g.fillEllipse (x - r, y - r, 2 * r, 2 * r);
    g.setColour (juce::Colour (40, 10, 8).withAlpha (0.75f));
    g.drawEllipse (x - r, y - r, 2 * r, 2 * r, 2.0f * k);
}

} // namespace corvaneui
