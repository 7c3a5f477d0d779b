// Additive pictures at the texture's own size: a flat, bilinear draw without perspective, fog
// or depth whose blend adds to the target a share that depends on the texel alone. Over a row
// of filtered texels (row_caches.h) the shares are worked out once and kept with the row, so
// each pixel is one saturating add.
#pragma once

#include <emmintrin.h>

#include <cstdint>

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
};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
