// Checks on an object's image map shared by the reader's tests and the map builders' tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "geometry/scene_object.h"

// A coordinate the display's float vertices can hold (false for NaN and infinities).
inline bool holdable(double value) { return std::abs(value) <= std::numeric_limits<float>::max(); }

inline bool allCoordinatesHoldable(const SceneObject& object) {
    for (const Polygon& p : object.polygons)
        for (const TexCoord& uv : p.uv)
            if (!holdable(uv.u) || !holdable(uv.v)) return false;
    return true;
}

// Untextured as an object read without any image map: no texture, no polygon texture, no
// coordinates.
inline void expectNoMap(const SceneObject& object, const std::string& name) {
    EXPECT_EQ(object.texture, nullptr) << name;
    for (const Polygon& p : object.polygons) {
        EXPECT_EQ(p.texture, nullptr) << name;
        for (const TexCoord& uv : p.uv) {
            EXPECT_EQ(uv.u, 0.0) << name;
            EXPECT_EQ(uv.v, 0.0) << name;
        }
    }
}
