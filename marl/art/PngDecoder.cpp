#include "PngDecoder.h"

#if MARL_DIRECT_PNG

#include <libdeflate.h>
#include <png.h>

#include <csetjmp>
#include <cstring>

namespace marl::png
{

namespace
{
using juce::uint8;
using juce::uint32;

uint32 bigEndian32 (const uint8* p) noexcept
{
    return ((uint32) p[0] << 24) | ((uint32) p[1] << 16) | ((uint32) p[2] << 8) | (uint32) p[3];
}

/** Where the parts of a PNG file lie, when it is one this decoder takes as it stands. */
struct PngFile
{
    int width = 0, height = 0, channels = 0;
    std::vector<std::pair<const uint8*, size_t>> data;  // the IDAT chunks, in order
    size_t compressedSize = 0;
};

/** Reads the chunk list, checking every chunk's CRC. Nothing for a file that JUCE should decide
    about: another colour type or depth, interlacing, a transparent colour, an unknown critical
    chunk, split image data, a damaged or truncated file. */
std::optional<PngFile> readPngFile (const uint8* bytes, size_t size)
{
    static const uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (size < 8 || std::memcmp (bytes, signature, 8) != 0)
        return {};

    PngFile file;
    bool header = false, dataEnded = false;

    for (size_t at = 8;;)
    {
        if (size - at < 12)
            return {};

        const size_t length = bigEndian32 (bytes + at);

        if (length > 0x7fffffffu || length > size - at - 12)
            return {};

        const uint8* type = bytes + at + 4;
        const uint8* body = type + 4;

        if (libdeflate_crc32 (0, type, length + 4) != bigEndian32 (body + length))
            return {};

        const auto is = [type] (const char* name) { return std::memcmp (type, name, 4) == 0; };

        if (! header)
        {
            if (! is ("IHDR") || length != 13)
                return {};

            const uint32 w = bigEndian32 (body), h = bigEndian32 (body + 4);
            const int depth = body[8], colourType = body[9];

            if (w == 0 || h == 0 || w > 16384 || h > 16384 || depth != 8 || (colourType != 2 && colourType != 6)
                 || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return {};

            file.width = (int) w;
            file.height = (int) h;
            file.channels = colourType == 6 ? 4 : 3;
            header = true;
        }
        else if (is ("IDAT"))
        {
            if (dataEnded)
                return {};

            file.data.emplace_back (body, length);
            file.compressedSize += length;
        }
        else if (is ("IEND"))
        {
            return file.data.empty() ? std::nullopt : std::optional<PngFile> (std::move (file));
        }
        else
        {
            // A palette is only a suggestion for true-colour pictures; a transparent colour is
            // JUCE's to apply, and so is any critical chunk this decoder does not know.
            const bool critical = (type[0] & 0x20) == 0;

            if (is ("tRNS") || (critical && ! is ("PLTE")))
                return {};

            dataEnded = ! file.data.empty();
        }

        at += length + 12;
    }
}

/** Decodes into the pixels of a new image. The filtered rows of a three-channel picture are
    inflated into the back of the image's own pixel memory: each row takes a quarter less room
    there than it does once written as pixels, so rows written from the top never reach rows
    not yet read. Nothing when the data does not inflate to exactly the rows, or a row's filter
    is unknown. */
std::optional<juce::Image> decodePng (const PngFile& file)
{
    const int w = file.width, h = file.height, channels = file.channels;
    const size_t rowBytes = (size_t) w * (size_t) channels, filteredBytes = (rowBytes + 1) * (size_t) h;

    auto image = newPicture (w, h);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const size_t pixelBytes = (size_t) pixels.lineStride * (size_t) h;
    const bool inPlace = channels == 3 && pixels.pixelStride == 4 && pixels.lineStride == w * 4;

    juce::HeapBlock<uint8> ownRows, ownData;

    if (! inPlace)
        ownRows.malloc (filteredBytes);

    uint8* filtered = inPlace ? pixels.data + (pixelBytes - filteredBytes) : ownRows.get();

    const uint8* compressed = file.data.front().first;

    if (file.data.size() > 1)
    {
        // The chunks joined, in the front of the pixel memory when they fit ahead of the rows.
        const bool fitsAhead = inPlace && file.compressedSize <= pixelBytes - filteredBytes;

        if (! fitsAhead)
            ownData.malloc (file.compressedSize);

        auto* joined = fitsAhead ? pixels.data : ownData.get();
        size_t at = 0;

        for (const auto& [chunk, length] : file.data)
        {
            std::memcpy (joined + at, chunk, length);
            at += length;
        }

        compressed = joined;
    }

    auto* inflater = libdeflate_alloc_decompressor();

    if (inflater == nullptr)
        return {};

    size_t consumed = 0;
    const auto result = libdeflate_zlib_decompress_ex (inflater, compressed, file.compressedSize,
                                                       filtered, filteredBytes, &consumed, nullptr);
    libdeflate_free_decompressor (inflater);

    if (result != LIBDEFLATE_SUCCESS || consumed != file.compressedSize)
        return {};

    // Two rows of unfiltered bytes, with room for reading a whole pixel past the end.
    juce::HeapBlock<uint8> rows (2 * (rowBytes + 16), true);
    uint8* previous = rows;
    uint8* current = rows + rowBytes + 16;

    for (int y = 0; y < h; ++y)
    {
        const uint8* in = filtered + (size_t) y * (rowBytes + 1);

        const bool known = channels == 3 ? png::unfilterRow<3> (in[0], in + 1, current, previous, rowBytes)
                                         : png::unfilterRow<4> (in[0], in + 1, current, previous, rowBytes);

        if (! known)
            return {};

        auto* out = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));

        if (channels == 3)
            png::storeRgbRow (current, out, w);
        else
            png::storeRgbaRow (current, out, w);

        std::swap (previous, current);
    }

