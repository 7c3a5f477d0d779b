// The quad loop of one key: a span's pixels four at a time (eight at a time in the AVX2 build,
// where rows allow) through coverage and depth, texel fetch, stage 0, fog, blend and write, in
// 16-bit lanes. Rows of constant t read their texels through the row caches; magnified glyph
// rows are staged once and blended again; additive pictures at their own size add kept shares.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "platform/display/additive_shares.h"
#include "platform/display/coverage_lanes.h"
#include "platform/display/glyph_rows.h"
#include "platform/display/quad_span.h"
#include "platform/display/raster_state.h"
#include "platform/display/row_caches.h"
#include "platform/display/scalar_pixels.h"
#include "platform/display/span_inline.h"
#include "platform/display/span_key.h"
#include "platform/display/span_lanes.h"
#include "platform/display/span_planes.h"
#include "platform/display/stage_lanes.h"

#if defined(SHOWREEL_LANES_AVX2)
#include "platform/display/eight_pixels_avx2.h"
#else
#include "platform/display/eight_pixels_sse2.h"
#endif

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

template <TexMode Tex, bool Gouraud, bool Persp, bool Fog, DepthMode Depth, BlendMode Blend>
struct QuadLoop {
    static constexpr SpanKey kKey{Tex, Gouraud, Persp, Fog, Depth, Blend};
    using Cover = Coverage<Depth>;
    using Caches = RowCaches<Tex, Persp>;
    using Stage = StageLanes<Gouraud, Persp, Depth, Blend>;
    using Shares = AdditiveShares<Blend>;
    using Eight = EightPixels<Tex, Gouraud, Persp, Fog, Depth, Blend>;
    static constexpr bool kAdditiveShares = Shares::usedBy(kKey);
    static constexpr bool kRowsRepeat = rowsMayRepeat(kKey);

    // Runs a quad loop over a span in one of two copies, for rows of constant t (the texel rows
    // worked out once, t not interpolated) and for the others. Point-sampled rows of constant t
    // start and stop at their texel row's ink when clear texels change nothing and no depth is
    // written (`skipClearRuns`). `quad(j0, known, stop)` draws the quad at j0 (KnownRows in `known`)
    // and may move j0 on; on rows whose texels come eight at a time, without depth, `eight(j0)`
    // draws the eight pixels from j0 the same way, or returns false having drawn nothing. In the
    // AVX2 build, other rows go eight pixels at a time through `eightVarying(j0)`, which leaves
    // the pixels past the span's end as they are. Returns how many pixels are done: a multiple
    // of four, or all.
    template <typename Quad, typename Eight, typename EightVarying>
    SHOWREEL_INLINE static int run(const TextureView& t, const SpanRows& rows, const SpanPlanes& pl, int n, int end, bool skipClearRuns,
                                   Quad&& quad, Eight&& eight, EightVarying&& eightVarying) {
        int j0 = 0;
        bool inkDone = false;  // the pixels past the loop's stop meet clear texels only
        auto pass = [&](auto known) SHOWREEL_INLINE_LAMBDA {
            constexpr KnownRows kRows = decltype(known)::value;
            int stop = end;
            if constexpr (kRows == KnownRows::Constant && Tex == TexMode::Point) {
                if (skipClearRuns) Caches::trimToInk(t, rows, pl, n, j0, stop, inkDone);
            }
            if constexpr (kRows == KnownRows::Varying && kEightLanes) {
                // While more than a quad is left; the last eight may reach past the span's end,
                // as far as the last quad would (the loop's end is then the span's, and the room
                // is there).
                for (; stop - j0 > 4; j0 += 8) eightVarying(j0);
            }
            // Each of the loop's steps written once, so that each is inlined once.
            [[maybe_unused]] const bool byEight = kRows == KnownRows::Constant && Depth == DepthMode::Off && rows.byEight;
            if constexpr (kRows == KnownRows::Constant && Depth == DepthMode::Off) {
                // Eights while they come (additive shares come all the way), then as below.
                if (byEight)
                    while (j0 + 8 <= stop && eight(j0)) j0 += 8;
            }
            while (j0 < stop) {
                if constexpr (kRows == KnownRows::Constant && Depth == DepthMode::Off) {
                    if (byEight && j0 + 8 <= stop && eight(j0)) {
                        j0 += 8;
                        continue;
                    }
                }
                quad(j0, known, stop);
                j0 += 4;
            }
        };
        if constexpr (!Persp && Tex != TexMode::None) {
            if (rows.constant) {
                pass(std::integral_constant<KnownRows, KnownRows::Constant>{});
                return inkDone ? n : std::min(j0, n);
            }
        }
        pass(std::integral_constant<KnownRows, KnownRows::Varying>{});
        return std::min(j0, n);
    }

