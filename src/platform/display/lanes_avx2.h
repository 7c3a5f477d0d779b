// The lanes of the AVX2 build: four pixels of four 16-bit channels in one 256-bit register,
// the point-sampled and bilinear texels of eight pixels at once, and the planes of eight
// pixels. Included through span_lanes.h.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "platform/display/raster_rules.h"
#include "platform/display/span_inline.h"
#include "platform/display/texel_quads.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

struct Lanes {
    __m256i v;
};

// The same 128-bit pattern (two pixels' lanes) in every pair of pixels.
SHOWREEL_INLINE Lanes lanesRepeating(__m128i pair) { return {_mm256_broadcastsi128_si256(pair)}; }
// `v` in every lane (written so that a constant stays one).
SHOWREEL_INLINE Lanes lanesOfValue(short v) { return {_mm256_set1_epi16(v)}; }
SHOWREEL_INLINE Lanes lanesOf(__m128i pixels01, __m128i pixels23) { return {_mm256_set_m128i(pixels23, pixels01)}; }
// Four 0xAARRGGBB words to lanes and back (saturated to 0..255).
SHOWREEL_INLINE Lanes widen(__m128i argb) { return {_mm256_cvtepu8_epi16(argb)}; }
SHOWREEL_INLINE __m128i narrow(Lanes a) {
    return _mm_packus_epi16(_mm256_castsi256_si128(a.v), _mm256_extracti128_si256(a.v, 1));
}
SHOWREEL_INLINE Lanes operator&(Lanes a, Lanes b) { return {_mm256_and_si256(a.v, b.v)}; }
SHOWREEL_INLINE Lanes operator|(Lanes a, Lanes b) { return {_mm256_or_si256(a.v, b.v)}; }
SHOWREEL_INLINE Lanes andNot(Lanes mask, Lanes a) { return {_mm256_andnot_si256(mask.v, a.v)}; }
SHOWREEL_INLINE Lanes operator+(Lanes a, Lanes b) { return {_mm256_add_epi16(a.v, b.v)}; }
SHOWREEL_INLINE Lanes operator-(Lanes a, Lanes b) { return {_mm256_sub_epi16(a.v, b.v)}; }
SHOWREEL_INLINE Lanes operator*(Lanes a, Lanes b) { return {_mm256_mullo_epi16(a.v, b.v)}; }
SHOWREEL_INLINE Lanes shiftRight8(Lanes a) { return {_mm256_srli_epi16(a.v, 8)}; }
// The pixels of `written`, except those whose lanes `keep` (all ones) holds, which keep `old`.
SHOWREEL_INLINE __m128i mergeKept(__m128i keep, __m128i old, __m128i written) { return _mm_blendv_epi8(written, old, keep); }
// Each pixel's alpha in all four of its lanes.
SHOWREEL_INLINE Lanes alphaEverywhere(Lanes a) {
    return {_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a.v, 0xFF), 0xFF)};
}

// The point-sampled texels of eight pixels of one texel row, `x` their columns, which never
// fall along the row: one or two loads of eight neighbouring texels, rearranged. False when a
// column lies outside the row or the columns spread wider than sixteen texels (or eight, where
// fewer than sixteen are left in the row).
SHOWREEL_INLINE bool pointTexelsInWindow(const uint32_t* row, int width, __m256i x, __m128i& lo, __m128i& hi) {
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

// Whether this build works on eight pixels at once.
constexpr bool kEightLanes = true;

// The point-sampled texels of the eight pixels from j0 on, along a row of texels whose s (in
// texels) is s + sStep j at pixel j, when s grows by at most two texels a pixel: false when
// they cannot be read at once (pointTexelsInWindow).
SHOWREEL_INLINE bool pointTexelsOfEight(const uint32_t* row, int width, float s, float sStep, int j0, __m128i& lo, __m128i& hi) {
    const __m256 fj = _mm256_add_ps(_mm256_set_ps(7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f), _mm256_set1_ps(static_cast<float>(j0)));
    const __m256 v = _mm256_add_ps(_mm256_set1_ps(s), _mm256_mul_ps(_mm256_set1_ps(sStep), fj));
    const __m256 limit = _mm256_set1_ps(rules::kTexelCoordinateLimit);
    const __m256i fs = _mm256_cvtps_epi32(
        _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(v, _mm256_sub_ps(_mm256_setzero_ps(), limit)), limit), _mm256_set1_ps(256.0f)));
    return pointTexelsInWindow(row, width, _mm256_srai_epi32(fs, 8), lo, hi);
}

