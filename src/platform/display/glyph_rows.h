// Magnified glyphs repeat each texel row over several rows of pixels. For point-sampled rows
// whose colours before the blend depend on their texel row alone (no perspective, Gouraud
// colour, fog or depth), the quads of one row are staged (fetched, stage 0 done) and kept, and
// the rows after it that read the same texel row over the same pixels only blend them.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "platform/display/raster_state.h"
#include "platform/display/row_caches.h"
#include "platform/display/span_inline.h"
#include "platform/display/span_key.h"
#include "platform/display/span_lanes.h"
#include "platform/display/span_planes.h"
#include "platform/display/stage_lanes.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

// Whether a key's rows may repeat their staged quads.
constexpr bool rowsMayRepeat(const SpanKey& k) {
    return k.tex == TexMode::Point && !k.perspective && !k.gouraud && !k.fog && k.depth == DepthMode::Off;
}

// A quad whose stage 0 is done, its blend and write to come.
struct StagedQuad {
    BlendTerms terms;  // what the blend takes of the staged colours
    __m128i keep;      // lanes (all ones) whose pixels stay as they are
    int at;        // the quad's first pixel
};

// The staged quads of a row, kept for the rows after it (of the same triangle) that read the
// same texel row over the same pixels.
struct StagedRow {
    bool valid = false;
    int pointY = 0, n = 0, end = 0;  // the texel row; the span's pixels and the quad loop's end
    float s = 0.0f;                  // s at the span's first pixel
    int done = 0;                    // the pixels the quads do (as quads returns)
    int count = 0;                   // staged quads, those that write some pixel
    StagedQuad* quads = nullptr;     // room for `room` of them
    size_t room = 0;

    StagedRow() = default;
    StagedRow(const StagedRow&) = delete;
    StagedRow& operator=(const StagedRow&) = delete;
    ~StagedRow() { release(); }

    // Room for at least `wanted` quads (kept, not cleared), aligned as the quads' lanes want.
    void makeRoom(size_t wanted) {
        if (wanted <= room) return;
        release();
        quads = static_cast<StagedQuad*>(::operator new(wanted * sizeof(StagedQuad), std::align_val_t{alignof(StagedQuad)}));
        room = wanted;
    }
    void release() {
        if (quads) ::operator delete(quads, std::align_val_t{alignof(StagedQuad)});
        quads = nullptr;
        room = 0;
    }

    bool holds(int y, int pixels, int stop, float s0) const { return valid && pointY == y && n == pixels && end == stop && s == s0; }
};

// One staged row per thread, shared by every loop of this build.
inline StagedRow& stagedRowOfThisThread() {
    static thread_local StagedRow row;
    return row;
}

// Whether a triangle's rows are likely to repeat their texel rows often enough to stage them: a
// texel row over two rows of pixels or more, t constant along rows and s constant down columns,
// or nearly so, as on a clipped upright quad. Each row tells whether it does (SpanRows,
// StagedRow::holds).
inline bool rowsRepeat(const Planes& p) {
    constexpr float kSliver = 1.0f / 4096.0f;  // of a texel per pixel
    return std::fabs(p.dx[kAttrT]) <= kSliver && std::fabs(p.dy[kAttrS]) <= kSliver && std::fabs(p.dy[kAttrT]) <= 0.5f;
}

// Stages the quads of a point-sampled row of constant t into `out`, as the quad loop would
// fetch and stage them: trimmed to the row's ink where clear texels change nothing, eight texels
// at a time where they come so. Only quads that write some pixel are kept. `stageAndFog(fj, inv,
// texels)` stages one quad and gives its blend terms.
template <typename StageAndFog>
SHOWREEL_INLINE void stageRow(const TextureView& t, const SpanRows& rows, const SpanPlanes& pl, int n, int end, bool skipClear, StagedRow& out,
              const StageAndFog& stageAndFog) {
    using Caches = RowCaches<TexMode::Point, false>;
    const __m128 one = _mm_set1_ps(1.0f);
    int j0 = 0, stop = end;
    bool inkDone = false;
    if (skipClear) Caches::trimToInk(t, rows, pl, n, j0, stop, inkDone);
    out.makeRoom(static_cast<size_t>(std::max(stop - j0, 0) / 4 + 2));
    StagedQuad* next = out.quads;
    const auto push = [&](int j, __m128i texels) SHOWREEL_INLINE_LAMBDA {
        const __m128 fj = quadOffsets(j);
        __m128i keep = skipClear ? clearTexelLanes(texels) : _mm_setzero_si128();
        // Lanes past the span's last pixel.
        if (j + 4 > n) keep = _mm_or_si128(keep, _mm_castps_si128(_mm_cmpge_ps(fj, _mm_set1_ps(static_cast<float>(n)))));
        if (_mm_movemask_epi8(keep) == 0xFFFF) return;  // nothing to write
        next->keep = keep;
        next->terms = stageAndFog(fj, one, widen(texels));
        next->at = j;
        ++next;
    };
    while (j0 < stop) {
        __m128i lo, hi;
        if (rows.byEight && j0 + 8 <= stop && Caches::eightTexelsAt(t, rows, pl, j0, lo, hi)) {
            if (skipClear && (clearTexels(lo) & clearTexels(hi)) == 0xF && stop - j0 > 16) {
                // Eight clear pixels: the quads that could only meet clear texels after them
                // are passed over as the quad loop passes them.
                j0 = Caches::passClearTexels(t, rows, pl, j0 + 4, stop) + 4;
                continue;
            }
            push(j0, lo);
            push(j0 + 4, hi);
            j0 += 8;
            continue;
        }
        push(j0, narrow(Caches::quadTexelsAt<KnownRows::Constant>(t, rows, pl, quadOffsets(j0), one, j0)));
        j0 += 4;
    }
    out.count = static_cast<int>(next - out.quads);
    out.done = inkDone ? n : std::min(j0, n);
    out.pointY = rows.pointY;
    out.n = n;
    out.end = end;
    out.s = pl.s;
    out.valid = true;
}

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
