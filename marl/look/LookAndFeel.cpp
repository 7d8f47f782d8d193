/*
 * Draws buttons, toggles and rotary sliders from the art kit's pictures where they exist and from
 * Palette shapes where they do not, and settles where menus open. Each drawing method tries its
 * picture first and falls through to the next way of drawing when the kit, the picture or the
 * frame cannot serve. The kit pointer is set from outside, as EditorBase does, and has to stay
 * valid while this object paints. Pictures are requested at the kit's physical scale for the
 * current graphics context.
 */
namespace marl
{

LookAndFeel::LookAndFeel()
{
    // These are defaults: a colour set on a component itself wins, as with the about panel's
    // dimmed labels. The button and knob drawing below reads Palette directly, so a new button or
    // knob colour has to be changed there too.
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::Slider::rotarySliderFillColourId, Palette::accent);
    setColour (juce::Slider::rotarySliderOutlineColourId, Palette::accentDeep);
    setColour (juce::Slider::thumbColourId, Palette::text);
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::TextButton::buttonColourId, Palette::surface);
    setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::background);
    setColour (juce::ToggleButton::textColourId, Palette::text);
    setColour (juce::ToggleButton::tickColourId, Palette::accent);
    setColour (juce::ComboBox::backgroundColourId, Palette::surface);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::outlineColourId, Palette::line);
    setColour (juce::PopupMenu::backgroundColourId, Palette::surface);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::accent);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::background);
}

LookAndFeel::~LookAndFeel() = default;

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto bounds = button.getLocalBounds();
    const juce::Rectangle<float> box ((float) bounds.getX() + 1.0f, (float) bounds.getY() + 1.0f,
                                      (float) juce::jmax (0, bounds.getWidth() - 2),
                                      (float) juce::jmax (0, bounds.getHeight() - 2));
    const bool on = button.getToggleState();

    if (kit != nullptr && kit->button != nullptr)
    {
        const int frameCount = kit->description.frames ("button", 2);
        // Frame 0 is off, 1 is pressed or on, and 2, if the strip has it, is hovered while off. A
        // pressed or switched-on button keeps frame 1 under the pointer.
        int frame = (down || on) ? 1 : 0;

        if (frameCount > 2 && highlighted && frame == 0)
            frame = 2;

        // The minimum keeps a strip of one frame at frame 0. If drawFrame reports false, the drawn
        // shape below takes over.
        if (kit->button->drawFrame (g, box, kit->physicalScale (g), juce::jmin (frame, frameCount - 1), frameCount))
            return;
    }

    auto colour = on ? Palette::accent : Palette::surface;

    if (down)
        colour = colour.darker (0.2f);
    else if (highlighted)
        colour = colour.brighter (0.08f);

    g.setColour (colour);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (Palette::line);
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto box = button.getLocalBounds().toFloat();

    if (kit != nullptr && kit->toggle != nullptr)
    {
        const int frameCount = kit->description.frames ("toggle", 2);
        const int frame = juce::jmin (button.getToggleState() ? 1 : 0, frameCount - 1);

        if (kit->toggle->drawFrame (g, box, kit->physicalScale (g), frame, frameCount))
        {
            if (highlighted && ! down)
            {
                g.setColour (Palette::text.withAlpha (0.08f));
                g.fillRoundedRectangle (box, 4.0f);
            }

            // With a panel picture the toggle gets no caption here. Without one, the text goes
            // into the middle 40 % of the height: a 40-pixel toggle has it from 12 to 28.
            if (kit->panel != nullptr)
                return;

            const juce::Rectangle<float> caption (box.getX() + 2.0f, box.getY() + 0.3f * box.getHeight(),
                                                  juce::jmax (0.0f, box.getWidth() - 4.0f),
                                                  juce::jmax (0.0f, 0.4f * box.getHeight()));
            drawGlyphText (g, *kit, button.getButtonText(), caption, juce::Justification::centred,
                           kit->physicalScale (g), Palette::text);
            return;
        }
    }

    // Without toggle art this may still draw the button picture, because drawButtonBackground
    // looks in the kit itself.
    drawButtonBackground (g, button, juce::Colours::transparentBlack, highlighted, down);

    g.setColour (button.getToggleState() ? Palette::background : Palette::text);
    g.setFont (plainFont (14.0f));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
juce::Component* LookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // The first match wins: an explicit parent, then a target that is itself an editor, then the
    // editor around the target. The search upwards starts at the target's parent, hence the
    // separate cast. With an editor as parent the menu opens inside it instead of in a window of
    // its own.
    if (auto* parent = options.getParentComponent())
        return parent;

    if (auto* target = options.getTargetComponent())
    {
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (target))
            return editor;

        if (auto* editor = target->findParentComponentOfClass<juce::AudioProcessorEditor>())
            return editor;
    }

    return juce::LookAndFeel_V4::getParentComponentForMenuOptions (options);
}

