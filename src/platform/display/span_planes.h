// Planes along one span, in lanes: the bases and steps of z, rhw, fog, s and t at a span's
// first pixel, and their values at four pixels at once (eight: lanes_avx2.h), rounded exactly
// as raster_rules.h rounds one.
#pragma once

#include <emmintrin.h>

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

// The lanes 0..3 after j0.
SHOWREEL_INLINE __m128 quadOffsets(int j0) {
    return _mm_add_ps(_mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), _mm_set1_ps(static_cast<float>(j0)));
}

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
