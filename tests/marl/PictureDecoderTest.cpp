#include <gtest/gtest.h>

#include "TestArt.h"

#include <functional>
#include <string>
#include <vector>

// The decoder must give exactly the pixels JUCE's own decoding gives (as ARGB), for PNG files made
// here to use every row filter, both channel counts and data split over several chunks; files it
// does not take itself must come out as JUCE decodes them. (The product's own pictures: the face's
// tests.)

namespace
{
using Bytes = std::vector<juce::uint8>;

juce::uint32 crc32 (const juce::uint8* data, size_t size, juce::uint32 crc = 0)
{
    crc = ~crc;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];

        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }

    return ~crc;
}

void put32 (Bytes& out, juce::uint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((juce::uint8) (v >> shift));
}

void putChunk (Bytes& out, const char* type, const Bytes& body)
{
    put32 (out, (juce::uint32) body.size());
    Bytes typed (type, type + 4);
    typed.insert (typed.end(), body.begin(), body.end());
    out.insert (out.end(), typed.begin(), typed.end());
    put32 (out, crc32 (typed.data(), typed.size()));
}

Bytes zlibCompress (const Bytes& raw)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream zip (out, 6);
        zip.write (raw.data(), raw.size());
    }
    const auto* data = static_cast<const juce::uint8*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

/** A picture's bytes in PNG channel order, every pixel different; the last channel of two or
    four is alpha, translucent in most pixels. */
Bytes pictureBytes (int w, int h, int channels)
{
    Bytes rows;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int colours = channels == 2 || channels == 4 ? channels - 1 : channels;
            const int values[] { 17 * x + 3 * y, 250 - 11 * y + x * x, x * y + 90, x + 5, 3 * y, x ^ y };

            for (int c = 0; c < colours; ++c)
                rows.push_back ((juce::uint8) values[c]);

            if (colours < channels)
                rows.push_back ((juce::uint8) ((x + y) % 3 == 0 ? 255 : (x * 37 + y * 59) % 256));
        }

    return rows;
}

int paethOf (int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

/** Filters a row with one of the five PNG filters, given the row above (unfiltered). */
Bytes filterRow (int filter, const juce::uint8* row, const juce::uint8* above, size_t n, int bpp)
{
    Bytes out { (juce::uint8) filter };

    for (size_t i = 0; i < n; ++i)
    {
        const int a = i >= (size_t) bpp ? row[i - (size_t) bpp] : 0;
        const int b = above != nullptr ? above[i] : 0;
        const int c = i >= (size_t) bpp && above != nullptr ? above[i - (size_t) bpp] : 0;
        const int predicted = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                                                                                              : paethOf (a, b, c);
        out.push_back ((juce::uint8) (row[i] - predicted));
    }

    return out;
}

struct PngSpec
{
    int width = 5, height = 4, channels = 3;
    std::function<int (int row)> filterOf = [] (int y) { return y % 5; };
    int chunks = 1;                                    // IDAT chunks the data is split over
    std::vector<std::pair<std::string, Bytes>> extra;  // chunks placed before the data
    int depth = 8, colourType = -1, interlace = 0;
};

Bytes makePng (const PngSpec& spec)
{
    const auto pixels = pictureBytes (spec.width, spec.height, spec.channels);
    const size_t rowBytes = (size_t) (spec.width * spec.channels);
    Bytes raw;

    for (int y = 0; y < spec.height; ++y)
    {
        const auto* row = pixels.data() + (size_t) y * rowBytes;
        const auto filtered = filterRow (spec.filterOf (y), row, y > 0 ? row - rowBytes : nullptr, rowBytes, spec.channels);
        raw.insert (raw.end(), filtered.begin(), filtered.end());
    }

    Bytes png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    Bytes header;
    put32 (header, (juce::uint32) spec.width);
    put32 (header, (juce::uint32) spec.height);
    header.push_back ((juce::uint8) spec.depth);
    header.push_back ((juce::uint8) (spec.colourType >= 0 ? spec.colourType : (spec.channels == 4 ? 6 : 2)));
    header.insert (header.end(), { 0, 0, (juce::uint8) spec.interlace });
    putChunk (png, "IHDR", header);

    for (const auto& [type, body] : spec.extra)
        putChunk (png, type.c_str(), body);

    const auto compressed = zlibCompress (raw);
    const size_t piece = compressed.size() / (size_t) spec.chunks + 1;

    for (size_t at = 0; at < compressed.size(); at += piece)
        putChunk (png, "IDAT", Bytes (compressed.begin() + (long) at, compressed.begin() + (long) std::min (compressed.size(), at + piece)));

    putChunk (png, "IEND", {});
    return png;
}

juce::Image decodedByJuce (const void* data, size_t size)
{
    auto image = juce::ImageFileFormat::loadFrom (data, size);
    return image.isValid() ? image.convertedToFormat (juce::Image::ARGB) : image;
}

}

