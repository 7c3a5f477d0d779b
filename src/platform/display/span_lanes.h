// Four pixels of four 16-bit channels each (blue, green, red, alpha; 0..255 between
// operations), `Lanes`, and the integer colour arithmetic the span loops do on them. Each
// instruction set has its own lanes (lanes_sse2.h: two SSE2 registers; lanes_avx2.h: one AVX2
// register, and eight pixels at once where rows allow); the loops are written once over them.
// Private to the span loop builds (span_loops.h).
#pragma once

#include <emmintrin.h>

#include "platform/display/raster_rules.h"
#include "platform/display/span_inline.h"
#include "platform/display/texel_quads.h"

#if defined(SHOWREEL_LANES_AVX2)
#include "platform/display/lanes_avx2.h"
#else
#include "platform/display/lanes_sse2.h"
#endif

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

// Four 32-bit weights (one per pixel, 0..255) in all four lanes of their pixel.
SHOWREEL_INLINE Lanes spreadPixelWeights(__m128i w32) {
#if defined(SHOWREEL_LANES_AVX2)
    // Each weight's low byte into its pixel's four lanes: pixels 0-1 from the low half of the
    // register, 2-3 from the high half, the lanes' high bytes zero.
    const __m256i pick = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1,  //
                                          8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
    return {_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(w32), pick)};
#else
    const Quad16 q = spreadWeights(w32);
    return lanesOf(q.lo, q.hi);
#endif
}

// round(t / 255) for t in 0..65025, from t + 128 (the half already added).
SHOWREEL_INLINE Lanes divideBy255WithHalf(Lanes halfAdded) { return shiftRight8(halfAdded + shiftRight8(halfAdded)); }

// round(t / 255) for t in 0..65025.
SHOWREEL_INLINE Lanes divideBy255(Lanes t) { return divideBy255WithHalf(t + lanesOfValue(128)); }

// Source alpha, inverse source alpha: round((c a + d (255 - a)) / 255) per channel, alpha
// included; the float form gives the same rounded value because the exact quotient of whole
// numbers is never half way between two integers.
SHOWREEL_INLINE Lanes blendAlphaInvAlpha(Lanes c, Lanes d) {
    const Lanes a = alphaEverywhere(c);
    return divideBy255(c * a + d * (lanesOfValue(255) - a));
}

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
