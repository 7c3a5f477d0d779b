// What the steps of a quad loop read: the colours one triangle's rows share, and one span's
// target and depth rows, planes and colour planes.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "platform/display/glyph_rows.h"
#include "platform/display/raster_state.h"
#include "platform/display/span_inline.h"
#include "platform/display/span_lanes.h"
#include "platform/display/span_planes.h"
#include "platform/display/stage_lanes.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

// What every row of one triangle shares, worked out once for all of them.
struct TriangleConstants {
    IntegerStage stage;           // stage 0 in the quad loop's lanes
    Lanes flatDiffuse;            // the whole diffuse colour of a flat triangle in every pixel's lanes
    uint32_t solid = 0;           // the colour of an untextured, flat, unfogged, unblended triangle
    Lanes fogColour;              // the fog colour in every pixel's colour lanes (alpha lane 0)
    int rowPixels = 0;            // pixels in a row of both the target and the depth surface
    float sStepInverse = 0.0f;    // 1 / the step of s along a row, for the estimates of the ink and clear runs
    StagedRow* staged = nullptr;  // the staged quads of the last row, where rows repeat
    uint64_t shareKey = 0;        // names the additive shares of this triangle's states
    __m128i keepTop;              // the bits of each target pixel no draw writes, all ones
    __m128i writeMask;            // and those it writes
    bool skipClear = false;       // clear texels leave their pixels as they are
};

// One span of a quad loop.
struct QuadSpan {
    const RasterState& s;
    uint32_t* __restrict row;         // the span's first pixel in the target
    float* __restrict depthRow;       // and in the depth surface (null without depth)
    int n;                            // its pixels
    const SpanPlanes& pl;
    const TriangleConstants& k;
    bool skipClear;                   // clear texels leave their pixels as they are
    alignas(16) float base[4] = {};   // the diffuse colour's channels at the span's first pixel
    alignas(16) float step[4] = {};   // and their steps along it
};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
