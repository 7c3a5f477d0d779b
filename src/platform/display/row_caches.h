// What a span of constant t works out once instead of per quad: its texel row (point) or pair
// of rows (bilinear), the row's columns mixed down, or the row filtered at the texture's own
// size (shifted texels); and the texels of a quad, read through whichever of these the span
// has. Point-sampled rows also know their ink, so quads over clear texels are passed over.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/display/raster_state.h"
#include "platform/display/shifted_texels.h"
#include "platform/display/span_inline.h"
#include "platform/display/span_key.h"
#include "platform/display/span_lanes.h"
#include "platform/display/span_planes.h"
#include "platform/display/texel_quads.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

// Where a span reads its row of filtered texels: the raw texel row and fractions the row is
// filtered at, and the entry of the span's first pixel.
struct ShiftedPlace {
    int y0, fx, fy, first;
};

// The texel rows of a span whose t does not change along it (no perspective, t constant along
// x, as on screen-aligned quads): worked out once per span instead of per quad.
struct SpanRows {
    bool constant = false;
    BilinearRow bilinear{nullptr, nullptr, _mm_setzero_si128()};
    const uint32_t* point = nullptr;
    int pointY = 0;                       // the point row's index
    const MixedColumns* mixed = nullptr;  // the bilinear row's columns, mixed down
    const uint32_t* shifted = nullptr;    // the filtered texel of each pixel, from pixel 0 on
    ShiftedPlace place{};                 // where `shifted` lies in the texture's filtered rows
    bool byEight = false;                 // the texels of eight pixels are fetched at once (eightTexelsAt)
    const uint32_t* shares = nullptr;     // each pixel's share of an additive blend, from pixel 0 on
};

// Scratch room for one span's mixed columns: one per thread, kept off the stack of every span.
inline MixedColumns& mixedColumnsOfThisThread() {
    static thread_local MixedColumns columns;
    return columns;
}

// The lanes (all ones) whose texel has alpha 0.
SHOWREEL_INLINE __m128i clearTexelLanes(__m128i texels) { return _mm_cmpeq_epi32(_mm_srli_epi32(texels, 24), _mm_setzero_si128()); }

// Lanes (bit k for pixel k) whose texel has alpha 0.
SHOWREEL_INLINE int clearTexels(__m128i texels) { return _mm_movemask_ps(_mm_castsi128_ps(clearTexelLanes(texels))); }

template <TexMode Tex, bool Persp>
struct RowCaches {
    // `lanes` is how many pixels the quad loop fetches for (a multiple of four). Bilinear rows
    // have their columns mixed down unless `mix` is false (mixColumnsOf then does it when needed).
    SHOWREEL_INLINE static SpanRows spanRows(const TextureView& t, const SpanPlanes& pl, int lanes, bool mix) {
        // With perspective, t is never constant along a row: nothing to work out.
        if constexpr (Tex == TexMode::None || Persp) return SpanRows{};
        if (pl.tStep != 0.0f && !sameRowsAlong(pl, lanes)) return SpanRows{};
        return constantRows(t, pl, lanes, mix);
    }

    // Whether t, which changes along the span, still reads the same texel rows (the same t in
    // 1/256 texel units for a bilinear filter) at every one of its `lanes` pixels, as on a
    // clipped upright quad whose planes came out with a sliver of a slope. t in 1/256 texel
    // units never decreases or never increases along a row without perspective, so its two
    // ends tell.
    static bool sameRowsAlong(const SpanPlanes& pl, int lanes) {
        if (lanes <= 0) return true;
        const int first = rules::texelCoordinate(pl.t);
        const int last = rules::texelCoordinate(pl.t + pl.tStep * static_cast<float>(lanes - 1));
        return Tex == TexMode::Point ? (first >> 8) == (last >> 8) : first == last;
    }

    // A row of constant t.
    static SpanRows constantRows(const TextureView& t, const SpanPlanes& pl, int lanes, bool mix) {
        SpanRows rows;
        rows.constant = true;
        const int ft = rules::texelCoordinate(pl.t);
        if constexpr (Tex == TexMode::Linear) {
            rows.shifted = shiftedRow(t, pl, ft, lanes, rows.place);
            rows.byEight = rows.shifted != nullptr;
            if (rows.shifted) return rows;
            rows.bilinear = bilinearRow(t, ft);
            if (mix) mixColumnsOf(t, pl, lanes, rows);
        } else {
            rows.pointY = addressLane(ft >> 8, t.height, t.wrapMaskV, t.clampV);
            rows.point = t.texels + rows.pointY * t.width;
            // Up to two texels per pixel: eight pixels' columns mostly lie within sixteen texels.
            rows.byEight = kEightLanes && pl.sStep >= 0.0f && pl.sStep <= 2.0f;
        }
        return rows;
    }

