// The span driver: one triangle's rows drawn by the loops of one key (texture mode, Gouraud
// colour, perspective, fog, depth mode, blend mode), four pixels at a time in 16-bit lanes
// (eight at a time where the AVX2 build can), the pixels the quads leave one at a time by
// the rules. Built once per instruction set (span_table.h); every pixel is exactly what the
// reference path gives it.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/display/additive_shares.h"
#include "platform/display/coverage_lanes.h"
#include "platform/display/glyph_rows.h"
#include "platform/display/raster_rules.h"
#include "platform/display/raster_state.h"
#include "platform/display/row_caches.h"
#include "platform/display/scalar_pixels.h"
#include "platform/display/span_inline.h"
#include "platform/display/span_key.h"
#include "platform/display/span_lanes.h"
#include "platform/display/span_planes.h"
#include "platform/display/span_quads.h"
#include "platform/display/stage_lanes.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

template <TexMode Tex, bool Gouraud, bool Persp, bool Fog, DepthMode Depth, BlendMode Blend>
struct SpanLoop {
    static constexpr SpanKey kKey{Tex, Gouraud, Persp, Fog, Depth, Blend};
    using Pixels = ScalarPixels<Tex, Blend>;
    using Cover = Coverage<Depth>;
    using Caches = RowCaches<Tex, Persp>;
    using Stage = StageLanes<Gouraud, Persp, Depth, Blend>;
    using Shares = AdditiveShares<Blend>;
    using Quads = QuadLoop<Tex, Gouraud, Persp, Fog, Depth, Blend>;
    static constexpr bool kSolid = Tex == TexMode::None && !Gouraud && !Fog && Blend == BlendMode::Off;

    // The span loop of the table: a batch of rows of one triangle.
    static void span(const RasterState& s, const Planes& p, const SpanRow* rows, int count) {
        TriangleConstants k = triangleConstants(s, p);
        if constexpr (rowsMayRepeat(kKey)) {
            if (rowsRepeat(p)) {
                k.staged = &stagedRowOfThisThread();
                k.staged->valid = false;  // staged by another triangle, or another draw
            }
        }
        for (int i = 0; i < count; ++i) rowSpan(s, p, k, rows[i].y, rows[i].x0, rows[i].x1);
    }

    SHOWREEL_INLINE static TriangleConstants triangleConstants(const RasterState& s, const Planes& p) {
        TriangleConstants k;
        k.rowPixels = Depth != DepthMode::Off ? std::min(s.depthStride, s.pitch / 4) : s.pitch / 4;
        k.keepTop = _mm_set1_epi32(static_cast<int>(~s.writeMask));
        k.writeMask = _mm_set1_epi32(static_cast<int>(s.writeMask));
        // A texel of alpha 0 whose alpha reaches an alpha-weighted blend leaves its pixel as it was.
        k.skipClear = Tex != TexMode::None && alphaWeighted(Blend) && usesTexel(s.alphaSource);
        if (p.dx[kAttrS] != 0.0f) k.sStepInverse = 1.0f / p.dx[kAttrS];
        // A flat triangle's colour planes have no gradients: every row's base is colourAt0.
        const __m128 diffuse = _mm_load_ps(p.colourAt0);
        if constexpr (kSolid) {
            // One colour for the whole triangle: the quads' constants are not needed.
            rules::PixelValues v{};
            v.diffuse = Pixels::wholeChannels(diffuse);
            k.solid = rules::packed(rules::sourceColour(s, v, 0xFFFFFFFFu)) & s.writeMask;
            return k;
        }
        const __m128i whole = wholeStepsInt(diffuse);
        const __m128i whole16 = _mm_packs_epi32(whole, whole);
        k.flatDiffuse = lanesRepeating(whole16);
        k.stage = Stage::integerStage(s, whole16);
        if constexpr (Shares::usedBy(kKey)) k.shareKey = Shares::key(s, whole16);
        if constexpr (Fog) {
            const auto fogByte = [&](int i) { return static_cast<short>(rules::roundToInt(s.fogColour[i])); };
            k.fogColour = lanesRepeating(_mm_set_epi16(0, fogByte(0), fogByte(1), fogByte(2), 0, fogByte(0), fogByte(1), fogByte(2)));
        } else {
            k.fogColour = lanesOfValue(0);
        }
        return k;
    }