TEST (PictureDecoder, EveryFilterChannelCountAndChunkSplitDecodesAsJuceDoes)
{
    struct Case
    {
        const char* name;
        int width, height, channels, chunks;
        std::function<int (int)> filterOf;
    };

    auto only = [] (int f) { return [f] (int) { return f; }; };
    const Case cases[] = {
        { "rows cycling through all filters", 17, 11, 3, 1, [] (int y) { return y % 5; } },
        { "with alpha, all filters",          17, 11, 4, 1, [] (int y) { return (y + 2) % 5; } },
        { "one pixel wide",                    1,  9, 3, 1, [] (int y) { return y % 5; } },
        { "one pixel wide with alpha",         1,  9, 4, 1, [] (int y) { return y % 5; } },
        { "one row, Paeth",                   23,  1, 3, 1, only (4) },
        { "Paeth throughout",                 64, 40, 3, 1, only (4) },
        { "average throughout, alpha",        64, 40, 4, 1, only (3) },
        { "sub throughout",                   31,  7, 3, 1, only (1) },
        { "data split over many chunks",      96, 70, 3, 9, [] (int y) { return (y * 7) % 5; } },
        { "split, with alpha",                96, 70, 4, 9, [] (int y) { return (y * 3) % 5; } },
        { "a chunk per few bytes",            40, 30, 3, 400, [] (int y) { return y % 5; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PngSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.channels = c.channels;
        spec.chunks = c.chunks;
        spec.filterOf = c.filterOf;
        const auto png = makePng (spec);

        const auto decoded = marl::decodePicture (png.data(), png.size());
        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ (marl::isOpaque (decoded), c.channels == 3);
        EXPECT_TRUE (testart::samePixels (decoded, decodedByJuce (png.data(), png.size())));
    }
}

namespace
{
Bytes smallPng (std::function<void (PngSpec&)> change = {})
{
    PngSpec s;
    s.width = 12;
    s.height = 9;

    if (change)
        change (s);

    return makePng (s);
}
}

TEST (PictureDecoder, OtherKindsOfFileComeOutAsJuceDecodesThem)
{
    struct Case
    {
        const char* name;
        std::function<Bytes()> make;
    };

    const Case cases[] = {
        { "a transparent colour",   [] { return smallPng ([] (PngSpec& s) { s.extra.push_back ({ "tRNS", { 0, 17, 0, 250, 0, 90 } }); }); } },
        { "ancillary chunks",       [] { return smallPng ([] (PngSpec& s) { s.extra.push_back ({ "gAMA", { 0, 0, 0xb1, 0x8f } });
                                                                             s.extra.push_back ({ "tEXt", { 'a', 0, 'b' } }); }); } },
        { "a suggested palette",    [] { return smallPng ([] (PngSpec& s) { s.extra.push_back ({ "PLTE", { 1, 2, 3, 4, 5, 6 } }); }); } },
        { "grey",                   [] { return smallPng ([] (PngSpec& s) { s.channels = 1; s.colourType = 0; }); } },
        { "grey with alpha",        [] { return smallPng ([] (PngSpec& s) { s.channels = 2; s.colourType = 4; }); } },
        { "16 bits a channel",      [] { return smallPng ([] (PngSpec& s) { s.channels = 6; s.depth = 16; s.colourType = 2; }); } },
        { "a JPEG file",            []
                                    {
                                        juce::MemoryOutputStream out;
                                        juce::JPEGImageFormat().writeImageToStream (testart::solidImage (20, 10, juce::Colours::orange), out);
                                        const auto* d = static_cast<const juce::uint8*> (out.getData());
                                        return Bytes (d, d + out.getDataSize());
                                    } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = c.make();
        const auto decoded = marl::decodePicture (bytes.data(), bytes.size());
        const auto reference = juce::ImageFileFormat::loadFrom (bytes.data(), bytes.size());

        ASSERT_TRUE (reference.isValid());
        EXPECT_EQ (decoded.getFormat(), juce::Image::ARGB);
        EXPECT_EQ (marl::isOpaque (decoded), ! reference.hasAlphaChannel());
        EXPECT_TRUE (testart::samePixels (decoded, reference.convertedToFormat (juce::Image::ARGB)));
    }
}

TEST (PictureDecoder, DamagedPngFilesGiveAnEmptyPicture)
{
    // JUCE's own PNG decoding, as Debian packages it, crashes on these: they are never handed to it.
    struct Case
    {
        const char* name;
        std::function<Bytes()> make;
    };

    const Case cases[] = {
        { "a bad filter byte",         [] { return smallPng ([] (PngSpec& s) { s.filterOf = [] (int y) { return y == 5 ? 7 : 1; }; }); } },
        { "a bad filter byte, 16 bits", [] { return smallPng ([] (PngSpec& s) { s.channels = 6; s.depth = 16; s.filterOf = [] (int y) { return y == 5 ? 9 : 2; }; }); } },
        { "a damaged header CRC",      [] { auto b = smallPng(); b[29] ^= 0x40; return b; } },
        { "damaged image data",        [] { auto b = smallPng(); b[45] ^= 0x5a; return b; } },
        { "cut short",                 [] { auto b = smallPng(); b.resize (b.size() / 2); return b; } },
        { "no end chunk",              [] { auto b = smallPng(); b.resize (b.size() - 12); return b; } },
        { "nothing after the signature", [] { auto b = smallPng(); b.resize (16); return b; } },
        { "too little image data",     [] { return smallPng ([] (PngSpec& s) { s.extra.push_back ({ "IDAT", { 0x78, 0x9c, 0x03, 0x00 } }); s.height = 9; }); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = c.make();
        EXPECT_FALSE (marl::decodePicture (bytes.data(), bytes.size()).isValid());
    }
}

TEST (PictureDecoder, OpaqueMeansNoPixelCanBeTransparent)
{
    EXPECT_TRUE (marl::isOpaque (juce::Image (juce::Image::RGB, 4, 4, true)));
    EXPECT_FALSE (marl::isOpaque (juce::Image (juce::Image::ARGB, 4, 4, true)));
    EXPECT_FALSE (marl::isOpaque (juce::Image (juce::Image::SingleChannel, 4, 4, true)));
    EXPECT_FALSE (marl::isOpaque ({}));
    EXPECT_TRUE (marl::decodePicture (nullptr, 0).isNull());
}

TEST (PictureMemory, ALargePictureBehavesAsAnOrdinaryImage)
{
    // Large enough (12 MB) to be mapped on its own on Linux.
    const int w = 2160, h = 1440;
    auto large = marl::newPicture (w, h);
    juce::Image ordinary (juce::Image::ARGB, w, h, false);

    ASSERT_TRUE (large.isValid());
    EXPECT_EQ (large.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (large.getBounds(), ordinary.getBounds());

    for (auto* image : { &large, &ordinary })
    {
        juce::Graphics g (*image);
        g.setGradientFill (juce::ColourGradient (juce::Colours::red, 0, 0, juce::Colours::blue, (float) w, (float) h, false));
        g.fillAll();
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.fillEllipse (300.0f, 200.0f, 1500.0f, 900.0f);
    }

    EXPECT_TRUE (testart::samePixels (large, ordinary));

    // A copy is a picture of its own.
    auto copy = large.createCopy();
    copy.setPixelAt (5, 5, juce::Colours::green);
    EXPECT_TRUE (testart::samePixels (large, ordinary));
    EXPECT_EQ (copy.getPixelAt (5, 5), juce::Colours::green);

    // Drawn somewhere, and converted, it gives what the ordinary image gives.
    auto drawnFrom = [] (const juce::Image& picture)
    {
        juce::Image canvas (juce::Image::ARGB, 800, 600, true);
        juce::Graphics g (canvas);
        g.drawImage (picture, { 10.5f, 3.0f, 700.0f, 480.0f }, juce::RectanglePlacement::stretchToFit);
        return canvas;
    };

    EXPECT_TRUE (testart::samePixels (drawnFrom (large), drawnFrom (ordinary)));
    EXPECT_EQ (large.convertedToFormat (juce::Image::RGB).getPixelAt (1000, 700),
               ordinary.convertedToFormat (juce::Image::RGB).getPixelAt (1000, 700));
    EXPECT_TRUE (marl::newPicture (3, 2).isValid());
}
