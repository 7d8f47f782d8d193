/*
 * Picks a decoder from the file's first bytes: where direct PNG decoding is built in, a PNG goes
 * to decodeDirectly, then to libpng if that declines; everything else goes to JUCE's loaders.
 */
#include "PictureDecoder.h"
#include "PngDecoder.h"

namespace marl
{

namespace
{
    juce::Image decodeThroughJuce (const void* data, size_t size)
    {
        auto image = juce::ImageFileFormat::loadFrom (data, size);

        if (! image.isValid() || image.getFormat() == juce::Image::ARGB)
            return image;

        // Once converted to ARGB, the picture's format no longer shows that it lacked alpha, so
        // the property has to carry that to isOpaque.
        auto argb = image.convertedToFormat (juce::Image::ARGB);
        argb.getProperties()->set (hadAlphaProperty(), false);
        return argb;
    }
}

juce::Image decodePicture (const void* data, size_t size)
{
    if (data == nullptr || size < 5)
        return {};

   #if MARL_DIRECT_PNG
    if (png::hasSignature (data, size))
    {
        if (auto image = png::decodeDirectly (data, size))
            return *image;

        return png::decodeWithLibpng (data, size);
    }
   #endif

    return decodeThroughJuce (data, size);
}

bool isOpaque (const juce::Image& picture)
{
    if (! picture.isValid())
        return false;

    if (picture.getFormat() == juce::Image::RGB)
        return true;

    if (picture.getFormat() != juce::Image::ARGB)
        return false;

    // ARGB without the property counts as not opaque.
    const auto* property = picture.getProperties()->getVarPointer (hadAlphaProperty());
    return property != nullptr && ! (bool) *property;
}

} // namespace marl
