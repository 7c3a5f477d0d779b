// Additive pictures: a flat, bilinear draw without perspective, fog or depth whose blend adds
// to the target a share that depends on the filtered texel alone. At the texture's own size
// the shares of a row of filtered texels (row_caches.h) are worked out once and kept with the
// row; at other sizes each span's shares are kept for the next draw of the same span
// (kept_shares.h). Either way each pixel is then one saturating add.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "platform/display/kept_shares.h"
#include "platform/display/raster_rules.h"
#include "platform/display/raster_state.h"
#include "platform/display/row_caches.h"
#include "platform/display/shifted_texels.h"
#include "platform/display/span_key.h"
#include "platform/display/span_lanes.h"
#include "platform/display/stage_lanes.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

// The states a row of shares is worked out under. On a target that keeps no alpha, the shares'
// alpha byte is a flag (see addShares): the blend leaves that byte 0 in every pixel it writes,
// and clear texels (`skipClear`) write nothing.
struct ShareStates {
    const IntegerStage* stage;
    Lanes flatDiffuse;
    uint32_t flags;  // ~writeMask: the alpha byte where the target keeps no alpha, else 0
    bool skipClear;
};

template <BlendMode Blend>
struct AdditiveShares {
    using Stage = StageLanes<false, false, DepthMode::Off, Blend>;

    // Whether a key's spans use shares.
    static constexpr bool usedBy(const SpanKey& k) {
        return k.tex == TexMode::Linear && !k.gouraud && !k.perspective && !k.fog && k.depth == DepthMode::Off &&
               (k.blend == BlendMode::OneOne || k.blend == BlendMode::AlphaOne || k.blend == BlendMode::ColourOne);
    }

    // Names the shares a draw's states give: its whole flat colour, stage sources, blend and
    // write mask.
    static uint64_t key(const RasterState& s, __m128i flatWhole16) {
        const uint64_t colour = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(flatWhole16, flatWhole16)));
        return colour | static_cast<uint64_t>(s.colourSource) << 32 | static_cast<uint64_t>(s.alphaSource) << 40 |
               static_cast<uint64_t>(Blend) << 48 | static_cast<uint64_t>(s.writeMask != 0xFFFFFFFFu) << 56;
    }

    // Each filtered texel's share of the blend: stage 0, then what the blend adds to the target.
    static void derive(const uint32_t* texels, uint32_t* out, int count, const void* context) {
        const ShareStates& states = *static_cast<const ShareStates*>(context);
        const __m128i flags = _mm_set1_epi32(static_cast<int>(states.flags));
        for (int i = 0; i < count; i += 4) {
            const __m128i texel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
            Lanes c = widen(texel);
            if (!states.stage->plainTexel) c = Stage::stage(*states.stage, c, states.flatDiffuse);
            __m128i share = narrow(Stage::additiveShare(c));
            if (states.flags) {
                const __m128i written = states.skipClear ? _mm_andnot_si128(clearTexelLanes(texel), flags) : flags;
                share = _mm_or_si128(_mm_andnot_si128(flags, share), written);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), share);
        }
    }

    // The row of shares of a span whose filtered texels lie at `at`, or null.
    static const uint32_t* row(const TextureView& t, const ShiftedPlace& at, uint64_t key, const ShareStates& states) {
        const uint32_t* row = t.shifted->derivedRow(t, at.y0, at.fx, at.fy, key, &derive, &states);
        return row ? row + at.first : nullptr;
    }

    // The shares of the `lanes` pixels (a multiple of four, at least four) of a bilinear span
    // of constant t that does not show the texture at its own size, on target row y: kept
    // from an earlier draw of the same span, or filtered from `rows` (its columns mixed down
    // here when they were not) and kept.
    static const uint32_t* keptRow(const TextureView& t, SpanRows& rows, const SpanPlanes& pl, int lanes, int y, uint64_t key,
                                   const ShareStates& states) {
        using Caches = RowCaches<TexMode::Linear, false>;
        const KeptShareKey kept{t.generation,
                                key,
                                std::bit_cast<uint32_t>(pl.s),
                                std::bit_cast<uint32_t>(pl.sStep),
                                rules::texelCoordinate(pl.t),
                                lanes,
                                (t.clampU ? KeptShareKey::kClampU : 0u) | (t.clampV ? KeptShareKey::kClampV : 0u) |
                                    (states.skipClear ? KeptShareKey::kSkipClear : 0u)};
        if (const uint32_t* found = t.keptShares->find(y, kept)) return found;
        uint32_t* out = t.keptShares->keep(y, kept);
        if (!rows.mixed) Caches::mixColumnsOf(t, pl, lanes, rows);
        const __m128 one = _mm_set1_ps(1.0f);
        for (int j0 = 0; j0 < lanes; j0 += 4) {
            const Lanes texels = Caches::template quadTexelsAt<KnownRows::Constant>(t, rows, pl, quadOffsets(j0), one, j0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j0), narrow(texels));
        }
        derive(out, out, lanes, &states);
        return out;
    }
};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
