namespace marl
{

static const juce::Image& emptyImage()
{
    static const juce::Image image;
    return image;
}

int Art::variantIndexForScale (float scale) const noexcept
{
    if (maxScale == 0)
        return 0;

    const float ceiling = std::ceil (scale - 0.001f);
    const int wanted = ! (ceiling > 1.0f) ? 1 : (ceiling >= 3.0f ? 3 : (int) ceiling);

    for (int i = wanted; i <= 3; ++i)
        if (variants[(size_t) i].byteCount > 0)
            return i;

    for (int i = wanted - 1; i >= 1; --i)
        if (variants[(size_t) i].byteCount > 0)
            return i;

    return 0;
}

const juce::Image& Art::imageForScale (float scale)
{
    const int index = variantIndexForScale (scale);

    if (index == 0)
        return emptyImage();

    auto& variant = variants[(size_t) index];

    if (! variant.image.isValid() && variant.bytes != nullptr && variant.byteCount > 0)
        variant.image = juce::ImageFileFormat::loadFrom (variant.bytes, (size_t) variant.byteCount);

    return variant.image;
}

bool Art::draw (juce::Graphics& g, juce::Rectangle<float> area, float scale, juce::RectanglePlacement placement)
{
    if (! (area.getWidth() > 0.0f && area.getHeight() > 0.0f))
        return false;

    const auto& image = imageForScale (scale);

    if (! image.isValid())
        return false;

    if (image.hasAlphaChannel() || placement.getFlags() != juce::RectanglePlacement::stretchToFit)
    {
        g.drawImage (image, area, placement);
        return true;
    }

    auto& variant = variants[(size_t) variantIndexForScale (scale)];

    if (! variant.argbTwin.isValid() && device::isWritable (g))
        variant.argbTwin = image.convertedToFormat (juce::Image::ARGB);

    device::drawOpaque (g, image, area, variant.argbTwin);
    return true;
}

bool Art::drawMoving (juce::Graphics& g, juce::Rectangle<float> area, float scale)
{
    if (! (area.getWidth() > 0.0f && area.getHeight() > 0.0f))
        return false;

    const auto& image = imageForScale (scale);

    if (! image.isValid())
        return false;

    device::drawSmooth (g, image, area);
    return true;
}

bool Art::drawFrame (juce::Graphics& g, juce::Rectangle<float> area, float scale, int frame, int frameCount)
{
    if (! (area.getWidth() > 0.0f && area.getHeight() > 0.0f) || frameCount < 1)
        return false;

    const auto& image = imageForScale (scale);

    if (! image.isValid())
        return false;

    const int cellWidth = image.getWidth() / frameCount;

    if (cellWidth == 0)
        return false;

    frame = juce::jlimit (0, frameCount - 1, frame);
    const auto cell = image.getClippedImage ({ cellWidth * frame, 0, cellWidth, image.getHeight() });
    g.drawImage (cell, area, juce::RectanglePlacement::stretchToFit);
    return true;
}

} // namespace marl