    image.getProperties()->set (hadAlphaProperty(), channels == 4);
    return image;
}

/** The file's bytes as libpng reads them. */
struct Reader
{
    const uint8* data;
    size_t size, at;
};

void readFromMemory (png_structp png, png_bytep out, png_size_t length)
{
    auto& reader = *static_cast<Reader*> (png_get_io_ptr (png));

    if (length > reader.size - reader.at)
        png_error (png, "the file ends early");

    std::memcpy (out, reader.data + reader.at, length);
    reader.at += length;
}

void stopAtError (png_structp png, png_const_charp)
{
    std::longjmp (png_jmpbuf (png), 1);
}

void ignoreWarning (png_structp, png_const_charp) {}

// Each step that libpng may abandon through longjmp runs in a function of its own that holds no
// object with a destructor.

/** Reads the header and asks for rows of blue, green, red, alpha bytes (JUCE's pixel layout) at
    8 bits, as JUCE's own decoding transforms them. */
bool readHeader (png_structp png, png_infop info, Reader& reader, bool& hasAlpha, int& width, int& height) noexcept
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_read_fn (png, &reader, readFromMemory);
    png_read_info (png, info);

    const int depth = png_get_bit_depth (png, info), colourType = png_get_color_type (png, info);

    if (depth == 16)
        png_set_strip_16 (png);

    if (colourType == PNG_COLOR_TYPE_PALETTE || depth < 8)
        png_set_expand (png);

    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    const bool transparentColour = png_get_valid (png, info, PNG_INFO_tRNS) != 0;

    if (transparentColour)
        png_set_expand (png);

    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr (png);
    png_set_interlace_handling (png);
    png_read_update_info (png, info);

    hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;
    width = (int) png_get_image_width (png, info);
    height = (int) png_get_image_height (png, info);
    return png_get_rowbytes (png, info) == (png_size_t) width * 4;
}

bool readRows (png_structp png, png_infop info, png_bytepp rows) noexcept
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_image (png, rows);
    png_read_end (png, info);
    return true;
}

juce::Image decodeWithLibpng (png_structp png, png_infop info, const void* data, size_t size)
{
    Reader reader { static_cast<const uint8*> (data), size, 0 };
    bool hasAlpha = false;
    int width = 0, height = 0;

    if (! readHeader (png, info, reader, hasAlpha, width, height) || width <= 0 || height <= 0
         || (juce::int64) width * height > (1 << 28))
        return {};

    auto image = newPicture (width, height);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    std::vector<png_bytep> rows ((size_t) height);

    for (int y = 0; y < height; ++y)
        rows[(size_t) y] = pixels.getLinePointer (y);

    if (! readRows (png, info, rows.data()))
        return {};

    if (hasAlpha)
        for (int y = 0; y < height; ++y)
            for (auto* p = reinterpret_cast<juce::PixelARGB*> (rows[(size_t) y]), * end = p + width; p != end; ++p)
                p->premultiply();

    image.getProperties()->set (hadAlphaProperty(), hasAlpha);
    return image;
}
}

bool hasSignature (const void* data, size_t size) noexcept
{
    static const uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    return data != nullptr && size >= 8 && std::memcmp (data, signature, 8) == 0;
}

std::optional<juce::Image> decodeDirectly (const void* data, size_t size)
{
    if (const auto file = readPngFile (static_cast<const uint8*> (data), size))
        return decodePng (*file);

    return {};
}

juce::Image decodeWithLibpng (const void* data, size_t size)
{
    auto png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, stopAtError, ignoreWarning);

    if (png == nullptr)
        return {};

    auto info = png_create_info_struct (png);
    auto image = info != nullptr ? decodeWithLibpng (png, info, data, size) : juce::Image();
    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return image;
}

} // namespace marl::png

#endif
