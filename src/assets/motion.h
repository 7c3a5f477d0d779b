// Motion evaluation: the position, angles and scale of an object, light or camera at a scene
// time, from its keys.
//
// The value of each of the nine channels is a Newton polynomial through the neighbouring
// keys: linear for a motion of two keys, quadratic through the three keys at either end of a
// longer motion, cubic through one key before and one after the segment elsewhere. A time on
// a key gives that key exactly; after the last key the last key holds; before the first key
// nothing is written, so the target keeps what it had. Positions are multiplied by 100 after
// the interpolation (file units to model units); angles are interpolated as plain numbers.
// Keys on one frame or with decreasing frames never divide by zero: a segment whose
// polynomial would use such keys holds its earlier key.
#pragma once

#include <cstdint>

#include "geometry/camera.h"
#include "geometry/light.h"
#include "geometry/motion_key.h"
#include "geometry/scene_object.h"

// The channel values at time (positions still in file units). False when nothing is to be
// written: no keys, or a time before the first key. keyCount is limited to the keys held.
bool sampleMotion(const MotionKey* keys, int32_t keyCount, double time, MotionKey& out);

void evaluateMotion(const MotionKeyArray& keys, int32_t keyCount, double time,
                    SceneObject& target);
void evaluateMotion(const MotionKeyArray& keys, int32_t keyCount, double time, Light& target);
void evaluateMotion(const MotionKeyArray& keys, int32_t keyCount, double time, Camera& target);
