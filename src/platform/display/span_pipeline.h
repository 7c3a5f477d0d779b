// The fast pixel path: span and line loops specialised at compile time for one combination of
// texture filter, colour interpolation, perspective, fog, depth mode and blend mode, drawing
// into a 32-bit target. Draws whose states fall outside these combinations (alpha test,
// 16-bit targets, unusual blend factors) take the general per-pixel path of pixel_ops.h.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <utility>

#include "platform/display/raster_state.h"

namespace display {

enum class TexMode : int { None = 0, Point = 1, Linear = 2 };
enum class DepthMode : int { Off = 0, Test = 1, TestWrite = 2 };
enum class BlendMode : int { Off = 0, AlphaInvAlpha = 1, OneOne = 2, AlphaOne = 3, ColourOne = 4 };

struct PipelineKey {
    TexMode tex = TexMode::None;
    bool gouraud = false;
    bool perspective = false;
    bool fog = false;
    DepthMode depth = DepthMode::Off;
    BlendMode blend = BlendMode::Off;
};

// One span and one line loop per combination of texture mode, Gouraud, perspective, fog, depth
// mode and blend mode, at spanTableIndex.
constexpr int kTexModes = 3, kDepthModes = 3, kBlendModes = 5;
constexpr int kSpanTableSize = kTexModes * 2 * 2 * 2 * kDepthModes * kBlendModes;
using SpanTable = std::array<std::pair<SpanFn, LineFn>, kSpanTableSize>;

constexpr int spanTableIndex(int tex, int gouraud, int persp, int fog, int depth, int blend) {
    return ((((tex * 2 + gouraud) * 2 + persp) * 2 + fog) * kDepthModes + depth) * kBlendModes + blend;
}

// The loops built for the baseline instruction set (SSE2) and for AVX2; both draw the same
// pixels. The AVX2 table may only be used where the processor has AVX2.
const SpanTable& spanTableSse2();
const SpanTable& spanTableAvx2();

bool processorHasAvx2();

// Fills s.spans and s.line with the loops of `path` (Baseline or Avx2) specialised for its
// states, or leaves them null when the states need the reference path (or `path` is Reference).
void chooseFastPath(RasterState& s, RasterPath path);

}  // namespace display