juce::PopupMenu::Options LookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    auto options = juce::LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label);

    if (auto* editor = box.findParentComponentOfClass<juce::AudioProcessorEditor>())
    {
        // The height of the whole list: ten items of 20 pixels with a border of 2 need 200 + 4 + 8
        // = 212, so an editor of 244 or more passes the test below.
        const int needed = box.getNumItems() * juce::jmax (1, label.getHeight())
                             + 2 * getPopupMenuBorderSize() + 8;

        // Item ID 0 stands for no item, so a list that fits is not positioned to keep the chosen
        // entry in sight.
        if (editor->getHeight() - 32 >= needed)
            options = options.withItemThatMustBeVisible (0);
    }

    return options;
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

//==============================================================================
void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    const float margin = (float) slider.getProperties().getWithDefault (PropertyIds::knobMargin(), 6.0);
    const float faceW = juce::jmax (0.0f, (float) width - 2.0f * margin);
    const float faceH = juce::jmax (0.0f, (float) height - 2.0f * margin);
    const juce::Rectangle<float> faceBox ((float) x + margin, (float) y + margin, faceW, faceH);
    const float cx = faceBox.getX() + faceW / 2.0f;
    const float cy = faceBox.getY() + faceH / 2.0f;
    const float radius = juce::jmin (faceW, faceH) / 2.0f;
    const float angle = startAngle + position * (endAngle - startAngle);

    if (drawRotaryFromArt (g, faceBox, angle, position, slider))
        return;

    const bool enabled = slider.isEnabled();
    const float track = juce::jmax (3.0f, 0.14f * radius);
    // The stroke is centred on its path, so half its width comes off the radius to keep it within
    // the face. A 72-pixel square with the default margin of 6 gives a radius of 30, a track of
    // 4.2 and an arc radius of 27.9.
    const float arcRadius = radius - track / 2.0f;
    const juce::PathStrokeType stroke (track, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path trackArc;
    trackArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (enabled ? Palette::accentDeep : Palette::line);
    g.strokePath (trackArc, stroke);

    if (position > 0.0f)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
        g.setColour (enabled ? Palette::accent : Palette::textDim);
        g.strokePath (valueArc, stroke);
    }

    const float body = arcRadius - 1.4f * track;
    g.setColour (Palette::surface);
    g.fillEllipse (cx - body, cy - body, 2.0f * body, 2.0f * body);
    g.setColour (Palette::line);
    g.drawEllipse (cx - body, cy - body, 2.0f * body, 2.0f * body, 1.5f);

    const float pointerWidth = juce::jmax (3.0f, 0.12f * body);
    juce::Path pointer;
    // Drawn upright around the origin, its tip 4 pixels inside the body's edge, then turned and
    // moved to the knob's centre. Moving it before turning would swing it round the origin
    // instead.
    pointer.addRoundedRectangle (-pointerWidth / 2.0f, 4.0f - body, pointerWidth, 0.45f * body, pointerWidth / 2.0f);
    g.setColour (Palette::text);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

// False tells drawRotarySlider to draw the knob itself. A strip of frames shows the turn in its
// pictures and ignores the angle; a single picture is rotated instead.
bool LookAndFeel::drawRotaryFromArt (juce::Graphics& g, juce::Rectangle<float> faceBox, float angle,
                                     float position, juce::Slider& slider)
{
    if (kit == nullptr)
        return false;

    const auto name = slider.getProperties().getWithDefault (PropertyIds::knobArt(), "knob").toString();
    auto* art = kit->find (name);

    if (art == nullptr)
        return false;

    const float scale = kit->physicalScale (g);
    const int frameCount = kit->description.frames (name, 1);
    juce::Rectangle<float> drawnBox;

    if (frameCount > 1)
    {
        // Maps position 0 to the first frame and 1 to the last: with 101 frames, 0.5 shows frame
        // 50.
        if (! art->drawFrame (g, faceBox, scale, juce::roundToInt ((float) (frameCount - 1) * position), frameCount))
            return false;

        drawnBox = faceBox;
    }
    else
    {
        const float side = juce::jmin (faceBox.getWidth(), faceBox.getHeight());
        const float left = faceBox.getX() + (faceBox.getWidth() - side) / 2.0f;
        const float top = faceBox.getY() + (faceBox.getHeight() - side) / 2.0f;
        const auto& image = art->imageForScale (scale);

        // The image width is a divisor below, so it has to be at least 1.
        if (! (side > 0.0f) || ! image.isValid() || image.getWidth() < 1)
            return false;

        const float imageW = (float) image.getWidth();
        const float imageH = (float) image.getHeight();
        // The picture's centre moves to the origin first, so scaling and turning happen around it.
        // Only the width sets the scale: 240 image pixels in a 60-pixel side give 0.25.
        const auto transform = juce::AffineTransform::translation (-imageW / 2.0f, -imageH / 2.0f)
                                   .scaled (side / imageW)
                                   .rotated (angle)
                                   .translated (left + side / 2.0f, top + side / 2.0f);
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (image, transform);
        }

        drawnBox = { left, top, side, side };
    }

    if (! slider.isEnabled())
    {
        g.setColour (Palette::background.withAlpha (0.55f));
        g.fillRect (drawnBox);
    }

    return true;
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The slider takes ownership of the returned label, so it is not deleted here.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (plainFont (14.0f));
    label->setJustificationType (juce::Justification::centred);
    return label;
}

} // namespace marl
