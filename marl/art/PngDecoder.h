#pragma once

/*  PNG files decoded straight into JUCE pixels (premultiplied ARGB), with the same pixel values
    as JUCE's own PNG decoding.

    The art's own kind of file (8-bit RGB or RGBA, not interlaced, no transparent colour) is read
    here: the chunks checked, the image data inflated by libdeflate and the rows unfiltered into
    the image. Every other PNG file goes through libpng with the same transformations JUCE asks
    of it, reporting damage by an empty image. (JUCE 7.0.5 as Debian packages it cannot be given
    a damaged PNG file at all: its error handler returns into libpng, which then crashes.)
*/

#include "PngRows.h"

#if MARL_DIRECT_PNG

namespace marl::png
{

/** True when the bytes start with the PNG signature. */
bool hasSignature (const void* data, size_t size) noexcept;

/** Decodes an intact 8-bit RGB or RGBA file without interlacing or a transparent colour;
    nothing for any other file, or a damaged one. */
std::optional<juce::Image> decodeDirectly (const void* data, size_t size);

/** Decodes any PNG file through libpng; an empty image when it is damaged. */
juce::Image decodeWithLibpng (const void* data, size_t size);

} // namespace marl::png

#endif
