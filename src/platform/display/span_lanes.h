// Four pixels of four 16-bit channels each (blue, green, red, alpha; 0..255 between
// operations): two SSE2 registers in the baseline build, one AVX2 register in the AVX2 build
// (SHOWREEL_LANES_AVX2). The span loops do their integer colour arithmetic on these, so the same
// loop serves both builds. Private to the span loop builds (span_loops.h).
#pragma once

#include <emmintrin.h>
#if defined(SHOWREEL_LANES_AVX2)
#include <immintrin.h>
#endif

#include "platform/display/texel_quads.h"

namespace display {
namespace {

#if defined(SHOWREEL_LANES_AVX2)

struct Lanes {
    __m256i v;
};

// The same 128-bit pattern (two pixels' lanes) in every pair of pixels.
[[gnu::always_inline]] inline Lanes lanesRepeating(__m128i pair) { return {_mm256_broadcastsi128_si256(pair)}; }
[[gnu::always_inline]] inline Lanes lanesOf(__m128i pixels01, __m128i pixels23) { return {_mm256_set_m128i(pixels23, pixels01)}; }
// Four 0xAARRGGBB words to lanes and back (saturated to 0..255).
[[gnu::always_inline]] inline Lanes widen(__m128i argb) { return {_mm256_cvtepu8_epi16(argb)}; }
[[gnu::always_inline]] inline __m128i narrow(Lanes a) {
    return _mm_packus_epi16(_mm256_castsi256_si128(a.v), _mm256_extracti128_si256(a.v, 1));
}
[[gnu::always_inline]] inline Lanes operator&(Lanes a, Lanes b) { return {_mm256_and_si256(a.v, b.v)}; }
[[gnu::always_inline]] inline Lanes operator|(Lanes a, Lanes b) { return {_mm256_or_si256(a.v, b.v)}; }
[[gnu::always_inline]] inline Lanes andNot(Lanes mask, Lanes a) { return {_mm256_andnot_si256(mask.v, a.v)}; }
[[gnu::always_inline]] inline Lanes operator+(Lanes a, Lanes b) { return {_mm256_add_epi16(a.v, b.v)}; }
[[gnu::always_inline]] inline Lanes operator-(Lanes a, Lanes b) { return {_mm256_sub_epi16(a.v, b.v)}; }
[[gnu::always_inline]] inline Lanes operator*(Lanes a, Lanes b) { return {_mm256_mullo_epi16(a.v, b.v)}; }
[[gnu::always_inline]] inline Lanes shiftRight8(Lanes a) { return {_mm256_srli_epi16(a.v, 8)}; }
// Each pixel's alpha in all four of its lanes.
[[gnu::always_inline]] inline Lanes alphaEverywhere(Lanes a) {
    return {_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a.v, 0xFF), 0xFF)};
}

// The point-sampled texels of eight pixels of one texel row, `x` their columns, which never
// fall along the row: one or two loads of eight neighbouring texels, rearranged. False when a
// column lies outside the row or the columns spread wider than sixteen texels (or eight, where
// fewer than sixteen are left in the row).
[[gnu::always_inline]] inline bool pointTexelsInWindow(const uint32_t* row, int width, __m256i x, __m128i& lo, __m128i& hi) {
    const int first = _mm256_cvtsi256_si32(x);
    const int last = _mm_extract_epi32(_mm256_extracti128_si256(x, 1), 3);
    if (first < 0 || last >= width || width < 8) return false;
    const int start = first < width - 8 ? first : width - 8;
    const __m256i offsets = _mm256_sub_epi32(x, _mm256_set1_epi32(start));
    __m256i texels = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + start)), offsets);
    if (last - start > 7) {
        // The columns past the first eight come from the next eight.
        if (last - start > 15 || start + 16 > width) return false;
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + start + 8));
        const __m256i beyond = _mm256_cmpgt_epi32(offsets, _mm256_set1_epi32(7));
        texels = _mm256_blendv_epi8(texels, _mm256_permutevar8x32_epi32(next, offsets), beyond);
    }
    lo = _mm256_castsi256_si128(texels);
    hi = _mm256_extracti128_si256(texels, 1);
    return true;
}

