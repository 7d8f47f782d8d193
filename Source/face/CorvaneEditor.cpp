#include "CorvaneEditor.h"

#include "CorvaneProcessor.h"
#include "FaceRig.h"
#include <BinaryData.h>

namespace corvaneui
{

using marl::Palette;

namespace
{
    constexpr float sourceToDesign = 0.46875f;
    constexpr float sourceWidth = (float) faceRig.source.width;

    const char* const markNames[] { "printN", "print1", "print2", "print3", "print4", "print5", "printR" };

    const char* const blendHelp = "How much of the echoes: the middle is the gear's own level, cold is none, hot is more. "
                                  "The dry voice never changes.";
    const char* const blendFaceHelp = " On the face it is the heater slider: cold blue on the left, hot red on the right. "
                                      "Drag the tab; the left and right arrow keys move it too.";
    const char* const modeHelp = "Send: echoes only, for a delay on an aux. Insert: the voice and its echoes.";

    int roundEven (float value) { return (int) StickModel::roundHalfEven (value); }

    /** A box of the face picture, in design px. */
    juce::Rectangle<float> designBox (const FaceRig::Box& box)
    {
        return { (float) box.left * sourceToDesign, (float) box.top * sourceToDesign,
                 (float) box.width() * sourceToDesign, (float) box.height() * sourceToDesign };
    }
}

marl::ArtSource CorvaneEditor::artSource()
{
    return { BinaryData::namedResourceList, BinaryData::namedResourceListSize, &BinaryData::getNamedResource };
}

CorvaneEditor::CorvaneEditor (CorvaneProcessor& p) : CorvaneEditor (p, artSource()) {}

CorvaneEditor::CorvaneEditor (CorvaneProcessor& p, const marl::ArtSource& source)
    : marl::EditorBase (p, source, designWidth, designHeight),
      processor (p),
      gate (p.parameters, "gear"),
      modeGroup (p.parameters, "mode", "Insert or send"),
      insertKey ("Insert"),
      sendKey ("Send")
{
    blendSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    blendSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    auto* blendParameter = processor.parameters.getParameter ("blend");

    if (blendParameter != nullptr)
        blendSliderAttachment = std::make_unique<juce::SliderParameterAttachment> (*blendParameter, blendSlider,
                                                                                   processor.parameters.undoManager);

    keyboardFocusShown = false;
    modeIsSend = false;
    shownBlend = 50.0f;

    blendSlider.setTitle ("Blend");
    marl::tagControlParameter (blendSlider, blendParameter);
    blendSlider.setDescription ("Blend");
    blendSlider.setHelpText (blendHelp);
    blendSlider.setDoubleClickReturnValue (true, 50.0);
    blendSlider.setWantsKeyboardFocus (true);
    modeGroup.setHelpTextForAll (modeHelp);

    faceComplete = artKit.panel != nullptr;

    for (auto* name : { "tab", "keydown", "keyup", "boot", "bootweight", "lever", "knob", "knobshadow" })
        faceComplete = faceComplete && artKit.find (name) != nullptr;

    if (faceComplete)
    {
        setupFace();
    }
    else
    {
        blendSlider.setLookAndFeel (&heaterLook);
        blendSlider.setMouseDragSensitivity (300);
        addAndMakeVisible (gate);
        addAndMakeVisible (blendSlider);
        addAndMakeVisible (modeGroup);
    }

    addMouseListener (this, true);
    setUpWindowSize();
}

CorvaneEditor::~CorvaneEditor()
{
    blendSlider.setLookAndFeel (nullptr);
    removeMouseListener (this);
}

void CorvaneEditor::setupFace()
{
    faceSliderLook.thumbRadiusFraction = 0.068292685f;
    blendSlider.setLookAndFeel (&faceSliderLook);
    blendSlider.setHelpText (blendSlider.getHelpText() + blendFaceHelp);

    insertKey.setTitle ("Insert");
    insertKey.setDescription ("Insert or send: Insert");
    insertKey.setHelpText ("Insert: the voice and its echoes. Key I.");
    sendKey.setTitle ("Send");
    sendKey.setDescription ("Insert or send: Send");
    sendKey.setHelpText ("Send: echoes only, for a delay on an aux. Key S.");

    auto* modeParameter = processor.parameters.getParameter ("mode");
    int choice = 0;

    for (auto* key : { &insertKey, &sendKey })
    {
        key->setClickingTogglesState (false);
        key->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        key->setWantsKeyboardFocus (true);
        marl::tagControlParameter (*key, modeParameter);
        key->onClick = [this, choice] { setMode (choice); };
        ++choice;
    }

    if (modeParameter != nullptr)
    {
        modeAttachment = std::make_unique<juce::ParameterAttachment> (*modeParameter, [this] (float value)
        {
            modeIsSend = value > 0.5f;
            insertKey.setToggleState (! modeIsSend, juce::dontSendNotification);
            sendKey.setToggleState (modeIsSend, juce::dontSendNotification);
            repaint();
        }, processor.parameters.undoManager);
        modeAttachment->sendInitialUpdate();
    }

    if (auto* blendParameter = processor.parameters.getParameter ("blend"))
    {
        blendAttachment = std::make_unique<juce::ParameterAttachment> (*blendParameter, [this] (float value)
        {
            shownBlend = value;
            repaint();
        }, processor.parameters.undoManager);
        blendAttachment->sendInitialUpdate();
    }

    addAndMakeVisible (gate);
    addAndMakeVisible (blendSlider);
    addAndMakeVisible (insertKey);
    addAndMakeVisible (sendKey);
}

//==============================================================================
void CorvaneEditor::setKeyboardFocusShown (bool shouldShow)
{
    if (keyboardFocusShown == shouldShow)
        return;

    keyboardFocusShown = shouldShow;
    repaint();
}

void CorvaneEditor::setMode (int choice)
{
    if (modeAttachment != nullptr)
        modeAttachment->setValueAsCompleteGesture ((float) choice);
}

void CorvaneEditor::nudgeBlend (float delta)
{
    auto* parameter = processor.parameters.getParameter ("blend");

    if (parameter == nullptr)
        return;

    const float value = parameter->convertFrom0to1 (parameter->getValue());
    const float target = juce::jlimit (0.0f, 100.0f, value + delta);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (target));
    parameter->endChangeGesture();
}

