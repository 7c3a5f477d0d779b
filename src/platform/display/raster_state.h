// What one draw needs from the device's states, resolved once per draw call: the target and
// depth surfaces, the texture stage reduced to its sources, fog, alpha test, depth and blend.
#pragma once

#include <cstdint>

#include "platform/display/device.h"

namespace display {

// Where stage 0 takes a colour or alpha from, after its operation and arguments are resolved.
enum class StageSource : uint8_t {
    Diffuse,         // the interpolated vertex colour
    Texel,           // the filtered texel
    TexelDiffuse,    // texel x diffuse
    TexelTexel,      // texel x texel
    DiffuseDiffuse,  // diffuse x diffuse
    One,             // opaque white (texel of an unbound texture)
};

// True when the source reads the texel: its value is the texel's times something (or the
// texel's alone), so a texel channel of 0 gives 0.
inline bool usesTexel(StageSource s) {
    return s == StageSource::Texel || s == StageSource::TexelDiffuse || s == StageSource::TexelTexel;
}

class KeptShares;

struct TextureView {
    const uint32_t* texels = nullptr;  // 0xAARRGGBB, row-major, width x height
    int width = 0;
    int height = 0;
    bool linear = false;
    bool clampU = false;
    bool clampV = false;
    // width - 1 and height - 1 when they are powers of two (WRAP by masking), else -1.
    int wrapMaskU = -1;
    int wrapMaskV = -1;
    // log2(width) when the width is a power of two (a texel's index is then y << widthShift
    // plus x), else -1.
    int widthShift = -1;
    // Each texel row's inked columns, for point-sampled draws whose clear texels leave their
    // pixels as they are (else null).
    const InkSpan* rowInk = nullptr;
    // The texture filtered at fixed offsets, for bilinear spans at its own size (else null).
    ShiftedTexels* shifted = nullptr;
    // The texels' generation, and the shares of additive spans kept between frames, for
    // bilinear draws (else null).
    uint64_t generation = 0;
    KeptShares* keptShares = nullptr;
};

struct RasterState;
struct RasterVertex;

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

// The pixels of a line: steps `first` .. `count` - 1 along the major axis from `major0`; at step k the minor
// coordinate is ceil(minor0 + dMinor k - 0.5) and the line parameter t0 + dt k, limited to
// [0, 1], mixes the two vertices' attributes.
struct LineSteps {
    int first;
    int count;
    bool xMajor;
    int major0;
    double minor0;
    double dMinor;
    double t0, dt;
};

// The covered pixels x0 .. x1 of row y.
struct SpanRow {
    int y, x0, x1;
};
// Draws `count` rows of one triangle, in order; what the rows share is worked out once.
using SpanFn = void (*)(const RasterState& s, const Planes& p, const SpanRow* rows, int count);
// Draws the steps of a line; returns how many landed inside the viewport.
using LineFn = uint64_t (*)(const RasterState& s, const RasterVertex& a, const RasterVertex& b, const LineSteps& steps);

struct RasterState {
    // Colour target.
    uint8_t* colour = nullptr;
    int pitch = 0;
    Format format = Format::X8R8G8B8;
    // Depth surface (null: no depth test, no write). `depthStride` in floats.
    float* depth = nullptr;
    int depthStride = 0;
    float depthScale = 16777215.0f;
    // Pixels outside [left, right) x [top, bottom) are never touched.
    Rect viewport;
    // Of those, the rows this call writes: [rowTop, rowBottom). The viewport alone decides
    // every value a pixel gets, so rows drawn in bands give the same pixels as rows drawn at once.
    int rowTop = 0;
    int rowBottom = 0;

    bool depthTest = false;
    bool depthWrite = false;
    Cmp depthFunc = Cmp::LessEqual;
    bool alphaTest = false;
    Cmp alphaFunc = Cmp::Always;
    int alphaRef = 0;
    bool blend = false;
    Blend srcBlend = Blend::One;
    Blend destBlend = Blend::Zero;
    bool fog = false;
    float fogColour[3] = {0, 0, 0};  // 0..255

    StageSource colourSource = StageSource::Diffuse;
    StageSource alphaSource = StageSource::Diffuse;
    bool sampling = false;  // some source reads the texel
    TextureView texture;

    Cull cull = Cull::None;

    // The specialised loops for these states, or null for the reference path.
    // spans[gouraud][perspective]: chosen per triangle from its vertices.
    SpanFn spans[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    LineFn line = nullptr;
    // ANDed into every 32-bit pixel written (X8R8G8B8 keeps a zero top byte).
    uint32_t writeMask = 0xFFFFFFFFu;
};

// One vertex as the rasteriser reads it. Colours and fog are 0..255.
struct RasterVertex {
    float x, y, z, rhw;
    float r, g, b, a;
    float fog;
    float u, v;
};

// Each returns the number of pixels it covered inside the viewport.
uint64_t rasteriseTriangle(const RasterState& state, const RasterVertex& v0, const RasterVertex& v1,
                           const RasterVertex& v2);
// Triangles v[0..2] and v[3..5], as two calls of rasteriseTriangle would draw them.
uint64_t rasteriseTrianglePair(const RasterState& state, const RasterVertex* v);
uint64_t rasteriseLine(const RasterState& state, const RasterVertex& v0, const RasterVertex& v1);
uint64_t rasterisePoint(const RasterState& state, const RasterVertex& v);

// Whether the rasteriser can place a vertex: its position, depth and rhw are all finite.
bool placeable(const RasterVertex& v);

// The rows a primitive's pixels can lie on, within a row: those its vertices span, top <=
// bottom; empty (top > bottom) when one of them cannot be placed. A line with a coordinate
// beyond kLineRowsExactTo may light rows far from its ends (its steps are worked out in
// doubles, which no longer keep the minor coordinate within a row there), so it spans every
// row.
struct RowRange {
    float top, bottom;
};
constexpr float kLineRowsExactTo = 16777216.0f;  // 2^24
RowRange rowRangeOf(const RasterVertex* v, int n);

// A list of `primitives` primitives of `type` from `v` on (1, 2 or 3 vertices each); those with
// a vertex that cannot be placed are dropped. With `ranges` (each primitive's rowRangeOf),
// those that cannot reach the rows this call writes are passed over. Returns the pixels covered.
uint64_t rasteriseList(const RasterState& state, PrimitiveType type, const RasterVertex* v, int primitives,
                       const RowRange* ranges = nullptr);

}  // namespace display
