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

// Scalar attribute slots of a plane set.
enum Attr : int { kAttrZ, kAttrW, kAttrFog, kAttrS, kAttrT, kAttrCount };

// Every attribute of a triangle as a plane over the screen:
// value(x, y) = at0 + dx (x - x0) + dy (y - y0). Colours, fog, s and t are multiplied by the
// interpolated rhw when the triangle is perspective-correct; z is in stored depth units; s and t
// are in texels. Colours are kept in memory order (blue, green, red, alpha), 0..255.
struct Planes {
    float x0, y0;
    float at0[kAttrCount];
    float dx[kAttrCount];
    float dy[kAttrCount];
    alignas(16) float colourAt0[4];
    alignas(16) float colourDx[4];
    alignas(16) float colourDy[4];
};

enum class TexMode : int { None = 0, Point = 1, Linear = 2 };
enum class DepthMode : int { Off = 0, Test = 1, TestWrite = 2 };
enum class BlendMode : int { Off = 0, AlphaInvAlpha = 1, OneOne = 2, AlphaOne = 3, ColourOne = 4 };

// The pixels of a line: `count` steps along the major axis from `major0`; at step k the minor
// coordinate is ceil(minor0 + dMinor k - 0.5) and the line parameter t0 + dt k, limited to
// [0, 1], mixes the two vertices' attributes.
struct LineSteps {
    int count;
    bool xMajor;
    int major0;
    double minor0;
    double dMinor;
    double t0, dt;
};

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

// The instruction set whose loops new draws use: the best this processor has, unless set.
enum class SpanIsa { Sse2, Avx2 };
bool processorHasAvx2();
SpanIsa spanIsa();
// For tests and measurements; Avx2 is refused (false) on a processor without it.
bool setSpanIsa(SpanIsa isa);

// Fills s.spans and s.line with the loops specialised for its states, or leaves them null when
// the states need the general path.
void chooseFastPath(RasterState& s);

}  // namespace display
