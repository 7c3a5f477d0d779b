// The crossfade between two scenes: scene B is rendered into the frame, scene A into an
// off-screen texture (or the other way round when the device cannot render into textures),
// and the texture is blended over the frame as one screen-covering quad.
#pragma once

#include <cstdint>

#include "geometry/primitive_context.h"
#include "platform/display/device.h"

class Scene;
class VertexBatch;

class CrossfadeTarget {
public:
    CrossfadeTarget() { reset(context); }
    CrossfadeTarget(const CrossfadeTarget&) = delete;
    CrossfadeTarget& operator=(const CrossfadeTarget&) = delete;

    display::Texture* texture = nullptr;       // owned by the device
    display::Surface* depthSurface = nullptr;  // depth buffer for rendering into texture
    display::Device* device = nullptr;
    PrimitiveContext context;  // reset once, reused by every draw
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t textureWidth = 0;   // smallest powers of two holding the screen
    int32_t textureHeight = 0;
    VertexBatch* batch = nullptr;  // the primary batch
    // 0: texture is a render target; 1: it is filled by copying the back buffer.
    int32_t copyMode = 0;
    display::Format depthFormat = display::Format::D24S8;

    // Creates the texture in the display format (a render target with its own depth
    // surface when the device allows, otherwise a plain texture filled by copies). False
    // when no texture, or no depth surface for a render-target texture, can be created.
    // Needs device, screenWidth, screenHeight and depthFormat.
    bool prepare();

    // Draws the crossfade from a (at timeA) to b (at timeB): alpha 0 shows a only, 255 and
    // above b only. Must run inside the device's scene with the default states in force.
    void draw(Scene& a, double timeA, Scene& b, double timeB, int32_t alpha);
};

// The smallest power of two at least size (1 for sizes below 2).
int32_t powerOfTwoAtLeast(int32_t size);
