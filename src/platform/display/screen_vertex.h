// The pre-transformed vertex every triangle, line and point of the show is drawn with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/display/device.h"

// x, y in pixels, z the depth-buffer value (0 near, 1 far), rhw = 1 / camera depth,
// diffuse ARGB, specular ARGB whose alpha is the fog factor, one texture coordinate pair.
struct ScreenVertex {
    float x;
    float y;
    float z;
    float rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u;
    float v;
};

constexpr uint32_t kScreenVertexFormat = display::kFvfScreenVertex;  // 0x1C4

static_assert(sizeof(ScreenVertex) == 32, "ScreenVertex must be 32 bytes");
static_assert(offsetof(ScreenVertex, x) == 0 && offsetof(ScreenVertex, y) == 4 &&
                  offsetof(ScreenVertex, z) == 8 && offsetof(ScreenVertex, rhw) == 12 &&
                  offsetof(ScreenVertex, diffuse) == 16 && offsetof(ScreenVertex, specular) == 20 &&
                  offsetof(ScreenVertex, u) == 24 && offsetof(ScreenVertex, v) == 28,
              "ScreenVertex fields must follow the device's vertex layout");