// mix16 on sixteen lanes.
SHOWREEL_INLINE __m256i mixLanes(__m256i a, __m256i b, __m256i w) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), w)), 8);
}

// The bilinear quad of four pixels whose texel pairs (left and right texel, 64 bits) in the
// upper row are top01 (pixels 0 and 1) and top23, in the lower row bottom01 and bottom23. `wy`
// holds each pixel's vertical weight in both 16-bit halves of its 32-bit lane, `wx` its
// horizontal weight the same way; `first` is the four pixels' first lane in them. Down each
// column first, then across, truncating after each step: bilinearQuad's values, bit for bit.
SHOWREEL_INLINE Lanes mixPairsOfFour(__m128i top01, __m128i top23, __m128i bottom01, __m128i bottom23, __m256i wy, __m256i wx,
                                     int first) {
    const __m256i f = _mm256_set1_epi32(first);
    // Pixels 0-1 and 2-3: each 128-bit half holds one pixel's left and right texel.
    const __m256i wy01 = _mm256_permutevar8x32_epi32(wy, _mm256_add_epi32(f, _mm256_set_epi32(1, 1, 1, 1, 0, 0, 0, 0)));
    const __m256i wy23 = _mm256_permutevar8x32_epi32(wy, _mm256_add_epi32(f, _mm256_set_epi32(3, 3, 3, 3, 2, 2, 2, 2)));
    const __m256i down01 = mixLanes(_mm256_cvtepu8_epi16(top01), _mm256_cvtepu8_epi16(bottom01), wy01);
    const __m256i down23 = mixLanes(_mm256_cvtepu8_epi16(top23), _mm256_cvtepu8_epi16(bottom23), wy23);
    // Left and right columns of pixels 0, 2 | 1, 3; mixed across, then put in order.
    const __m256i left = _mm256_unpacklo_epi64(down01, down23), right = _mm256_unpackhi_epi64(down01, down23);
    const __m256i wx0213 = _mm256_permutevar8x32_epi32(wx, _mm256_add_epi32(f, _mm256_set_epi32(3, 3, 1, 1, 2, 2, 0, 0)));
    return {_mm256_permute4x64_epi64(mixLanes(left, right, wx0213), _MM_SHUFFLE(3, 1, 2, 0))};
}

// The 64-bit texel pairs at a and b, a's in the low half.
SHOWREEL_INLINE __m128i twoPairs(const uint32_t* a, const uint32_t* b) {
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))), reinterpret_cast<const double*>(b)));
}

