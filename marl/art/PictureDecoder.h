#pragma once

namespace marl
{

/** Decodes a picture file into the pixel format that JUCE's software renderer draws without
    converting: 32-bit ARGB, premultiplied. A file without an alpha channel gives every pixel alpha
    255 and its image is marked opaque (see isOpaque), as JUCE marks its own decodes.

    8-bit RGB and RGBA PNG files without interlacing or a transparent colour (the art's own) are
    decoded here straight into the image's pixels, with the same pixel values as JUCE's PNG
    decoding. Every other file, and any PNG file this decoder does not accept as it stands, goes
    through juce::ImageFileFormat. An empty image when the bytes do not decode. Safe to call on any
    thread. */
juce::Image decodePicture (const void* data, size_t size);

/** The image property that records whether the picture's file had an alpha channel (the name
    JUCE's own decoding gives it). */
inline const juce::Identifier& hadAlphaProperty()
{
    static const juce::Identifier id ("originalImageHadAlpha");
    return id;
}

/** True when the picture has no transparent pixel: an RGB image, or an ARGB image decoded from a
    file that has no alpha channel. */
bool isOpaque (const juce::Image& picture);

} // namespace marl
