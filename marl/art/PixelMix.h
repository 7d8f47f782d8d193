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

/** The four pixels around a sample point and the point's place between them, out of 256. */
struct Corners
{
    juce::uint32 p00, p01, p10, p11;
    juce::uint32 fx, fy;
};

/** bilinear for two sample points at once, with the same arithmetic: the first result in the low
    32 bits. */
inline juce::uint64 bilinearPair (const Corners& a, const Corners& b) noexcept
{
   #if MARL_PIXELS_SSE2
    const auto zero = _mm_setzero_si128();
    const auto round = _mm_set1_epi16 (128);

    auto pair = [] (juce::uint32 x, juce::uint32 y)
    {
        return _mm_unpacklo_epi32 (_mm_cvtsi32_si128 ((int) x), _mm_cvtsi32_si128 ((int) y));
    };

    // Lanes 0-3 a sample's left column, 4-7 its right column; first down, then across.
    auto mix = [&] (const Corners& c)
    {
        const auto top = _mm_unpacklo_epi8 (pair (c.p00, c.p01), zero);
        const auto bottom = _mm_unpacklo_epi8 (pair (c.p10, c.p11), zero);
        auto v = _mm_add_epi16 (_mm_mullo_epi16 (top, _mm_set1_epi16 ((short) (256 - c.fy))),
                                _mm_mullo_epi16 (bottom, _mm_set1_epi16 ((short) c.fy)));
        v = _mm_srli_epi16 (_mm_add_epi16 (v, round), 8);
        const auto l = (short) (256 - c.fx), r = (short) c.fx;
        return _mm_mullo_epi16 (v, _mm_set_epi16 (r, r, r, r, l, l, l, l));
    };

    const auto ha = mix (a), hb = mix (b);
    auto h = _mm_add_epi16 (_mm_unpacklo_epi64 (ha, hb), _mm_unpackhi_epi64 (ha, hb));
    h = _mm_srli_epi16 (_mm_add_epi16 (h, round), 8);
    juce::uint64 result;
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (&result), _mm_packus_epi16 (h, zero));
    return result;
   #else
    return (juce::uint64) bilinear (a.p00, a.p01, a.p10, a.p11, a.fx, a.fy)
         | ((juce::uint64) bilinear (b.p00, b.p01, b.p10, b.p11, b.fx, b.fy) << 32);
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

/** over for two pixels at once (each 32-bit half of src over the matching pixel of dest[0..1]). */
inline void overPair (juce::uint64 src, juce::uint32* dest, int levelA, int levelB) noexcept
{
   #if MARL_PIXELS_SSE2
    const auto zero = _mm_setzero_si128();
    auto s = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (&src)), zero);

    if (levelA < 0xfe || levelB < 0xfe)
    {
        const auto a = (short) std::min (levelA, 256), b = (short) std::min (levelB, 256);
        s = _mm_srli_epi16 (_mm_mullo_epi16 (s, _mm_set_epi16 (b, b, b, b, a, a, a, a)), 8);
    }

    const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (s, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
    const auto d = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (dest)), zero);
    const auto mixed = _mm_add_epi16 (s, _mm_srli_epi16 (_mm_mullo_epi16 (d, _mm_sub_epi16 (_mm_set1_epi16 (256), alpha)), 8));
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (dest), _mm_packus_epi16 (mixed, zero));
   #else
    dest[0] = over ((juce::uint32) src, dest[0], levelA);
    dest[1] = over ((juce::uint32) (src >> 32), dest[1], levelB);
   #endif
}

} // namespace marl::pixels
