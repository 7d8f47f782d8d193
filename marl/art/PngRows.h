#pragma once

/*  The rows of a PNG picture: undoing each row's filter and writing the row as JUCE pixels.

    A filter predicts each byte from the pixel to its left (a), the one above (b) and the one above
    left (c), and the file stores the difference. Sub, average and Paeth depend on the byte just
    reconstructed to the left, so they go one pixel at a time; with SSE2 all channels of a pixel go
    together.
*/

#if JUCE_LINUX
 // libdeflate is linked on Linux (see marl.h); elsewhere JUCE decodes every picture.
 #define MARL_DIRECT_PNG 1
#else
 #define MARL_DIRECT_PNG 0
#endif

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define MARL_PNG_ROWS_SSE2 1
#else
 #define MARL_PNG_ROWS_SSE2 0
#endif

#include <cstring>

namespace marl::png
{

using juce::uint8;

enum Filter { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

inline int paethPredictor (int a, int b, int c) noexcept
{
    const int pa = std::abs (b - c), pb = std::abs (a - c), pc = std::abs (a + b - 2 * c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

#if MARL_PNG_ROWS_SSE2
template <int bytes>
inline __m128i loadPixel (const uint8* p) noexcept
{
    juce::uint32 v = 0;
    std::memcpy (&v, p, bytes);
    return _mm_cvtsi32_si128 ((int) v);
}

/** Stores the low four bytes; with three bytes per pixel the fourth is overwritten by the next. */
inline void storePixel (uint8* p, __m128i pixel) noexcept
{
    const auto v = _mm_cvtsi128_si32 (pixel);
    std::memcpy (p, &v, 4);
}

inline __m128i select (__m128i mask, __m128i ifSet, __m128i otherwise) noexcept
{
    return _mm_or_si128 (_mm_and_si128 (mask, ifSet), _mm_andnot_si128 (mask, otherwise));
}

inline __m128i absolute16 (__m128i x) noexcept
{
    return _mm_max_epi16 (x, _mm_sub_epi16 (_mm_setzero_si128(), x));
}
#endif

/** Reverses one row's filter. in holds the row's filtered bytes (after its filter byte), out
    receives the row, previous holds the row above as it was reconstructed (zeros above the first
    row); n is the row's length in bytes, bpp its bytes per pixel (3 or 4). out and previous have
    room for four bytes past n; in is read only within n. False for an unknown filter. */
template <int bpp>
inline bool unfilterRow (int filter, const uint8* in, uint8* out, const uint8* previous, size_t n) noexcept
{
    constexpr auto step = (size_t) bpp;

    switch (filter)
    {
        case none:
            std::memcpy (out, in, n);
            return true;

        case up:
            for (size_t i = 0; i < n; ++i)
                out[i] = (uint8) (in[i] + previous[i]);
            return true;

        case sub:
        case average:
        case paeth:
            break;

        default:
            return false;
    }

   #if MARL_PNG_ROWS_SSE2
    const __m128i zero = _mm_setzero_si128();
    __m128i left = zero;

    if (filter == sub)
    {
        for (size_t i = 0; i < n; i += step)
        {
            left = _mm_add_epi8 (loadPixel<bpp> (in + i), left);
            storePixel (out + i, left);
        }
    }
    else if (filter == average)
    {
        const __m128i one = _mm_set1_epi8 (1);

        for (size_t i = 0; i < n; i += step)
        {
            const __m128i above = loadPixel<4> (previous + i);
            // The mean rounded down: the rounded-up mean less the odd bit.
            const __m128i mean = _mm_sub_epi8 (_mm_avg_epu8 (left, above), _mm_and_si128 (_mm_xor_si128 (left, above), one));
            left = _mm_add_epi8 (loadPixel<bpp> (in + i), mean);
            storePixel (out + i, left);
        }
    }
    else
    {
        // In 16-bit lanes: pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|; the smallest picks a,
        // then b, then c.
        __m128i a = zero, c = zero;

        for (size_t i = 0; i < n; i += step)
        {
            const __m128i b = _mm_unpacklo_epi8 (loadPixel<4> (previous + i), zero);
            __m128i pa = _mm_sub_epi16 (b, c), pb = _mm_sub_epi16 (a, c);
            __m128i pc = _mm_add_epi16 (pa, pb);
            pa = absolute16 (pa);
            pb = absolute16 (pb);
            pc = absolute16 (pc);

            const __m128i smallest = _mm_min_epi16 (pc, _mm_min_epi16 (pa, pb));
            __m128i predicted = select (_mm_cmpeq_epi16 (smallest, pb), b, c);
            predicted = select (_mm_cmpeq_epi16 (smallest, pa), a, predicted);

            const __m128i pixel = _mm_add_epi8 (loadPixel<bpp> (in + i), _mm_packus_epi16 (predicted, predicted));
            storePixel (out + i, pixel);
            a = _mm_unpacklo_epi8 (pixel, zero);
            c = b;
        }
    }
   #else
    for (size_t i = 0; i < n; ++i)
    {
        const int a = i >= step ? out[i - step] : 0;
        const int b = previous[i];
        const int c = i >= step ? previous[i - step] : 0;
        const int predicted = filter == sub ? a : (filter == average ? (a + b) >> 1 : paethPredictor (a, b, c));
        out[i] = (uint8) (in[i] + predicted);
    }
   #endif

    return true;
}

/** Writes a row of red, green, blue bytes as opaque pixels. */
inline void storeRgbRow (const uint8* rgb, juce::PixelARGB* out, int width) noexcept
{
    for (int x = 0; x < width; ++x, rgb += 3)
        out[x].setARGB (255, rgb[0], rgb[1], rgb[2]);
}

/** Writes a row of red, green, blue, alpha bytes as premultiplied pixels, as JUCE does. */
inline void storeRgbaRow (const uint8* rgba, juce::PixelARGB* out, int width) noexcept
{
    for (int x = 0; x < width; ++x, rgba += 4)
    {
        out[x].setARGB (rgba[3], rgba[0], rgba[1], rgba[2]);
        out[x].premultiply();
    }
}

} // namespace marl::png
