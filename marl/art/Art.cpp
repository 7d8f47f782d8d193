/*
 * Picks, decodes and draws one picture from its density variants. The draw methods go through
 * drawableFor to imageForScale, which settles on a variant, drops decodings waiting at other
 * densities, and takes the queued picture or decodes on the spot. decodeAhead uses the same index
 * rule, so when its scale was guessed right, the first drawing collects exactly the job it queued.
 * Decoded images stay in their variant, and the draw methods work on pointers to them.
 */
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

    // The 0.001 absorbs rounding noise in the scale: 2.0005 becomes 1.9995 and so wants 2x, while
    // 2.25 wants 3x.
    const float ceiling = std::ceil (scale - 0.001f);
    // The negated test sends NaN to 1 as well, and large values become 3 before the cast, so
    // wanted stays within 1 to 3.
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

    // A drawing at this density shows that decodings started ahead for another were a wrong guess:
    // they are dropped (cancelled if no thread has started them yet).
    for (size_t i = 1; i < variants.size(); ++i)
    {
        if (auto& other = variants[i]; i != (size_t) index && other.pending != nullptr)
        {
            other.pending->cancel();
            other.pending.reset();
        }
    }

    auto& variant = variants[(size_t) index];

    if (! variant.image.isValid())
    {
        if (variant.pending != nullptr)
        {
            // The job is spent once taken; if its picture came out invalid, the next call decodes
            // from the bytes instead.
            variant.image = variant.pending->finish();
            variant.pending.reset();
        }
        else if (variant.bytes != nullptr && variant.byteCount > 0)
        {
            variant.image = decodePicture (variant.bytes, (size_t) variant.byteCount);
        }
    }

    return variant.image;
}

void Art::decodeAhead (float scale, DecodeQueue& queue)
{
    const int index = variantIndexForScale (scale);

    if (index == 0)
        return;

    auto& variant = variants[(size_t) index];

    if (! variant.image.isValid() && variant.pending == nullptr && variant.bytes != nullptr && variant.byteCount > 0)
        variant.pending = queue.add (variant.bytes, (size_t) variant.byteCount);
}

const juce::Image* Art::drawableFor (juce::Rectangle<float> area, float scale)
{
    if (! (area.getWidth() > 0.0f && area.getHeight() > 0.0f))
        return nullptr;

    const auto& image = imageForScale (scale);
    return image.isValid() ? &image : nullptr;
}

bool Art::draw (juce::Graphics& g, juce::Rectangle<float> area, float scale, juce::RectanglePlacement placement)
{
    const auto* drawable = drawableFor (area, scale);

    if (drawable == nullptr)
        return false;

    const auto& image = *drawable;

    if (! isOpaque (image) || placement.getFlags() != juce::RectanglePlacement::stretchToFit)
    {
        g.drawImage (image, area, placement);
        return true;
    }

    device::drawOpaque (g, image, area);
    return true;
}

bool Art::drawMoving (juce::Graphics& g, juce::Rectangle<float> area, float scale)
{
    const auto* image = drawableFor (area, scale);

    if (image == nullptr)
        return false;

    device::drawSmooth (g, *image, area);
    return true;
}

bool Art::drawFrame (juce::Graphics& g, juce::Rectangle<float> area, float scale, int frame, int frameCount)
{
    const auto* drawable = frameCount >= 1 ? drawableFor (area, scale) : nullptr;

    if (drawable == nullptr)
        return false;

    const auto& image = *drawable;
    // Integer division drops a remainder: a strip 100 pixels wide with 3 frames has cells of 33,
    // and its last column is never drawn. A strip narrower than its frame count gives 0 and draws
    // nothing.
    const int cellWidth = image.getWidth() / frameCount;

    if (cellWidth == 0)
        return false;

    frame = juce::jlimit (0, frameCount - 1, frame);
    const auto cell = image.getClippedImage ({ cellWidth * frame, 0, cellWidth, image.getHeight() });
    g.drawImage (cell, area, juce::RectanglePlacement::stretchToFit);
    return true;
}

} // namespace marl
