// The line loop of one key: the reference path's line walk (raster_rules.h), with the blend
// and the depth mode fixed at compile time and a line of one colour shaded once.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "platform/display/raster_rules.h"
#include "platform/display/raster_state.h"
#include "platform/display/scalar_pixels.h"
#include "platform/display/span_key.h"
#include "platform/display/span_lanes.h"
#include "platform/display/span_planes.h"
#include "platform/display/stage_lanes.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

template <TexMode Tex, bool Fog, DepthMode Depth, BlendMode Blend>
struct LineLoop {
    using Pixels = ScalarPixels<Tex, Blend>;
    using Stage = StageLanes<true, false, Depth, Blend>;

    // The depth test (and write) of a line's pixel x, y at depth z.
    SHOWREEL_INLINE static bool depthPasses(const RasterState& s, int x, int y, float z) {
        if constexpr (Depth == DepthMode::Off) {
            return true;
        } else {
            return rules::depthPasses(s, s.depth + static_cast<size_t>(y) * static_cast<size_t>(s.depthStride) + x, z);
        }
    }

    // Where a line writes, copied out of the state: the stores to the target could otherwise
    // change it, as far as the compiler knows, and it would be read again at every pixel.
    struct Target {
        uint8_t* colour;
        size_t pitch;
        uint32_t writeMask;

        uint32_t* pixelAt(int x, int y) const {
            return reinterpret_cast<uint32_t*>(colour + static_cast<size_t>(y) * pitch) + x;
        }
    };

    // Blend of one pixel's packed source colour over the target, in lanes as the quad loop
    // blends, and write.
    SHOWREEL_INLINE static void blendAndWrite(uint32_t writeMask, uint32_t* __restrict px, uint32_t source) {
        if constexpr (Blend == BlendMode::Off) {
            *px = source & writeMask;
        } else {
            const Lanes c = widen(_mm_cvtsi32_si128(static_cast<int>(source)));
            const Lanes d = widen(_mm_cvtsi32_si128(static_cast<int>(*px | ~writeMask)));
            *px = static_cast<uint32_t>(_mm_cvtsi128_si32(narrow(Stage::blend(c, d)))) & writeMask;
        }
    }

    // Blend and write of one pixel's staged colour, in the first pixel's lanes of `c`.
    SHOWREEL_INLINE static void blendAndWrite(uint32_t writeMask, uint32_t* __restrict px, Lanes c) {
        if constexpr (Blend != BlendMode::Off) c = Stage::blend(c, widen(_mm_cvtsi32_si128(static_cast<int>(*px | ~writeMask))));
        *px = static_cast<uint32_t>(_mm_cvtsi128_si32(narrow(c))) & writeMask;
    }

    // The steps rules::lineRun lets through, each lit.
    static uint64_t line(const RasterState& s, const RasterVertex& a, const RasterVertex& b, const LineSteps& steps) {
        const rules::LineRun run = rules::lineRun(s, steps);
        const LineSteps st = steps;
        const Target target{s.colour, static_cast<size_t>(s.pitch), s.writeMask};
        const uint64_t lit = static_cast<uint64_t>(run.end - run.begin);
        const __m128 ca = _mm_set_ps(a.a, a.r, a.g, a.b), cb = _mm_set_ps(b.a, b.r, b.g, b.b);
        const __m128 cd = _mm_sub_ps(cb, ca);
        if constexpr (Tex == TexMode::None && !Fog) {
            // Both ends of one colour: every pixel has the same source colour, worked out once.
            if (_mm_movemask_ps(_mm_cmpeq_ps(ca, cb)) == 0xF) {
                const uint32_t c = rules::packed(rules::sourceColour(s, rules::lineValues(s, a, b, 0.0f), 0xFFFFFFFFu));
                for (int k = run.begin, x, y; k < run.end; ++k) {
                    rules::linePixelAt(st, k, rules::lineMinor(st, k), x, y);
                    if (depthPasses(s, x, y, (a.z + (b.z - a.z) * rules::lineParameter(st, k)) * s.depthScale))
                        blendAndWrite(target.writeMask, target.pixelAt(x, y), c);
                }
                return lit;
            }
        }
        if constexpr (Tex == TexMode::None && !Fog) {
            // Stage 0 in lanes, set up once: the loops are only chosen for the sources it takes,
            // and without a texture no source reads a texel.
            using LineStage = StageLanes<true, false, DepthMode::Off, Blend>;
            const IntegerStage stage = LineStage::integerStage(s, _mm_setzero_si128());
            const Lanes white = lanesOfValue(255);
            for (int k = run.begin, x, y; k < run.end; ++k) {
                rules::linePixelAt(st, k, rules::lineMinor(st, k), x, y);
                const float t = rules::lineParameter(st, k);
                if (!depthPasses(s, x, y, (a.z + (b.z - a.z) * t) * s.depthScale)) continue;
                // The whole channels rules::lineValues gives, as one pixel's lanes.
                const __m128i whole = wholeStepsInt(_mm_add_ps(ca, _mm_mul_ps(cd, _mm_set1_ps(t))));
                const __m128i diffuse = _mm_packus_epi16(_mm_packs_epi32(whole, whole), whole);
                blendAndWrite(target.writeMask, target.pixelAt(x, y), LineStage::stage(stage, white, widen(diffuse)));
            }
            return lit;
        }
        for (int k = run.begin, x, y; k < run.end; ++k) {
            rules::linePixelAt(st, k, rules::lineMinor(st, k), x, y);
            // What rules::lineValues gives, the colour four channels at once.
            const float t = rules::lineParameter(st, k);
            if (!depthPasses(s, x, y, (a.z + (b.z - a.z) * t) * s.depthScale)) continue;
            rules::PixelValues v{};
            v.diffuse = Pixels::wholeChannels(_mm_add_ps(ca, _mm_mul_ps(cd, _mm_set1_ps(t))));
            v.fog = Fog ? rules::wholeStep(a.fog + (b.fog - a.fog) * t) : 255;
            uint32_t texel = 0xFFFFFFFFu;
            if constexpr (Tex != TexMode::None) {
                v.s = rules::texelCoordinate((a.u + (b.u - a.u) * t) * static_cast<float>(s.texture.width));
                v.t = rules::texelCoordinate((a.v + (b.v - a.v) * t) * static_cast<float>(s.texture.height));
                texel = rules::texelAt(s.texture, v.s, v.t);
                // A clear texel whose alpha reaches an alpha-weighted blend leaves the target as it was.
                if constexpr (alphaWeighted(Blend)) {
                    if ((texel >> 24) == 0 && usesTexel(s.alphaSource)) continue;
                }
            }
            blendAndWrite(target.writeMask, target.pixelAt(x, y), rules::packed(rules::sourceColour(s, v, texel)));
        }
        return lit;
    }
};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
