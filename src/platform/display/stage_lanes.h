// Stage 0, the diffuse colour and the blend of four pixels in 16-bit lanes. Every value is a
// whole number, so this integer arithmetic gives exactly what raster_rules.h gives one pixel.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "platform/display/coverage_lanes.h"
#include "platform/display/raster_state.h"
#include "platform/display/span_inline.h"
#include "platform/display/span_key.h"
#include "platform/display/span_lanes.h"
#include "platform/display/span_planes.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

// Stage 0 in 16-bit lanes: which lanes take the texel, texel x diffuse, the diffuse colour or
// 255 (the colour lanes as the colour source says, the alpha lane as the alpha source).
struct IntegerStage {
    bool usable = false;        // the quad loop's depth test can run this draw's
    bool plainTexel = false;    // every lane the texel's
    bool modulates = false;     // some lane takes texel x diffuse
    bool readsDiffuse = false;  // some lane takes the interpolated diffuse colour (Gouraud)
    Lanes texel, modulated, diffuse;
    Lanes constant;  // the lanes of constant value, with it; zero elsewhere
};

// Four pixels of one channel per register (blue, green, red, alpha) to the pixels' lanes.
SHOWREEL_INLINE Lanes channelsToPixels(const __m128i (&ch)[4]) {
    const __m128i bg = _mm_packs_epi32(ch[0], ch[1]), ra = _mm_packs_epi32(ch[2], ch[3]);
    const __m128i br = _mm_unpacklo_epi16(bg, ra), ga = _mm_unpackhi_epi16(bg, ra);
    return lanesOf(_mm_unpacklo_epi16(br, ga), _mm_unpackhi_epi16(br, ga));
}

// What a blend takes of a source quad, worked out once for rows that blend the same quad over
// other pixels: for source alpha, inverse source alpha c a plus the rounding's half, and
// 255 - a; for an additive blend the source's share; without a blend the colour.
struct BlendTerms {
    Lanes source, inverseAlpha;
};

template <bool Gouraud, bool Persp, DepthMode Depth, BlendMode Blend>
struct StageLanes {
    // `flat` is a flat triangle's whole diffuse colour in two pixels' lanes. Its colour is one
    // constant: texel x white is the texel, and the diffuse colour alone a constant.
    static IntegerStage integerStage(const RasterState& s, __m128i flat) {
        IntegerStage k;
        if constexpr (Depth != DepthMode::Off) {
            if (!depthFourAtATime(s.depthFunc)) return k;
        }
        const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        const __m128i colourLanes = _mm_andnot_si128(alphaLanes, _mm_set1_epi32(-1));
        StageSource colour = s.colourSource, alpha = s.alphaSource;
        if constexpr (!Gouraud) {
            alignas(16) int16_t d[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(d), flat);
            if (colour == StageSource::TexelDiffuse && d[0] == 255 && d[1] == 255 && d[2] == 255) colour = StageSource::Texel;
            if (alpha == StageSource::TexelDiffuse && d[3] == 255) alpha = StageSource::Texel;
        }
        const auto sourceLanes = [&](StageSource source) {
            return _mm_or_si128(colour == source ? colourLanes : _mm_setzero_si128(), alpha == source ? alphaLanes : _mm_setzero_si128());
        };
        k.usable = true;
        k.texel = lanesRepeating(sourceLanes(StageSource::Texel));
        k.modulated = lanesRepeating(sourceLanes(StageSource::TexelDiffuse));
        k.diffuse = lanesRepeating(Gouraud ? sourceLanes(StageSource::Diffuse) : _mm_setzero_si128());
        __m128i constant = _mm_and_si128(sourceLanes(StageSource::One), _mm_set1_epi16(255));
        if constexpr (!Gouraud) constant = _mm_or_si128(constant, _mm_and_si128(sourceLanes(StageSource::Diffuse), flat));
        k.constant = lanesRepeating(constant);
        k.plainTexel = colour == StageSource::Texel && alpha == StageSource::Texel;
        k.modulates = colour == StageSource::TexelDiffuse || alpha == StageSource::TexelDiffuse;
        k.readsDiffuse = Gouraud && (k.modulates || colour == StageSource::Diffuse || alpha == StageSource::Diffuse);
        return k;
    }

    // Stage 0 of four pixels from their whole texel and diffuse channels.
    SHOWREEL_INLINE static Lanes stage(const IntegerStage& k, Lanes texel, Lanes diffuse) {
        if (k.plainTexel) return texel;
        Lanes v = (k.texel & texel) | k.constant;
        if constexpr (Gouraud) v = v | (k.diffuse & diffuse);
        if (k.modulates) v = v | (k.modulated & divideBy255(texel * diffuse));
        return v;
    }

    // The whole diffuse colours of the quad at fj: each channel base + step fj (times `inv`
    // with perspective), rounded, in 16-bit lanes.
    SHOWREEL_INLINE static Lanes quadDiffuse(const float (&base)[4], const float (&step)[4], __m128 fj, __m128 inv) {
        __m128i ch[4];
        for (int c = 0; c < 4; ++c) {
            __m128 v = _mm_add_ps(_mm_set1_ps(base[c]), _mm_mul_ps(_mm_set1_ps(step[c]), fj));
            if constexpr (Persp) v = _mm_mul_ps(v, inv);
            ch[c] = wholeStepsInt(v);
        }
        return channelsToPixels(ch);
    }

    // What an additive blend adds to the target for the source colour `c` (whole channels, at
    // most 255 each).
    SHOWREEL_INLINE static Lanes additiveShare(Lanes c) {
        if constexpr (Blend == BlendMode::AlphaOne) return divideBy255(c * alphaEverywhere(c));
        else if constexpr (Blend == BlendMode::ColourOne) return divideBy255(c * c);
        else return c;
    }

    // The blend of four whole source pixels over four destination pixels, rounded as the rules
    // round it (saturated when narrowed).
    SHOWREEL_INLINE static Lanes blend(Lanes c, Lanes d) {
        if constexpr (Blend == BlendMode::AlphaInvAlpha) return blendAlphaInvAlpha(c, d);
        else if constexpr (Blend == BlendMode::Off) return c;
        else return d + additiveShare(c);
    }

    // The blend's terms of the source pixels c, and the blend over d from them: blend(c, d).
    SHOWREEL_INLINE static BlendTerms blendTerms(Lanes c) {
        if constexpr (Blend == BlendMode::AlphaInvAlpha) {
            const Lanes a = alphaEverywhere(c);
            return {c * a + lanesOfValue(128), lanesOfValue(255) - a};
        } else if constexpr (Blend == BlendMode::Off) {
            return {c, lanesOfValue(0)};
        } else {
            return {additiveShare(c), lanesOfValue(0)};
        }
    }
    SHOWREEL_INLINE static Lanes blendFromTerms(const BlendTerms& t, Lanes d) {
        if constexpr (Blend == BlendMode::AlphaInvAlpha) {
            return divideBy255WithHalf(t.source + d * t.inverseAlpha);
        } else if constexpr (Blend == BlendMode::Off) {
            return t.source;
        } else {
            return d + t.source;
        }
    }
};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