    // The columns of a bilinear row of constant t mixed down, when they are not many more than
    // its pixels.
    static void mixColumnsOf(const TextureView& t, const SpanPlanes& pl, int lanes, SpanRows& rows) {
        if (lanes <= 0) return;
        // s is monotonic along the span: its ends bound every column, one spare each side.
        const int a = (fixedS(pl, 0) - 128) >> 8, b = (fixedS(pl, lanes - 1) - 128) >> 8;
        const int first = std::min(a, b) - 1, count = std::max(a, b) - std::min(a, b) + 4;
        MixedColumns& storage = mixedColumnsOfThisThread();
        if (count <= 2 * lanes + 8 && mixColumns(t, rows.bilinear, first, count, storage)) rows.mixed = &storage;
    }

    // The filtered texels of a bilinear row of constant t shown at the texture's own size: one
    // texel per pixel (s grows by exactly one texel, from a whole 1/256 of one), the same
    // fractions everywhere. Null for other rows, and for short spans of wide textures, which
    // would filter more of a row than they read. `at` tells where the row was found.
    static const uint32_t* shiftedRow(const TextureView& t, const SpanPlanes& pl, int ft, int lanes, ShiftedPlace& at) {
        if (!shiftedPlace(t, pl, ft, lanes, at)) return nullptr;
        const uint32_t* row = t.shifted->row(t, at.y0, at.fx, at.fy);
        return row ? row + at.first : nullptr;
    }

    static bool shiftedPlace(const TextureView& t, const SpanPlanes& pl, int ft, int lanes, ShiftedPlace& at) {
        if (!t.shifted || pl.sStep != 1.0f || lanes <= 0 || lanes < t.width / 4) return false;
        if (!(std::fabs(pl.s) < 16384.0f)) return false;
        const int fs0 = fixedS(pl, 0);
        if (static_cast<float>(fs0) != pl.s * 256.0f) return false;  // then s + j is exact at every pixel
        const int sx = fs0 - 128, sy = ft - 128;
        const int x0 = sx >> 8;
        if (x0 < -1 || x0 + lanes - 1 > t.width - 1) return false;
        at = {sy >> 8, sx & 255, sy & 255, x0 + 1};
        return true;
    }

    // s and t of the four pixels fj; on rows of constant t, s alone (ft is left as it is).
    template <KnownRows Known = KnownRows::Varying>
    SHOWREEL_INLINE static void quadTexelCoords(const SpanPlanes& pl, __m128 fj, __m128 inv, __m128i& fs, __m128i& ft) {
        fs = quadFixed(pl.s, pl.sStep, fj, inv);
        if constexpr (Known == KnownRows::Varying) ft = quadFixed(pl.t, pl.tStep, fj, inv);
    }