void CorvaneEditor::mouseDown (const juce::MouseEvent&)
{
    setKeyboardFocusShown (false);
}

bool CorvaneEditor::keyPressed (const juce::KeyPress& key)
{
    setKeyboardFocusShown (true);

    if (! faceComplete)
        return false;

    if (key.getKeyCode() == juce::KeyPress::leftKey)
    {
        nudgeBlend (-5.0f);
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::rightKey)
    {
        nudgeBlend (5.0f);
        return true;
    }

    const auto character = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());

    if (character == 'I' || character == 'S')
    {
        setMode (character == 'S' ? 1 : 0);
        return true;
    }

    return gate.keyPressed (key);
}

//==============================================================================
void CorvaneEditor::layoutContent (juce::Rectangle<int> content)
{
    if (faceComplete)
        layoutPaintedFace();
    else
        layoutVectorFace (content);
}

void CorvaneEditor::layoutPaintedFace()
{
    const auto face = faceBounds();
    gate.setBounds (face);

    std::array<juce::Rectangle<int>, StickModel::gearCount> marks;

    for (size_t i = 0; i < marks.size(); ++i)
        marks[i] = layoutBounds (markNames[i], {}) - face.getPosition();

    const auto logo = layoutBounds ("logo", { 670.0f, 430.0f, 44.0f, 44.0f }) - face.getPosition();
    gate.attachFaceArt (&artKit, logo, marks);

    blendSlider.setBounds (layoutBounds ("blend", designBox (faceRig.tab.hit)));
    insertKey.setBounds (layoutBounds ("insert", designBox (faceRig.keys.insert)));
    sendKey.setBounds (layoutBounds ("send", designBox (faceRig.keys.send)));
}

