// The fast pixel path: span and line loops specialised at compile time for one combination of
// texture filter, colour interpolation, perspective, fog, depth mode and blend mode, drawing
// into a 32-bit target. Draws whose states fall outside these combinations (alpha test,
// 16-bit targets, unusual blend factors) take the general per-pixel path of pixel_ops.h.
#pragma once

#include <emmintrin.h>

#include <cstdint>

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

// Fills s.spans and s.line with the loops specialised for its states, or leaves them null when
// the states need the general path.
void chooseFastPath(RasterState& s);

}  // namespace display
