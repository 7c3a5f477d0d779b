// Screen-space primitives: every triangle and line drawn, in 3D scenes and in the 2D
// overlay, is described in a PrimitiveContext and handed to one of the emitters, which clip
// it against the screen rectangle and append ScreenVertex records to the context's batch,
// flushing the batch first when the primitive would not fit.
//
// The emitters read the corners through the context's pointers and never write them; while
// clipping they point the context at corner records of their own and restore every pointer
// before returning. They allocate nothing.
#pragma once

#include <cstdint>

#include "geometry/vec3.h"

namespace display {
class Device;
}

class VertexBatch;

// Camera-space depth of the 2D overlay's corners (pictures, fades, crossfades): far enough
// for any perspective arithmetic to be flat.
inline constexpr double kOverlayDepth = 1000.0;

struct PrimitiveContext {
    // Per corner: screen x, screen y in pixels and camera-space depth z (z > 0).
    const Vec3* corners[3] = {nullptr, nullptr, nullptr};
    const Colour* cornerColours[3] = {nullptr, nullptr, nullptr};
    // Read by emitTexturedTriangle only.
    const TexCoord* cornerUVs[3] = {nullptr, nullptr, nullptr};
    uint32_t colour = 0xFFFFFF;  // 0x00RRGGBB, multiplied into the corner colours
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    double fogRange = 0.0;    // 0 = no fog values are written
    bool fogInAlpha = false;  // textured triangles also carry the fog factor in diffuse alpha
    int32_t transparency = -1;  // -1 = none; else 0..255, diffuse alpha = 255 - transparency
    display::Device* device = nullptr;
    VertexBatch* batch = nullptr;
};

// Sets fogInAlpha to false and transparency to -1.
void reset(PrimitiveContext& context);

// Untextured triangle corners[0..2]: diffuse = colour word x corner colour.
void emitTriangle(PrimitiveContext& context);
// Textured triangle: diffuse = corner colour; texture coordinates perspective-correct.
void emitTexturedTriangle(PrimitiveContext& context);
// The line from corner i to corner j (0..2).
void emitLine(PrimitiveContext& context, int i, int j);
// Lines 0-1, 0-2, 1-2.
void emitTriangleEdges(PrimitiveContext& context);
// True when the corners, in slot order, do not run clockwise on the screen (y down).
bool isBackFacing(const PrimitiveContext& context);

// The depth-buffer value of camera-space depth z: 1 - 2 / (z + 2).
inline float depthValue(double z) { return static_cast<float>(1.0 - 2.0 / (z + 2.0)); }
