// One polygon of a scene object: a triangle, or a line when the third index is -1.
#pragma once

#include <cstdint>

#include "geometry/vec3.h"

class SceneObject;
class Picture;

struct Polygon {
    int32_t indices[3] = {0, 0, -1};  // into the owner's per-vertex arrays
    uint32_t colour = 0xFFFFFF;        // 0x00RRGGBB
    SceneObject* owner = nullptr;
    TexCoord uv[3];                    // per corner, in indices order
    Picture* texture = nullptr;        // null = untextured

    bool isLine() const { return indices[2] == -1; }
};