    // One row's covered pixels x0 .. x1.
    SHOWREEL_INLINE static void rowSpan(const RasterState& s, const Planes& p, const TriangleConstants& k, int y, int x0, int x1) {
        const float fy = static_cast<float>(y) - p.y0;
        const float fx = static_cast<float>(x0) - p.x0;
        // z, rhw, fog and s four at once (each at0 + dy fy + dx fx, as for one), then t.
        alignas(16) float bases[4];
        _mm_store_ps(bases, _mm_add_ps(_mm_add_ps(_mm_loadu_ps(p.at0), _mm_mul_ps(_mm_loadu_ps(p.dy), _mm_set1_ps(fy))),
                                       _mm_mul_ps(_mm_loadu_ps(p.dx), _mm_set1_ps(fx))));
        const float tBase = p.at0[kAttrT] + p.dy[kAttrT] * fy + p.dx[kAttrT] * fx;
        const SpanPlanes planes{bases[kAttrZ], p.dx[kAttrZ],  bases[kAttrW], p.dx[kAttrW], bases[kAttrFog], p.dx[kAttrFog],
                                bases[kAttrS], p.dx[kAttrS], tBase,         p.dx[kAttrT], k.sStepInverse};
        const __m128 cStep = _mm_load_ps(p.colourDx);
        const __m128 cBase = _mm_add_ps(_mm_load_ps(p.colourAt0),
                                        _mm_add_ps(_mm_mul_ps(_mm_load_ps(p.colourDy), _mm_set1_ps(fy)), _mm_mul_ps(cStep, _mm_set1_ps(fx))));
        uint32_t* row = reinterpret_cast<uint32_t*>(s.colour + static_cast<size_t>(y) * static_cast<size_t>(s.pitch)) + x0;
        float* depthRow = Depth != DepthMode::Off ? s.depth + static_cast<size_t>(y) * static_cast<size_t>(s.depthStride) + x0 : nullptr;
        const int n = x1 - x0 + 1;
        // Pixels from x0 to the end of the row in both the target and the depth surface.
        const int room = k.rowPixels - x0;
        if constexpr (kSolid) {
            // One colour for the whole triangle, worked out once.
            int j = 0;
            if constexpr (Depth != DepthMode::Off) j = Cover::solidQuads(s, row, depthRow, n, room, planes.z, planes.zStep, k.solid);
            for (; j < n; ++j) {
                if constexpr (Depth != DepthMode::Off) {
                    if (!rules::depthPasses(s, depthRow + j, rules::planeAt(planes.z, planes.zStep, j))) continue;
                }
                row[j] = k.solid;
            }
            return;
        }
        const int done = k.stage.usable ? Quads::quads(s, y, row, depthRow, n, room, planes, k, cBase, cStep) : 0;
        pixelsAfter(s, row, depthRow, n, done, planes, cBase, cStep);
    }

    // The pixels from `done` to n, each on its own by the rules (texel coordinates, rhw and fog
    // four at a time, as the quads work them out).
    SHOWREEL_INLINE static void pixelsAfter(const RasterState& s, uint32_t* row, float* depthRow, int n, int done,
                                            const SpanPlanes& pl, __m128 cBase, __m128 cStep) {
        for (int j0 = done; j0 < n; j0 += 4) {
            const __m128 fj = quadOffsets(j0);
            __m128 inv = _mm_set1_ps(1.0f);
            if constexpr (Persp) inv = _mm_div_ps(inv, _mm_add_ps(_mm_set1_ps(pl.w), _mm_mul_ps(_mm_set1_ps(pl.wStep), fj)));
            alignas(16) int fs[4] = {}, ft[4] = {};
            alignas(16) float inv4[4], fog4[4] = {};
            if constexpr (Tex != TexMode::None) {
                __m128i fsv, ftv;
                Caches::quadTexelCoords(pl, fj, inv, fsv, ftv);
                _mm_store_si128(reinterpret_cast<__m128i*>(fs), fsv);
                _mm_store_si128(reinterpret_cast<__m128i*>(ft), ftv);
            }
            _mm_store_ps(inv4, inv);
            if constexpr (Fog) _mm_store_ps(fog4, _mm_mul_ps(_mm_add_ps(_mm_set1_ps(pl.fog), _mm_mul_ps(_mm_set1_ps(pl.fogStep), fj)), inv));
            const int count = std::min(4, n - j0);
            int passMask = 0xF;
            bool depthDone = false;
            if constexpr (Depth != DepthMode::Off) {
                if (count == 4 && depthFourAtATime(s.depthFunc)) {
                    passMask = Cover::depthQuad(s, depthRow + j0, _mm_add_ps(_mm_set1_ps(pl.z), _mm_mul_ps(_mm_set1_ps(pl.zStep), fj)));
                    depthDone = true;
                }
            }
            for (int i = 0; i < count; ++i) {
                const int j = j0 + i;
                if constexpr (Depth != DepthMode::Off) {
                    if (depthDone) {
                        if (!(passMask & (1 << i))) continue;
                    } else if (!rules::depthPasses(s, depthRow + j, rules::planeAt(pl.z, pl.zStep, j))) {
                        continue;
                    }
                }
                __m128 diffuse = cBase;
                if constexpr (Gouraud) {
                    diffuse = _mm_add_ps(cBase, _mm_mul_ps(cStep, _mm_set1_ps(static_cast<float>(j))));
                    if constexpr (Persp) diffuse = _mm_mul_ps(diffuse, _mm_set1_ps(inv4[i]));
                }
                rules::PixelValues v{};
                v.diffuse = Pixels::wholeChannels(diffuse);
                v.fog = Fog ? rules::wholeStep(fog4[i]) : 255;
                v.s = fs[i];
                v.t = ft[i];
                Pixels::shadeAfterDepth(s, row + j, v);
            }
        }
    }
};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