// bilinearQuad for eight pixels at s, t in 1/256 texel units: pixels 0-3 in out[0], 4-7 in out[1].
SHOWREEL_INLINE void bilinearEight(const TextureView& t, __m256i fs, __m256i ft, Lanes (&out)[2]) {
    const __m256i half = _mm256_set1_epi32(128), low8 = _mm256_set1_epi32(255);
    const __m256i sx = _mm256_sub_epi32(fs, half), sy = _mm256_sub_epi32(ft, half);
    __m256i x0 = _mm256_srai_epi32(sx, 8), y0 = _mm256_srai_epi32(sy, 8);
    if (!t.clampU && t.wrapMaskU >= 0) x0 = _mm256_and_si256(x0, _mm256_set1_epi32(t.wrapMaskU));
    if (!t.clampV && t.wrapMaskV >= 0) y0 = _mm256_and_si256(y0, _mm256_set1_epi32(t.wrapMaskV));
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const __m256i inside = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi32(x0, minusOne), _mm256_cmpgt_epi32(_mm256_set1_epi32(t.width - 1), x0)),
        _mm256_and_si256(_mm256_cmpgt_epi32(y0, minusOne), _mm256_cmpgt_epi32(_mm256_set1_epi32(t.height - 1), y0)));
    if (_mm256_movemask_epi8(inside) != -1) {
        // Some texel needs addressing: each quad as bilinearQuad does it.
        for (int h = 0; h < 2; ++h) {
            const __m128i fsh = h ? _mm256_extracti128_si256(fs, 1) : _mm256_castsi256_si128(fs);
            const __m128i fth = h ? _mm256_extracti128_si256(ft, 1) : _mm256_castsi256_si128(ft);
            const Quad16 q = bilinearQuad(t, fsh, fth);
            out[h] = lanesOf(q.lo, q.hi);
        }
        return;
    }
    // Both columns and both rows inside: two adjacent texels per row at y0 width + x0.
    const __m256i index = t.widthShift >= 0 ? _mm256_add_epi32(x0, _mm256_sll_epi32(y0, _mm_cvtsi32_si128(t.widthShift)))
                                            : _mm256_add_epi32(x0, _mm256_mullo_epi32(y0, _mm256_set1_epi32(t.width)));
    alignas(32) int at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    const __m256i wx = _mm256_and_si256(sx, low8), wy = _mm256_and_si256(sy, low8);
    const __m256i wxPairs = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16)), wyPairs = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
    const int width = t.width;
    for (int h = 0; h < 2; ++h) {
        const uint32_t* p0 = t.texels + at[4 * h];
        const uint32_t* p1 = t.texels + at[4 * h + 1];
        const uint32_t* p2 = t.texels + at[4 * h + 2];
        const uint32_t* p3 = t.texels + at[4 * h + 3];
        out[h] = mixPairsOfFour(twoPairs(p0, p1), twoPairs(p2, p3), twoPairs(p0 + width, p1 + width), twoPairs(p2 + width, p3 + width),
                                wyPairs, wxPairs, 4 * h);
    }
}

// Adds eight pixels' shares of an additive blend (0xAARRGGBB words from `shares`) to the eight
// pixels at `out`, each channel saturated at 255. The bits of `flags` (all in the same byte of
// each word) mark flags, not values: a share's flag byte of all ones clears that byte of its
// pixel, one of zero leaves it as it is.
SHOWREEL_INLINE void addShares(uint32_t* out, const uint32_t* shares, uint32_t flags) {
    __m256i* p = reinterpret_cast<__m256i*>(out);
    const __m256i add = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shares));
    const __m256i sum = _mm256_adds_epu8(_mm256_loadu_si256(p), add);
    _mm256_storeu_si256(p, _mm256_xor_si256(sum, _mm256_and_si256(add, _mm256_set1_epi32(static_cast<int>(flags)))));
}

// Eight pixels' planes at once in 256-bit floats: every lane works out exactly what the
// four-pixel forms work out for its pixel.

// base + step fj, times `inv`.
SHOWREEL_INLINE __m256 planeEight(float base, float step, __m256 fj, __m256 inv) {
    return _mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(base), _mm256_mul_ps(_mm256_set1_ps(step), fj)), inv);
}

// quadFixed for eight pixels.
SHOWREEL_INLINE __m256i fixedEight(float base, float step, __m256 fj, __m256 inv) {
    const __m256 v = planeEight(base, step, fj, inv);
    const __m256 limit = _mm256_set1_ps(rules::kTexelCoordinateLimit);
    return _mm256_cvtps_epi32(
        _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(v, _mm256_sub_ps(_mm256_setzero_ps(), limit)), limit), _mm256_set1_ps(256.0f)));
}

// wholeStepsInt for eight values.
SHOWREEL_INLINE __m256i wholeStepsEight(__m256 v) {
    return _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
}

SHOWREEL_INLINE __m128i lowHalf(__m256i v) { return _mm256_castsi256_si128(v); }
SHOWREEL_INLINE __m128i highHalf(__m256i v) { return _mm256_extracti128_si256(v, 1); }

// The lanes 0..7 after j0: each pixel's offset along the span.
SHOWREEL_INLINE __m256 eightOffsets(int j0) {
    return _mm256_add_ps(_mm256_set_ps(7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f), _mm256_set1_ps(static_cast<float>(j0)));
}

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