#else

struct Lanes {
    __m128i lo, hi;  // pixels 0-1 and 2-3
};

[[gnu::always_inline]] inline Lanes lanesRepeating(__m128i pair) { return {pair, pair}; }
[[gnu::always_inline]] inline Lanes lanesOf(__m128i pixels01, __m128i pixels23) { return {pixels01, pixels23}; }
[[gnu::always_inline]] inline Lanes widen(__m128i argb) {
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(argb, zero), _mm_unpackhi_epi8(argb, zero)};
}
[[gnu::always_inline]] inline __m128i narrow(Lanes a) { return _mm_packus_epi16(a.lo, a.hi); }
[[gnu::always_inline]] inline Lanes operator&(Lanes a, Lanes b) { return {_mm_and_si128(a.lo, b.lo), _mm_and_si128(a.hi, b.hi)}; }
[[gnu::always_inline]] inline Lanes operator|(Lanes a, Lanes b) { return {_mm_or_si128(a.lo, b.lo), _mm_or_si128(a.hi, b.hi)}; }
[[gnu::always_inline]] inline Lanes andNot(Lanes mask, Lanes a) {
    return {_mm_andnot_si128(mask.lo, a.lo), _mm_andnot_si128(mask.hi, a.hi)};
}
[[gnu::always_inline]] inline Lanes operator+(Lanes a, Lanes b) { return {_mm_add_epi16(a.lo, b.lo), _mm_add_epi16(a.hi, b.hi)}; }
[[gnu::always_inline]] inline Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_epi16(a.lo, b.lo), _mm_sub_epi16(a.hi, b.hi)}; }
[[gnu::always_inline]] inline Lanes operator*(Lanes a, Lanes b) {
    return {_mm_mullo_epi16(a.lo, b.lo), _mm_mullo_epi16(a.hi, b.hi)};
}
[[gnu::always_inline]] inline Lanes shiftRight8(Lanes a) { return {_mm_srli_epi16(a.lo, 8), _mm_srli_epi16(a.hi, 8)}; }
[[gnu::always_inline]] inline Lanes alphaEverywhere(Lanes a) {
    return {_mm_shufflehi_epi16(_mm_shufflelo_epi16(a.lo, 0xFF), 0xFF), _mm_shufflehi_epi16(_mm_shufflelo_epi16(a.hi, 0xFF), 0xFF)};
}

#endif

[[gnu::always_inline]] inline Lanes lanesOfValue(short v) { return lanesRepeating(_mm_set1_epi16(v)); }

// Four 32-bit weights (one per pixel) in all four lanes of their pixel.
[[gnu::always_inline]] inline Lanes spreadPixelWeights(__m128i w32) {
    const Quad16 q = spreadWeights(w32);
    return lanesOf(q.lo, q.hi);
}

// round(t / 255) for t in 0..65025.
[[gnu::always_inline]] inline Lanes divideBy255(Lanes t) {
    const Lanes x = t + lanesOfValue(128);
    return shiftRight8(x + shiftRight8(x));
}

// Source alpha, inverse source alpha: round((c a + d (255 - a)) / 255) per channel, alpha
// included; the float form gives the same rounded value because the exact quotient of whole
// numbers is never half way between two integers.
[[gnu::always_inline]] inline Lanes blendAlphaInvAlpha(Lanes c, Lanes d) {
    const Lanes a = alphaEverywhere(c);
    return divideBy255(c * a + d * (lanesOfValue(255) - a));
}

// Source alpha, one: d + round(c a / 255) per channel, saturated when narrowed.
[[gnu::always_inline]] inline Lanes blendAlphaOne(Lanes c, Lanes d) { return d + divideBy255(c * alphaEverywhere(c)); }

}  // namespace
}  // namespace display