    // Blend and write of the whole quad at `out` whose pixels `keep` (a lane mask) stay as they
    // are: `blended(d)` is the blend over the destination lanes d.
    template <typename Blended>
    SHOWREEL_INLINE static void writeWholeBy(uint32_t* out, __m128i keep, const TriangleConstants& k, const Blended& blended) {
        __m128i* at = reinterpret_cast<__m128i*>(out);
        const __m128i old = _mm_loadu_si128(at);
        const __m128i written = _mm_and_si128(narrow(blended(widen(_mm_or_si128(old, k.keepTop)))), k.writeMask);
        _mm_storeu_si128(at, mergeKept(keep, old, written));
    }

    // A row of a triangle whose rows repeat their texel rows (rowsMayRepeat, rowsRepeat), of
    // constant t: its quads staged, unless the last row staged them already, then blended.
    // Returns how many pixels are done, as quads does.
    SHOWREEL_INLINE static int repeatedRow(const RasterState& s, uint32_t* __restrict row, int n, int end, const SpanPlanes& pl,
                                           const TriangleConstants& k, const SpanRows& rows) {
        StagedRow& staged = *k.staged;
        if (!staged.holds(rows.pointY, n, end, pl.s)) {
            // No Gouraud colour and no fog: stage 0 alone, with the flat diffuse colour.
            const auto stageTerms = [&](__m128, __m128, Lanes texel) SHOWREEL_INLINE_LAMBDA {
                return Stage::blendTerms(Stage::stage(k.stage, texel, k.flatDiffuse));
            };
            stageRow(s.texture, rows, pl, n, end, k.skipClear, staged, stageTerms);
        }
        const StagedQuad* quad = staged.quads;
        for (int q = 0; q < staged.count; ++q, ++quad)
            writeWholeBy(row + quad->at, quad->keep, k, [&](Lanes d) SHOWREEL_INLINE_LAMBDA { return Stage::blendFromTerms(quad->terms, d); });
        return staged.done;
    }

