#pragma once

/*  Integer pixel arithmetic on 32-bit ARGB pixels as JUCE stores them (premultiplied; blue in the
    lowest byte on little-endian machines), shared by the pictures that are resampled every frame. */

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define MARL_PIXELS_SSE2 1
#else
 #define MARL_PIXELS_SSE2 0
#endif

#include <algorithm>

namespace marl::pixels
{

/** The four pixels around a sample point mixed bilinearly: first each column's two rows (the
    lower weighted fy out of 256), then the two columns (the right weighted fx out of 256), each
    step rounded to 8 bits. Within 1 of the exact mix in every channel. */
inline juce::uint32 bilinear (juce::uint32 p00, juce::uint32 p01, juce::uint32 p10, juce::uint32 p11,
                              juce::uint32 fx, juce::uint32 fy) noexcept
{
   #if MARL_PIXELS_SSE2
    const auto zero = _mm_setzero_si128();
    const auto round = _mm_set1_epi16 (128);

    // Lanes 0-3: the left column's four channels; lanes 4-7: the right column's.
    const auto top = _mm_unpacklo_epi8 (_mm_unpacklo_epi32 (_mm_cvtsi32_si128 ((int) p00), _mm_cvtsi32_si128 ((int) p01)), zero);
    const auto bottom = _mm_unpacklo_epi8 (_mm_unpacklo_epi32 (_mm_cvtsi32_si128 ((int) p10), _mm_cvtsi32_si128 ((int) p11)), zero);
    auto v = _mm_add_epi16 (_mm_mullo_epi16 (top, _mm_set1_epi16 ((short) (256 - fy))),
                            _mm_mullo_epi16 (bottom, _mm_set1_epi16 ((short) fy)));
    v = _mm_srli_epi16 (_mm_add_epi16 (v, round), 8);

    const auto l = (short) (256 - fx), r = (short) fx;
    auto h = _mm_mullo_epi16 (v, _mm_set_epi16 (r, r, r, r, l, l, l, l));
    h = _mm_add_epi16 (h, _mm_srli_si128 (h, 8));
    h = _mm_srli_epi16 (_mm_add_epi16 (h, round), 8);
    return (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (h, zero));
   #else
    juce::uint32 result = 0;

    for (int shift = 0; shift < 32; shift += 8)
    {
        auto byte = [shift] (juce::uint32 p) { return (p >> shift) & 0xffu; };
        const juce::uint32 left = (byte (p00) * (256 - fy) + byte (p10) * fy + 128) >> 8;
        const juce::uint32 right = (byte (p01) * (256 - fy) + byte (p11) * fy + 128) >> 8;
        result |= ((left * (256 - fx) + right * fx + 128) >> 8) << shift;
    }

    return result;
   #endif
}

/** src scaled by level out of 256 (0xfe and above: whole) and laid over dest, as JUCE blends a
    premultiplied pixel: dest keeps (256 - alpha) / 256 of itself, each channel clamped to 255. */
inline juce::uint32 over (juce::uint32 src, juce::uint32 dest, int level) noexcept
{
   #if MARL_PIXELS_SSE2
    const auto zero = _mm_setzero_si128();
    auto s = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) src), zero);

    if (level < 0xfe)
        s = _mm_srli_epi16 (_mm_mullo_epi16 (s, _mm_set1_epi16 ((short) level)), 8);

    const auto keep = _mm_sub_epi16 (_mm_set1_epi16 (256), _mm_shufflelo_epi16 (s, _MM_SHUFFLE (3, 3, 3, 3)));
    const auto d = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) dest), zero);
    const auto mixed = _mm_add_epi16 (s, _mm_srli_epi16 (_mm_mullo_epi16 (d, keep), 8));
    return (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (mixed, zero));
   #else
    juce::uint32 channels[4];

    for (int i = 0; i < 4; ++i)
    {
        channels[i] = (src >> (8 * i)) & 0xffu;

        if (level < 0xfe)
            channels[i] = (channels[i] * (juce::uint32) level) >> 8;
    }

    juce::uint32 result = 0;

    for (int i = 0; i < 4; ++i)
    {
        const juce::uint32 d = (dest >> (8 * i)) & 0xffu;
        result |= std::min (255u, channels[i] + ((d * (256 - channels[3])) >> 8)) << (8 * i);
    }

    return result;
   #endif
}

} // namespace marl::pixels
