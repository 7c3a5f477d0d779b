// One key of a motion: position (file units), angles (degrees), scale, and the frame.
#pragma once

#include <memory>
#include <vector>

struct MotionKey {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double heading = 0.0;
    double pitch = 0.0;
    double bank = 0.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double scaleZ = 1.0;
    double frame = 0.0;
};

// A motion's keys in file order. Key arrays are shared between a scene and the key sets that
// lend it their motion, so holders keep them by shared pointer; keyCount beside it must not
// exceed the array's size.
using MotionKeyArray = std::shared_ptr<std::vector<MotionKey>>;
