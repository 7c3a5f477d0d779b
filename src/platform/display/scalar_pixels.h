// One pixel at a time by the rules, for the pixels a span's quads leave and for lines: the
// texel, stage 0 and fog of raster_rules.h, then the blend of the loop's key, written once for
// every loop.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "platform/display/raster_rules.h"
#include "platform/display/raster_state.h"
#include "platform/display/span_inline.h"
#include "platform/display/span_key.h"
#include "platform/display/span_planes.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

// Blends that weigh the source by its alpha: a source of alpha 0 leaves the target as it was.
constexpr bool alphaWeighted(BlendMode blend) { return blend == BlendMode::AlphaInvAlpha || blend == BlendMode::AlphaOne; }

template <TexMode Tex, BlendMode Blend>
struct ScalarPixels {
    // Blend of one whole channel c of a source whose alpha is a over the target's channel d.
    SHOWREEL_INLINE static int blendChannel(int c, int a, int d) {
        if constexpr (Blend == BlendMode::AlphaInvAlpha) return rules::divideBy255(c * a + d * (255 - a));
        else if constexpr (Blend == BlendMode::OneOne) return c + d;
        else if constexpr (Blend == BlendMode::AlphaOne) return d + rules::divideBy255(c * a);
        else if constexpr (Blend == BlendMode::ColourOne) return d + rules::divideBy255(c * c);
        else return c;
    }

    // Blend of one pixel's source colour over the target, and write.
    SHOWREEL_INLINE static void writeSource(const RasterState& s, uint32_t* __restrict px, rules::Channels c) {
        if constexpr (Blend != BlendMode::Off) {
            const rules::Channels d = rules::channelsOf(*px | ~s.writeMask);
            const int a = c.c[3];
            for (int i = 0; i < 4; ++i) c.c[i] = blendChannel(c.c[i], a, d.c[i]);
        }
        *px = rules::packed(c) & s.writeMask;
    }

    // Texel fetch, stage 0, fog, blend and write of one pixel that passed the depth test.
    SHOWREEL_INLINE static void shadeAfterDepth(const RasterState& s, uint32_t* __restrict px, const rules::PixelValues& v) {
        uint32_t texel = 0xFFFFFFFFu;
        if constexpr (Tex != TexMode::None) {
            texel = rules::texelAt(s.texture, v.s, v.t);
            // A clear texel whose alpha reaches an alpha-weighted blend leaves the target as it was.
            if constexpr (alphaWeighted(Blend)) {
                if ((texel >> 24) == 0 && usesTexel(s.alphaSource)) return;
            }
        }
        writeSource(s, px, rules::sourceColour(s, v, texel));
    }

    // Whole diffuse channels (blue, green, red, alpha) of interpolated ones.
    SHOWREEL_INLINE static rules::Channels wholeChannels(__m128 diffuse) {
        alignas(16) int c[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(c), wholeStepsInt(diffuse));
        return rules::Channels{{c[0], c[1], c[2], c[3]}};
    }
};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