    // Four pixels at a time through fetch, stage 0, fog, depth, blend and write in 16-bit lanes.
    // Returns how many pixels it did (a multiple of four, or all). `k.staged`, for triangles
    // whose rows repeat (rowsMayRepeat, rowsRepeat), keeps the last row's staged quads.
    SHOWREEL_INLINE static int quads(const RasterState& s, int y, uint32_t* __restrict row, float* __restrict depthRow, int n, int room,
                                     const SpanPlanes& pl, const TriangleConstants& k, __m128 cBase, __m128 cStep) {
        // The last, partial quad also goes four wide when its extra lanes stay inside the row
        // of both surfaces; those lanes fetch (addressed, so valid) texels but write nothing.
        const int end = room >= ((n + 3) & ~3) ? n : (n & ~3);
        const int lanes = (end + 3) & ~3;
        // Spans that may find their shares kept leave the mixing of their columns until they do not.
        const bool mayKeepShares = kAdditiveShares && s.texture.keptShares && lanes >= 8;
        SpanRows rows = Caches::spanRows(s.texture, pl, lanes, !mayKeepShares);
        if constexpr (kRowsRepeat) {
            if (k.staged && rows.constant) return repeatedRow(s, row, n, end, pl, k, rows);
        }
        // Copies of the colours the triangle shares, which no store to the target can then change.
        const IntegerStage& stage = k.stage;
        const Lanes flatDiffuse = k.flatDiffuse, fogColour = k.fogColour;
        const __m128i keepTop = k.keepTop, writeMask = k.writeMask;
        const Lanes alphaLanes = lanesRepeating(_mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0));
        const Lanes alpha255 = alphaLanes & lanesOfValue(255);
        const bool skipClear = k.skipClear;
        // Runs of clear texels are passed over whole only where no depth is written (a clear
        // texel's pixel still writes it).
        const bool skipClearRuns = skipClear && !(Depth != DepthMode::Off && s.depthWrite);
        QuadSpan span{s, row, depthRow, n, pl, k, skipClear};
        _mm_store_ps(span.base, cBase);
        _mm_store_ps(span.step, cStep);
        if constexpr (kAdditiveShares) {
            const ShareStates shareStates{&stage, flatDiffuse, ~s.writeMask, skipClear};
            if (rows.shifted) {
                rows.shares = Shares::row(s.texture, rows.place, k.shareKey, shareStates);
            } else if (rows.constant && mayKeepShares) {
                rows.shares = Shares::keptRow(s.texture, rows, pl, lanes, y, k.shareKey, shareStates);
                rows.byEight = true;
            }
        }
        // Stage 0 and fog of a quad whose texels are `texel`, whose whole diffuse colours are
        // `diffuse` (read only where they vary) and whose whole fog factors are `fog`.
        const auto stageWith = [&](Lanes texel, Lanes diffuse, __m128i fog) SHOWREEL_INLINE_LAMBDA {
            Lanes c = texel;
            if (!stage.plainTexel) c = Stage::stage(stage, texel, diffuse);
            if constexpr (Fog) {
                // round((c f + F (255 - f)) / 255) per colour channel; alpha keeps weight 255.
                const Lanes f = andNot(alphaLanes, spreadPixelWeights(fog)) | alpha255;
                c = divideBy255(c * f + fogColour * (lanesOfValue(255) - f));
            }
            return c;
        };
        // Stage 0 and fog of the quad at j0 (lanes fj, rhw `inv` of each), whose texels are `texel`.
        const auto stageAndFog = [&](__m128 fj, __m128 inv, Lanes texel) SHOWREEL_INLINE_LAMBDA {
            Lanes diffuse = flatDiffuse;
            if constexpr (Gouraud) {
                if (stage.readsDiffuse) diffuse = Stage::quadDiffuse(span.base, span.step, fj, inv);
            }
            __m128i fog = _mm_setzero_si128();
            if constexpr (Fog) fog = wholeStepsInt(_mm_mul_ps(_mm_add_ps(_mm_set1_ps(pl.fog), _mm_mul_ps(_mm_set1_ps(pl.fogStep), fj)), inv));
            return stageWith(texel, diffuse, fog);
        };
        // Blend and write of the pixels in `mask` (bit k for pixel k) of the quad at j0, staged as `c`.
        const auto blendAndStore = [&](int j0, int mask, Lanes c) SHOWREEL_INLINE_LAMBDA {
            __m128i* out = reinterpret_cast<__m128i*>(row + j0);
            if constexpr (Blend != BlendMode::Off) c = Stage::blend(c, widen(_mm_or_si128(_mm_loadu_si128(out), keepTop)));
            storeUnderMask(out, _mm_and_si128(narrow(c), writeMask), mask);
        };
        // Blend and write of a whole quad of staged colours `c` whose pixels `keep` (a lane mask)
        // stay as they are.
        const auto writeWhole = [&](int j0, __m128i keep, Lanes c) SHOWREEL_INLINE_LAMBDA {
            writeWholeBy(row + j0, keep, k, [&](Lanes d) SHOWREEL_INLINE_LAMBDA { return Stage::blend(c, d); });
        };
        const auto quad = [&](int& j0, auto known, int stop) SHOWREEL_INLINE_LAMBDA {
            constexpr KnownRows kRows = decltype(known)::value;
            const __m128 fj = quadOffsets(j0);
            int mask = Cover::quad(s, depthRow, pl, n, j0, fj);
            if (mask == 0) return;
            __m128 inv = _mm_set1_ps(1.0f);
            if constexpr (Persp) inv = _mm_div_ps(inv, _mm_add_ps(_mm_set1_ps(pl.w), _mm_mul_ps(_mm_set1_ps(pl.wStep), fj)));
            Lanes texel = lanesOfValue(0);
            if constexpr (Tex != TexMode::None) {
                texel = Caches::template quadTexelsAt<kRows>(s.texture, rows, pl, fj, inv, j0);
                if (skipClear) {
                    const int clear = clearTexels(narrow(texel));
                    mask &= ~clear;
                    if (mask == 0) {
                        // Clear runs are looked for only where more than one quad is left.
                        if (Tex == TexMode::Point && skipClearRuns && kRows == KnownRows::Constant && clear == 0xF && stop - j0 > 8)
                            j0 = Caches::passClearTexels(s.texture, rows, pl, j0, stop);
                        return;
                    }
                }
            }
            blendAndStore(j0, mask, stageAndFog(fj, inv, texel));
        };
        // Eight whole pixels of a row of constant t without perspective or depth, as two quads.
        const auto eight = [&](int j0) SHOWREEL_INLINE_LAMBDA {
            if constexpr (kAdditiveShares) {
                if (rows.shares) {
                    addShares(row + j0, rows.shares + j0, ~s.writeMask);
                    return true;
                }
            }
            __m128i lo, hi;
            if (!Caches::eightTexelsAt(s.texture, rows, pl, j0, lo, hi)) return false;
            __m128i keepLo = _mm_setzero_si128(), keepHi = _mm_setzero_si128();
            if (skipClear) {
                keepLo = clearTexelLanes(lo);
                keepHi = clearTexelLanes(hi);
            }
            const __m128 fj = quadOffsets(j0), one = _mm_set1_ps(1.0f);
            if (_mm_movemask_epi8(keepLo) != 0xFFFF) writeWhole(j0, keepLo, stageAndFog(fj, one, widen(lo)));
            if (_mm_movemask_epi8(keepHi) != 0xFFFF) writeWhole(j0 + 4, keepHi, stageAndFog(_mm_add_ps(fj, _mm_set1_ps(4.0f)), one, widen(hi)));
            return true;
        };
        // Eight pixels of a row whose texel rows vary along it, from j0 on, as two quads whose
        // planes are worked out eight pixels at a time.
        const auto eightVarying = [&]([[maybe_unused]] int j0) SHOWREEL_INLINE_LAMBDA {
            if constexpr (kEightLanes) Eight::varying(span, j0, stageWith, blendAndStore);
        };
        return run(s.texture, rows, pl, n, end, skipClearRuns, quad, eight, eightVarying);
    }
};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