void CorvaneEditor::layoutVectorFace (juce::Rectangle<int> content)
{
    const int x = content.getX(), y = content.getY(), w = content.getWidth(), h = content.getHeight();
    const float s = faceScale();

    const int e = std::min (w, roundEven (0.56f * (float) w));
    const int gx = std::min (w - e, roundEven (14 * s));
    blendPanelArea = { x + e + gx, y, w - e - gx, h };

    const int lg = std::min (h, roundEven (20 * s));
    const int gy = std::min (h - lg, roundEven (4 * s));
    gearLabelArea = { x, y, e, lg };
    gate.setBounds (x, y + lg + gy, e, h - lg - gy);

    const int pad = roundEven (16 * s), top = roundEven (14 * s);
    const int xi = x + e + gx + pad;
    int wi = w - e - gx - 2 * pad;
    int hi = h - 2 * top;
    if (wi < 1) wi = 0;
    if (hi < 1) hi = 0;

    const int lb = std::min (hi, roundEven (20 * s));
    blendLabelArea = { xi, y + top, wi, lb };
    const int g2 = std::min (hi - lb, roundEven (6 * s));
    const int ys = y + top + lb + g2;
    const int hs = std::min (hi - lb - g2, roundEven (54 * s));
    blendSlider.setBounds (xi, ys, wi, hs);

    const int rest = hi - lb - g2 - hs;
    const int lc = std::min (rest, pad);
    coldLabelArea = { xi, ys + hs, wi / 2, lc };
    hotLabelArea = { xi + wi / 2, ys + hs, wi - wi / 2, lc };

    const int gm = std::min (rest - lc, roundEven (26 * s));
    modeGroup.setBounds (xi, ys + hs + lc + gm, wi, std::min (rest - lc - gm, roundEven (40 * s)));
}

//==============================================================================
void CorvaneEditor::paint (juce::Graphics& g)
{
    {
        // The gate paints the boot over this area with opaque pixels first thing: the panel
        // underneath would never show.
        juce::Graphics::ScopedSaveState state (g);

        if (faceComplete)
            if (const auto boot = gate.opaqueBootArea (artKit.physicalScale (g)); ! boot.isEmpty())
                g.excludeClipRegion (boot + gate.getPosition());

        if (! g.getClipBounds().isEmpty())
            marl::EditorBase::paint (g);
    }

    if (faceComplete)
        paintPaintedFace (g);
    else
        paintVectorFace (g);
}

juce::Rectangle<float> CorvaneEditor::tabArea (float blend) const
{
    const auto face = faceBounds().toFloat();
    const float k = face.getWidth() / sourceWidth;
    const auto& tab = faceRig.tab;
    const float travel = (float) (tab.travelTo - tab.travelFrom);
    const float pointerInArt = (float) (tab.pointerX - tab.box.left);
    return { (blend * travel / 100.0f + (float) tab.travelFrom - pointerInArt) * k + face.getX(), (float) tab.box.top * k + face.getY(),
             (float) tab.box.width() * k, (float) tab.box.height() * k };
}

void CorvaneEditor::paintPaintedFace (juce::Graphics& g)
{
    const auto face = faceBounds().toFloat();
    const float k = face.getWidth() / sourceWidth;
    const float scale = artKit.physicalScale (g);

    auto keyBox = [&] (const FaceRig::Box& box) {
        return juce::Rectangle<float> ((float) box.left * k + face.getX(), (float) box.top * k + face.getY(),
                                       (float) box.width() * k, (float) box.height() * k);
    };

    if (auto* tab = artKit.find ("tab"))
        tab->draw (g, tabArea (shownBlend), scale);

    auto* down = artKit.find ("keydown");
    auto* up = artKit.find ("keyup");

    if (auto* art = modeIsSend ? up : down)
        art->draw (g, keyBox (faceRig.keys.insert), scale);

    if (auto* art = modeIsSend ? down : up)
        art->draw (g, keyBox (faceRig.keys.send), scale);
}

void CorvaneEditor::paintVectorFace (juce::Graphics& g)
{
    const float s = faceScale();
    const auto panel = blendPanelArea.toFloat();

    g.setColour (Palette::surface.brighter (0.06f));
    g.fillRoundedRectangle (panel, 12 * s);
    g.setColour (Palette::line);
    g.drawRoundedRectangle (panel.getX() + 1, panel.getY() + 1, std::max (panel.getWidth() - 2, 0.0f),
                            std::max (panel.getHeight() - 2, 0.0f), 12 * s, 1.5f);

    g.setColour (Palette::textDim);
    g.setFont (marl::plainFont (13 * s));
    g.drawText ("BLEND", blendLabelArea, juce::Justification::centredLeft, true);
    g.drawText ("GEAR", gearLabelArea, juce::Justification::centredLeft, true);

    g.setFont (marl::plainFont (11 * s));
    g.setColour (juce::Colour (0xff3d7fd9).brighter (0.3f));
    g.drawText ("COLD", coldLabelArea, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xffe0442e).brighter (0.2f));
    g.drawText ("HOT", hotLabelArea, juce::Justification::centredRight, true);
}

} // namespace corvaneui
