// The AVX2 build's step of eight pixels, for rows whose texel rows vary along them: coverage and
// depth, texel coordinates, bilinear or point texels, the diffuse colour and fog of eight pixels
// worked out at once, then stage 0, blend and write as two quads. Every lane works out exactly
// what the four-pixel step works out for its pixel. Included through span_quads.h.
#pragma once

#include <immintrin.h>

#include "platform/display/coverage_lanes.h"
#include "platform/display/quad_span.h"
#include "platform/display/raster_state.h"
#include "platform/display/row_caches.h"
#include "platform/display/span_inline.h"
#include "platform/display/span_key.h"
#include "platform/display/span_lanes.h"
#include "platform/display/stage_lanes.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

template <TexMode Tex, bool Gouraud, bool Persp, bool Fog, DepthMode Depth, BlendMode Blend>
struct EightPixels {
    using Caches = RowCaches<Tex, Persp>;

    // Coverage::depthQuad for the eight pixels from zp on: bit k of the result for pixel k.
    SHOWREEL_INLINE static int depthEight(const RasterState& s, float* __restrict zp, __m256 z, __m256 valid) {
        const __m256 q =
            _mm256_cvtepi32_ps(_mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(z, _mm256_setzero_ps()), _mm256_set1_ps(s.depthScale))));
        const __m256 stored = _mm256_loadu_ps(zp);
        const __m256 pass = _mm256_and_ps(valid, s.depthFunc == Cmp::LessEqual ? _mm256_cmp_ps(q, stored, _CMP_LE_OS)
                                                 : s.depthFunc == Cmp::Less    ? _mm256_cmp_ps(q, stored, _CMP_LT_OS)
                                                                               : _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
        const int mask = _mm256_movemask_ps(pass);
        if (mask && s.depthWrite) _mm256_storeu_ps(zp, _mm256_blendv_ps(stored, q, pass));
        return mask;
    }

    // Coverage::quad for the eight pixels from j0 (lanes fj).
    SHOWREEL_INLINE static int cover(const QuadSpan& q, int j0, __m256 fj) {
        const __m256 valid = j0 + 8 <= q.n ? _mm256_castsi256_ps(_mm256_set1_epi32(-1))
                                           : _mm256_cmp_ps(fj, _mm256_set1_ps(static_cast<float>(q.n)), _CMP_LT_OS);
        if constexpr (Depth != DepthMode::Off)
            return depthEight(q.s, q.depthRow + j0, _mm256_add_ps(_mm256_set1_ps(q.pl.z), _mm256_mul_ps(_mm256_set1_ps(q.pl.zStep), fj)),
                              valid);
        return _mm256_movemask_ps(valid);
    }

    // StageLanes::quadDiffuse for the two quads from fj's first pixel on, two pixels' four
    // channels to a register, so that they need no turning from channels into pixels.
    SHOWREEL_INLINE static void diffuseEight(const QuadSpan& q, __m256 fj, __m256 inv, Lanes (&out)[2]) {
        const __m256 base = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(q.base));
        const __m256 step = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(q.step));
        const auto twoPixels = [&](int k) SHOWREEL_INLINE_LAMBDA {
            const __m256i lanes = _mm256_set_epi32(k + 1, k + 1, k + 1, k + 1, k, k, k, k);
            __m256 v = _mm256_add_ps(base, _mm256_mul_ps(step, _mm256_permutevar8x32_ps(fj, lanes)));
            if constexpr (Persp) v = _mm256_mul_ps(v, _mm256_permutevar8x32_ps(inv, lanes));
            return wholeStepsEight(v);
        };
        for (int h = 0; h < 2; ++h) {
            // Pixels 0, 2 | 1, 3 after the pack; put in order.
            out[h] = {_mm256_permute4x64_epi64(_mm256_packs_epi32(twoPixels(4 * h), twoPixels(4 * h + 2)), _MM_SHUFFLE(3, 1, 2, 0))};
        }
    }

    // The eight pixels from j0 on, leaving those past the span's end as they are.
    // `stageWith(texel, diffuse, fog)` is the quad loop's stage 0 and fog of a quad, and
    // `blendAndStore(j0, mask, colour)` its blend and write.
    template <typename StageWith, typename BlendAndStore>
    SHOWREEL_INLINE static void varying(const QuadSpan& q, int j0, StageWith&& stageWith, BlendAndStore&& blendAndStore) {
        const SpanPlanes& pl = q.pl;
        const __m256 fj = eightOffsets(j0);
        int mask = cover(q, j0, fj);
        if (mask == 0) return;
        __m256 inv = _mm256_set1_ps(1.0f);
        if constexpr (Persp) inv = _mm256_div_ps(inv, _mm256_add_ps(_mm256_set1_ps(pl.w), _mm256_mul_ps(_mm256_set1_ps(pl.wStep), fj)));
        Lanes texel[2] = {lanesOfValue(0), lanesOfValue(0)};
        if constexpr (Tex != TexMode::None) {
            const __m256i fs = fixedEight(pl.s, pl.sStep, fj, inv), ft = fixedEight(pl.t, pl.tStep, fj, inv);
            if constexpr (Tex == TexMode::Linear) {
                bilinearEight(q.s.texture, fs, ft, texel);
            } else {
                if (mask & 0xF) texel[0] = Caches::quadTexels(q.s.texture, lowHalf(fs), lowHalf(ft));
                if (mask >> 4) texel[1] = Caches::quadTexels(q.s.texture, highHalf(fs), highHalf(ft));
            }
            if (q.skipClear) {
                mask &= ~(clearTexels(narrow(texel[0])) | clearTexels(narrow(texel[1])) << 4);
                if (mask == 0) return;
            }
        }
        Lanes diffuse[2] = {q.k.flatDiffuse, q.k.flatDiffuse};
        if constexpr (Gouraud) {
            if (q.k.stage.readsDiffuse) diffuseEight(q, fj, inv, diffuse);
        }
        __m256i fog = _mm256_setzero_si256();
        if constexpr (Fog) fog = wholeStepsEight(planeEight(pl.fog, pl.fogStep, fj, inv));
        if (mask & 0xF) blendAndStore(j0, mask & 0xF, stageWith(texel[0], diffuse[0], lowHalf(fog)));
        if (mask >> 4) blendAndStore(j0 + 4, mask >> 4, stageWith(texel[1], diffuse[1], highHalf(fog)));
    }
};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
