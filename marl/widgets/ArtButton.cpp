/*
 * Paints a face frame first and a caption over it when the kit has button art. The kit pointer is
 * read on each paint, so the owner's latest assignment applies at the next repaint. A lettering
 * frame wins over glyph text.
 */
namespace marl
{

ArtButton::ArtButton (const juce::String& name)
    : juce::TextButton (name)
{
    setTitle (name);
    setDescription (name);
}

ArtButton::~ArtButton() = default;

void ArtButton::setLettering (int index, int count)
{
    letteringIndex = index;
    letteringCount = count;
    repaint();
}

void ArtButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (kit == nullptr || kit->button == nullptr)
    {
        juce::TextButton::paintButton (g, highlighted, down);
        return;
    }

    const auto area = getLocalBounds().toFloat();
    const float scale = kit->physicalScale (g);
    const bool on = getToggleState();
    const int frameCount = kit->description.frames ("button", 2);
    // Pressed and on share frame 1. Hover needs an idle button and a third frame: three frames
    // give 2, two frames stay at 0.
    int frame = (down || on) ? 1 : 0;

    if (frameCount > 2 && highlighted && frame == 0)
        frame = 2;

    kit->button->drawFrame (g, area, scale, juce::jmin (frame, frameCount - 1), frameCount);

    if (letteringIndex >= 0 && letteringCount > 0)
    {
        if (auto* words = kit->find ("words"))
        {
            words->drawFrame (g, area, scale, letteringIndex, letteringCount);
            return;
        }
    }

    // Glyph text gets the middle band: a 100 by 40 button leaves 80 by 16 at (10, 12).
    const juce::Rectangle<float> caption (area.getX() + 0.1f * area.getWidth(),
                                          area.getY() + 0.3f * area.getHeight(),
                                          juce::jmax (0.0f, 0.8f * area.getWidth()),
                                          juce::jmax (0.0f, 0.4f * area.getHeight()));
    drawGlyphText (g, *kit, getButtonText(), caption, juce::Justification::centred, scale,
                   on ? Palette::background : Palette::text);
}

} // namespace marl
