// Pieces for building scenes in memory: a flare clock moved by hand and a motion key from a
// position in scene units.
#pragma once

#include "geometry/motion_key.h"
#include "geometry/vec3.h"
#include "geometry/lens_flare.h"

namespace testsupport {

// A clock the caller moves by hand.
class ManualClock : public FlareClock {
public:
    double now = 0.0;
    double milliseconds() override { return now; }
};

// A key at frame holding position `at` (scene units, stored as a hundredth of them like the
// files' keys), with the given heading and pitch, no bank, unit scale.
inline MotionKey motionKey(double frame, Vec3 at, double heading = 0, double pitch = 0) {
    MotionKey k;
    k.frame = frame;
    k.x = at.x / 100;
    k.y = at.y / 100;
    k.z = at.z / 100;
    k.heading = heading;
    k.pitch = pitch;
    return k;
}

}  // namespace testsupport
