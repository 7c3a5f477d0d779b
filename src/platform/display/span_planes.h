// Planes along one span, in lanes: the bases and steps of z, rhw, fog, s and t at a span's
// first pixel, and their values at four (or, in the AVX2 build, eight) pixels at once, rounded
// exactly as raster_rules.h rounds one.
#pragma once

#include <emmintrin.h>
#if defined(SHOWREEL_LANES_AVX2)
#include <immintrin.h>
#endif

#include "platform/display/raster_rules.h"
#include "platform/display/span_inline.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

// Bases and steps of the scalar planes along one span.
struct SpanPlanes {
    float z, zStep, w, wStep, fog, fogStep, s, sStep, t, tStep;
    float sStepInverse;  // 1 / sStep, for estimates only (0 when sStep is 0)
};

// Interpolated colours and fog factors held at 0..255 and rounded to whole steps (wholeStep).
SHOWREEL_INLINE __m128i wholeStepsInt(__m128 v) {
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

// A coordinate plane at the four pixels fj, in 1/256 texel units (rhw `inv` already divided
// in), as texelCoordinate rounds it.
SHOWREEL_INLINE __m128i quadFixed(float base, float step, __m128 fj, __m128 inv) {
    const __m128 v = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(base), _mm_mul_ps(_mm_set1_ps(step), fj)), inv);
    const __m128 limit = _mm_set1_ps(rules::kTexelCoordinateLimit);
    return _mm_cvtps_epi32(_mm_mul_ps(_mm_min_ps(_mm_max_ps(v, _mm_sub_ps(_mm_setzero_ps(), limit)), limit), _mm_set1_ps(256.0f)));
}

// s in 1/256 texel units at pixel j of a span without perspective, as the quad loops work it
// out.
inline int fixedS(const SpanPlanes& pl, int j) { return rules::texelCoordinate(pl.s + pl.sStep * static_cast<float>(j)); }

// What a quad loop knows of its rows' t at compile time: constant along the row (the texel
// rows worked out once) or varying.
enum class KnownRows { Constant, Varying };

#if defined(SHOWREEL_LANES_AVX2)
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
#endif

// The lanes 0..3 after j0.
SHOWREEL_INLINE __m128 quadOffsets(int j0) {
    return _mm_add_ps(_mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), _mm_set1_ps(static_cast<float>(j0)));
}

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
