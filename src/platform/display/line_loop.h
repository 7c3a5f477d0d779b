// The line loop of one key: the reference path's line walk (raster_rules.h), with the blend
// and the depth mode fixed at compile time and a line of one colour shaded once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/display/raster_rules.h"
#include "platform/display/raster_state.h"
#include "platform/display/scalar_pixels.h"
#include "platform/display/span_key.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

template <TexMode Tex, bool Fog, DepthMode Depth, BlendMode Blend>
struct LineLoop {
    using Pixels = ScalarPixels<Tex, Blend>;

    // The depth test (and write) of a line's pixel x, y at depth z.
    SHOWREEL_INLINE static bool depthPasses(const RasterState& s, int x, int y, float z) {
        if constexpr (Depth == DepthMode::Off) {
            return true;
        } else {
            return rules::depthPasses(s, s.depth + static_cast<size_t>(y) * static_cast<size_t>(s.depthStride) + x, z);
        }
    }

    static uint32_t* pixelAt(const RasterState& s, int x, int y) {
        return reinterpret_cast<uint32_t*>(s.colour + static_cast<size_t>(y) * static_cast<size_t>(s.pitch)) + x;
    }

    static uint64_t line(const RasterState& s, const RasterVertex& a, const RasterVertex& b, const LineSteps& st) {
        uint64_t lit = 0;
        if constexpr (Tex == TexMode::None && !Fog) {
            // Both ends of one colour: every pixel has the same source colour, worked out once.
            if (a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) {
                const rules::Channels c = rules::sourceColour(s, rules::lineValues(s, a, b, 0.0f), 0xFFFFFFFFu);
                for (int k = 0, x, y; k < st.count; ++k) {
                    if (!rules::linePixel(s, st, k, x, y)) continue;
                    ++lit;
                    if (depthPasses(s, x, y, (a.z + (b.z - a.z) * rules::lineParameter(st, k)) * s.depthScale))
                        Pixels::writeSource(s, pixelAt(s, x, y), c);
                }
                return lit;
            }
        }
        for (int k = 0, x, y; k < st.count; ++k) {
            if (!rules::linePixel(s, st, k, x, y)) continue;
            ++lit;
            const rules::PixelValues v = rules::lineValues(s, a, b, rules::lineParameter(st, k));
            if (depthPasses(s, x, y, v.z)) Pixels::shadeAfterDepth(s, pixelAt(s, x, y), v);
        }
        return lit;
    }
};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
