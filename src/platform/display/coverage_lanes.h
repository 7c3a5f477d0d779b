// Which pixels of four a span loop writes: those on the span that pass the depth
// test, whose depth the test also writes, as rules::depthPasses decides for one. LESSEQUAL,
// LESS and ALWAYS go four at a time (depthFourAtATime); the span loops leave other compares
// to the pixel-by-pixel tail.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "platform/display/raster_state.h"
#include "platform/display/span_inline.h"
#include "platform/display/span_key.h"
#include "platform/display/span_planes.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

// Writes the lanes of `colour` whose bit is set in `mask` (bit k for pixel k).
SHOWREEL_INLINE void storeUnderMask(__m128i* out, __m128i colour, int mask) {
    if (mask != 0xF) {
        const __m128i laneBits = _mm_set_epi32(8, 4, 2, 1);
        const __m128i pass = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(mask), laneBits), laneBits);
        colour = _mm_or_si128(_mm_and_si128(pass, colour), _mm_andnot_si128(pass, _mm_loadu_si128(out)));
    }
    _mm_storeu_si128(out, colour);
}

// The depth compares the lanes do.
inline bool depthFourAtATime(Cmp func) { return func == Cmp::LessEqual || func == Cmp::Less || func == Cmp::Always; }

template <DepthMode Depth>
struct Coverage {
    // Depth test (LESSEQUAL, LESS or ALWAYS) and write of four pixels; bit k of the result is set when
    // pixel k passed. Lanes outside `valid` neither pass nor write.
    SHOWREEL_INLINE static int depthQuad(const RasterState& s, float* __restrict zp, __m128 z,
                                         __m128 valid = _mm_castsi128_ps(_mm_set1_epi32(-1))) {
        const __m128 q = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(s.depthScale))));
        const __m128 stored = _mm_loadu_ps(zp);
        const __m128 pass = _mm_and_ps(valid, s.depthFunc == Cmp::LessEqual ? _mm_cmple_ps(q, stored)
                                              : s.depthFunc == Cmp::Less    ? _mm_cmplt_ps(q, stored)
                                                                            : _mm_castsi128_ps(_mm_set1_epi32(-1)));
        const int mask = _mm_movemask_ps(pass);
        if (mask && s.depthWrite) _mm_storeu_ps(zp, _mm_or_ps(_mm_and_ps(pass, q), _mm_andnot_ps(pass, stored)));
        return mask;
    }

    // The pixels of the quad at j0 (lanes fj) that lie on the span and pass the depth test,
    // which also writes their depth: bit k for pixel k.
    SHOWREEL_INLINE static int quad(const RasterState& s, float* __restrict depthRow, const SpanPlanes& pl, int n, int j0, __m128 fj) {
        const __m128 valid = j0 + 4 <= n ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_cmplt_ps(fj, _mm_set1_ps(static_cast<float>(n)));
        if constexpr (Depth != DepthMode::Off)
            return depthQuad(s, depthRow + j0, _mm_add_ps(_mm_set1_ps(pl.z), _mm_mul_ps(_mm_set1_ps(pl.zStep), fj)), valid);
        return _mm_movemask_ps(valid);
    }

    // Four pixels at a time: depth test, depth write and a solid colour under the pass mask.
    // Returns how many pixels it did (a multiple of four); the caller finishes the rest.
    static int solidQuads(const RasterState& s, uint32_t* row, float* depthRow, int n, int room, float zBase, float zStep,
                          uint32_t solid) {
        // One loop for each compare and write, so that nothing is asked of the state inside
        // it (the stores could change it, as far as the compiler knows).
        const auto loop = [&](auto func, auto write) {
            return solidQuadsWith<decltype(func)::value, decltype(write)::value>(row, depthRow, n, room, zBase, zStep, s.depthScale,
                                                                                   solid);
        };
        using Writes = std::true_type;
        using Keeps = std::false_type;
        switch (s.depthFunc) {
            case Cmp::LessEqual:
                return s.depthWrite ? loop(CmpIs<Cmp::LessEqual>{}, Writes{}) : loop(CmpIs<Cmp::LessEqual>{}, Keeps{});
            case Cmp::Less:
                return s.depthWrite ? loop(CmpIs<Cmp::Less>{}, Writes{}) : loop(CmpIs<Cmp::Less>{}, Keeps{});
            case Cmp::Always:
                return s.depthWrite ? loop(CmpIs<Cmp::Always>{}, Writes{}) : loop(CmpIs<Cmp::Always>{}, Keeps{});
            default:
                return 0;
        }
    }

private:
    template <Cmp Func>
    using CmpIs = std::integral_constant<Cmp, Func>;

    template <Cmp Func, bool Write>
    static int solidQuadsWith(uint32_t* row, float* depthRow, int n, int room, float zBase, float zStep, float depthScale,
                              uint32_t solid) {
        const __m128 zStepV = _mm_set1_ps(zStep);
        const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(depthScale);
        const __m128i colourV = _mm_set1_epi32(static_cast<int>(solid));
        // The last, partial quad also goes four wide when its extra lanes stay inside the
        // row of both surfaces: they are read and written back unchanged.
        const int end = room >= ((n + 3) & ~3) ? n : (n & ~3);
        int j = 0;
        for (; j < end; j += 4) {
            const __m128 fj = quadOffsets(j);
            const __m128 z = _mm_add_ps(_mm_set1_ps(zBase), _mm_mul_ps(zStepV, fj));
            const __m128 q = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(z, zero), top)));
            const __m128 stored = _mm_loadu_ps(depthRow + j);
            __m128 pass;
            if constexpr (Func == Cmp::LessEqual) pass = _mm_cmple_ps(q, stored);
            else if constexpr (Func == Cmp::Less) pass = _mm_cmplt_ps(q, stored);
            else pass = _mm_castsi128_ps(_mm_set1_epi32(-1));
            if (j + 4 > n) pass = _mm_and_ps(pass, _mm_cmplt_ps(fj, _mm_set1_ps(static_cast<float>(n))));
            const int mask = _mm_movemask_ps(pass);
            if (mask == 0) continue;
            if constexpr (Write) _mm_storeu_ps(depthRow + j, _mm_or_ps(_mm_and_ps(pass, q), _mm_andnot_ps(pass, stored)));
            if (mask == 0xF) {
                // All four pass: no need to wait for the old colours.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), colourV);
                continue;
            }
            const __m128i passI = _mm_castps_si128(pass);
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), _mm_or_si128(_mm_and_si128(passI, colourV), _mm_andnot_si128(passI, old)));
        }
        return std::min(j, n);
    }
};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
