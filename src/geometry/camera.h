// The camera of a scene: it sits at `position` looking along its own +z.
#pragma once

#include <cstdint>

#include "geometry/motion_key.h"
#include "geometry/vec3.h"

class Camera {
public:
    double zoom = 0.0;  // focal length in pixels, set before every render
    Vec3 position;
    double pitch = 0.0;  // degrees
    double heading = 0.0;
    double bank = 0.0;
    Vec3 scale{1.0, 1.0, 1.0};  // moved by the motion but not used
    int32_t keyCount = 0;
    MotionKeyArray keys;
};
