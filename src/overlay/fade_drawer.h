// The full-screen colour fade: one screen-covering quad of a flat colour blended over the
// frame with a given opacity.
#pragma once

#include <cstdint>

namespace display {
class Device;
}
class VertexBatch;

class FadeDrawer {
public:
    virtual ~FadeDrawer() = default;

    int32_t width = 0;   // screen size in pixels
    int32_t height = 0;
    VertexBatch* batch = nullptr;  // the primary batch
    display::Device* device = nullptr;

    // Blends colour (0xRRGGBB) over the whole screen; opacity 0 draws nothing, 1 covers.
    // Opacities outside 0..1 are held to that range.
    void draw(uint32_t colour, double opacity);
};
