// Four pixels as four float registers, one per channel (blue, green, red, alpha), 0..255: the
// layout in which the per-pixel float arithmetic runs four pixels wide with the same operations
// in the same order, so every result rounds exactly as the one-pixel form does.
#pragma once

#include <emmintrin.h>

namespace display {

struct QuadChannels {
    __m128 c[4];  // blue, green, red, alpha of pixels 0..3
};

// Four 0xAARRGGBB words to their channels.
[[gnu::always_inline]] inline QuadChannels unpackQuad(__m128i argb) {
    const __m128i low8 = _mm_set1_epi32(255);
    return QuadChannels{{_mm_cvtepi32_ps(_mm_and_si128(argb, low8)),
                         _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(argb, 8), low8)),
                         _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(argb, 16), low8)),
                         _mm_cvtepi32_ps(_mm_srli_epi32(argb, 24))}};
}

// Rounds every channel to nearest, saturates it to 0..255 and packs four 0xAARRGGBB words.
[[gnu::always_inline]] inline __m128i packQuad(const QuadChannels& q) {
    const __m128i br = _mm_packs_epi32(_mm_cvtps_epi32(q.c[0]), _mm_cvtps_epi32(q.c[2]));
    const __m128i ga = _mm_packs_epi32(_mm_cvtps_epi32(q.c[1]), _mm_cvtps_epi32(q.c[3]));
    const __m128i bytes = _mm_packus_epi16(br, ga);  // b0..b3 r0..r3 g0..g3 a0..a3
    const __m128i pairs = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 8));  // bg x4, ra x4
    return _mm_unpacklo_epi16(pairs, _mm_srli_si128(pairs, 8));
}

}  // namespace display
