// The lanes of the baseline (SSE2) build: four pixels of four 16-bit channels in two 128-bit
// registers. This build's loops go four pixels at a time (kEightLanes). Included through
// span_lanes.h.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "platform/display/span_inline.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

struct Lanes {
    __m128i lo, hi;  // pixels 0-1 and 2-3
};

constexpr bool kEightLanes = false;

// The baseline build has no way to rearrange eight texels: its point-sampled rows never come
// eight at a time.
inline bool pointTexelsOfEight(const uint32_t*, int, float, float, int, __m128i&, __m128i&) { return false; }

SHOWREEL_INLINE Lanes lanesRepeating(__m128i pair) { return {pair, pair}; }
SHOWREEL_INLINE Lanes lanesOfValue(short v) { return {_mm_set1_epi16(v), _mm_set1_epi16(v)}; }
SHOWREEL_INLINE Lanes lanesOf(__m128i pixels01, __m128i pixels23) { return {pixels01, pixels23}; }
SHOWREEL_INLINE Lanes widen(__m128i argb) {
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(argb, zero), _mm_unpackhi_epi8(argb, zero)};
}
SHOWREEL_INLINE __m128i narrow(Lanes a) { return _mm_packus_epi16(a.lo, a.hi); }
SHOWREEL_INLINE Lanes operator&(Lanes a, Lanes b) { return {_mm_and_si128(a.lo, b.lo), _mm_and_si128(a.hi, b.hi)}; }
SHOWREEL_INLINE Lanes operator|(Lanes a, Lanes b) { return {_mm_or_si128(a.lo, b.lo), _mm_or_si128(a.hi, b.hi)}; }
SHOWREEL_INLINE Lanes andNot(Lanes mask, Lanes a) {
    return {_mm_andnot_si128(mask.lo, a.lo), _mm_andnot_si128(mask.hi, a.hi)};
}
SHOWREEL_INLINE Lanes operator+(Lanes a, Lanes b) { return {_mm_add_epi16(a.lo, b.lo), _mm_add_epi16(a.hi, b.hi)}; }
SHOWREEL_INLINE Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_epi16(a.lo, b.lo), _mm_sub_epi16(a.hi, b.hi)}; }
SHOWREEL_INLINE Lanes operator*(Lanes a, Lanes b) {
    return {_mm_mullo_epi16(a.lo, b.lo), _mm_mullo_epi16(a.hi, b.hi)};
}
SHOWREEL_INLINE Lanes shiftRight8(Lanes a) { return {_mm_srli_epi16(a.lo, 8), _mm_srli_epi16(a.hi, 8)}; }
// The pixels of `written`, except those whose lanes `keep` (all ones) holds, which keep `old`.
SHOWREEL_INLINE __m128i mergeKept(__m128i keep, __m128i old, __m128i written) {
    return _mm_or_si128(_mm_andnot_si128(keep, written), _mm_and_si128(keep, old));
}
SHOWREEL_INLINE Lanes alphaEverywhere(Lanes a) {
    return {_mm_shufflehi_epi16(_mm_shufflelo_epi16(a.lo, 0xFF), 0xFF), _mm_shufflehi_epi16(_mm_shufflelo_epi16(a.hi, 0xFF), 0xFF)};
}

// Adds eight pixels' shares of an additive blend (0xAARRGGBB words from `shares`) to the eight
// pixels at `out`, each channel saturated at 255. The bits of `flags` (all in the same byte of
// each word) mark flags, not values: a share's flag byte of all ones clears that byte of its
// pixel, one of zero leaves it as it is.
SHOWREEL_INLINE void addShares(uint32_t* out, const uint32_t* shares, uint32_t flags) {
    for (int h = 0; h < 8; h += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(out + h);
        const __m128i add = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shares + h));
        const __m128i sum = _mm_adds_epu8(_mm_loadu_si128(p), add);
        _mm_storeu_si128(p, _mm_xor_si128(sum, _mm_and_si128(add, _mm_set1_epi32(static_cast<int>(flags)))));
    }
}

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