    // The texels of the quad at j0 (lanes fj, rhw `inv` of each), in 16-bit lanes. Rows of
    // constant t read their texel rows as worked out for the span; a row of filtered texels
    // needs no coordinates at all.
    template <KnownRows Known>
    SHOWREEL_INLINE static Lanes quadTexelsAt(const TextureView& t, const SpanRows& rows, const SpanPlanes& pl, __m128 fj, __m128 inv,
                                              int j0) {
        if constexpr (Tex == TexMode::Linear && Known == KnownRows::Constant) {
            if (rows.shifted) return widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.shifted + j0)));
        }
        __m128i fs, ft = _mm_setzero_si128();
        quadTexelCoords<Known>(pl, fj, inv, fs, ft);
        if constexpr (Known == KnownRows::Varying) return quadTexels(t, fs, ft);
        if constexpr (Tex == TexMode::Linear) {
            const Quad16 q = rows.mixed ? bilinearQuadMixed(*rows.mixed, fs) : bilinearQuadInRow(t, rows.bilinear, fs);
            return lanesOf(q.lo, q.hi);
        } else {
            return widen(pointTexelsInRow(t, rows.point, fs));
        }
    }

    // The texels of four pixels at s, t in 1/256 texel units, in 16-bit lanes.
    SHOWREEL_INLINE static Lanes quadTexels(const TextureView& t, __m128i fs, __m128i ft) {
        if constexpr (Tex == TexMode::Linear) {
            const Quad16 q = bilinearQuad(t, fs, ft);
            return lanesOf(q.lo, q.hi);
        } else {
            return widen(pointTexels(t, fs, ft));
        }
    }

    // The texels of the eight pixels from j0 on, in a row of constant t fetched eight at a time
    // (`rows.byEight`). False when they cannot be: the caller then fetches each half on its own.
    SHOWREEL_INLINE static bool eightTexelsAt(const TextureView& t, const SpanRows& rows, const SpanPlanes& pl, int j0, __m128i& lo,
                                              __m128i& hi) {
        if constexpr (Tex == TexMode::Linear) {
            lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.shifted + j0));
            hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.shifted + j0 + 4));
            return true;
        } else {
            // The same s as quadTexelCoords works out for each half.
            return pointTexelsOfEight(rows.point, t.width, pl.s, pl.sStep, j0, lo, hi);
        }
    }

    // The first pixel of a span without perspective (from 0 to n) whose texel column reaches
    // `column`, when s grows along the span.
    static int firstPixelReaching(const SpanPlanes& pl, int n, int column) {
        const float estimate = (static_cast<float>(column) - pl.s) * pl.sStepInverse - 1.0f;
        int j = estimate <= 0.0f ? 0 : (estimate >= static_cast<float>(n) ? n : static_cast<int>(estimate));
        while (j < n && (fixedS(pl, j) >> 8) < column) ++j;
        while (j > 0 && (fixedS(pl, j - 1) >> 8) >= column) --j;
        return j;
    }

    // Narrows the quad loop of a point-sampled row of constant t, whose clear texels leave
    // their pixels as they are, to the pixels whose texels lie within the row's ink: `j0` (a
    // multiple of four) moves up to the quad holding the first, `stop` down to just past the
    // last (and `done` says so). Quads stay on the row's grid of four: one starting between two
    // of its points could reach past the room the loop's end leaves. Rows without an ink table,
    // with s not growing, or with columns that addressing would move, stay whole.
    SHOWREEL_INLINE static void trimToInk(const TextureView& t, const SpanRows& rows, const SpanPlanes& pl, int n, int& j0, int& stop, bool& done) {
        if (!t.rowInk || !(pl.sStep > 0.0f) || n <= 0) return;
        const int firstColumn = fixedS(pl, 0) >> 8, lastColumn = fixedS(pl, n - 1) >> 8;
        if (firstColumn < 0 || lastColumn >= t.width) return;
        const InkSpan ink = t.rowInk[rows.pointY];
        int from = 0, to = n;
        if (ink.first > ink.last || ink.first > lastColumn || ink.last < firstColumn) {
            from = to = 0;
        } else {
            if (ink.first > firstColumn) from = firstPixelReaching(pl, n, ink.first);
            if (ink.last < lastColumn) to = firstPixelReaching(pl, n, ink.last + 1);
        }
        j0 = std::max(j0, from & ~3);
        if (to < stop) {
            stop = to;
            done = true;
        }
    }

    // After a quad at j0 whose four texels are all clear, on a point-sampled span of constant
    // t: the texels that follow in the row are looked at directly, and the quads that could
    // only meet clear ones are passed over. Returns the j0 the quad loop goes on from (before
    // its own step of four), so the next quad it draws is the first that may show something.
    static int passClearTexels(const TextureView& t, const SpanRows& rows, const SpanPlanes& pl, int j0, int end) {
        const int lastQuad = ((end + 3) & ~3) - 4;
        if (pl.sStep == 0.0f) return std::max(j0, lastQuad);  // one texel for the whole span
        if (!(pl.sStep > 0.0f)) return j0;
        const int next = (fixedS(pl, j0 + 3) >> 8) + 1;
        if (next < 0 || next >= t.width || (rows.point[next] >> 24) != 0) return j0;
        // Look no further than the span's own last texel.
        const int stop = std::min(t.width, (fixedS(pl, lastQuad + 3) >> 8) + 1);
        int r = next;
        // Four texels at a time, then one by one.
        for (; r + 4 <= stop; r += 4) {
            const int clear = clearTexels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.point + r)));
            if (clear != 0xF) {
                r += std::countr_one(static_cast<unsigned>(clear));
                break;
            }
        }
        while (r < stop && (rows.point[r] >> 24) == 0) ++r;
        // Every pixel whose texel index lies below r is clear: s grows along the span, so the
        // pixels before the first one reaching r are. Estimate it from below, then check.
        const float reach = std::min((static_cast<float>(r) - pl.s) * pl.sStepInverse, static_cast<float>(end + 8));
        const int skipTo = (static_cast<int>(reach) - 2) & ~3;
        if (skipTo <= j0 + 4) return j0;
        if ((fixedS(pl, skipTo - 1) >> 8) >= r) return j0;
        return std::min(skipTo - 4, lastQuad);
    }
};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
