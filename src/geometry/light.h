// A light of a scene, moved by its motion and brought into camera space before each
// render list is drawn.
#pragma once

#include <cstdint>

#include "geometry/motion_key.h"
#include "geometry/vec3.h"

class Camera;

class Light {
public:
    Vec3 position;        // world position
    Vec3 cameraPosition;  // position in camera space
    double pitch = 0.0;   // degrees; moved by the motion, not used for lighting
    double heading = 0.0;
    double bank = 0.0;
    Vec3 scale{1.0, 1.0, 1.0};
    Colour colour;         // already multiplied by the intensity
    double range = 0.0;    // 0 = no falloff; -1 = a light that only carries a flare
    Light* next = nullptr;
    Camera* camera = nullptr;
    double viewMatrix[4][3] = {};  // world to camera
    // Working storage while viewMatrix is built.
    double workTranslation[4][3] = {};
    double workRotation[3][3] = {};
    int32_t keyCount = 0;
    MotionKeyArray keys;

    // Rebuild viewMatrix from the camera, then cameraPosition from position. Defined with the
    // scene pass (render/), which calls them before drawing each list.
    void updateLightView();
    void updateLightPosition();
};
