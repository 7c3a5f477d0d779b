// A small object seen by a camera at the origin (model space = camera space), drawn into
// plain-memory batches whose vertices the tests read back, on a 640 x 480 screen.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/display/vertex_batch.h"
#include "geometry/primitive_context.h"
#include "geometry/scene_object.h"
#include "render/draw_object.h"

struct MemoryBatch {
    std::vector<ScreenVertex> storage;
    VertexBatch batch;

    explicit MemoryBatch(int capacity = 600) {
        storage.assign(static_cast<size_t>(capacity), ScreenVertex{});
        batch.vertices = storage.data();
        batch.capacity = capacity;
    }
    int count() const { return batch.count; }
    const ScreenVertex& operator[](int i) const { return storage[static_cast<size_t>(i)]; }
};

struct DrawFixture : testing::Test {
    Camera camera;
    SceneObject object;
    Colour ambient{0.2, 0.3, 0.4};
    MemoryBatch triangles;
    MemoryBatch lines;

    DrawFixture() {
        camera.zoom = 640;
        object.camera = &camera;
        object.screenWidth = 640;
        object.screenHeight = 480;
        object.ambient = &ambient;
        object.triangleBatch = &triangles.batch;
        object.lineBatch = &lines.batch;
    }

    // Vertices in camera space and triangles (third index -1 for a line), then transformed
    // and projected as the scene pass does.
    void setGeometry(std::vector<Vec3> points, std::vector<std::array<int32_t, 3>> faces,
                     uint32_t colour = 0xFFFFFF) {
        object.resizeVertexArrays(static_cast<int32_t>(points.size()));
        object.vertices = std::move(points);
        object.polygons.assign(faces.size(), Polygon{});
        for (size_t p = 0; p < faces.size(); ++p) {
            for (int c = 0; c < 3; ++c) object.polygons[p].indices[c] = faces[p][static_cast<size_t>(c)];
            object.polygons[p].colour = colour;
            object.polygons[p].owner = &object;
        }
        object.polygonCount = static_cast<int32_t>(faces.size());
        object.buildMatrices();
        object.transformToCamera();
        object.projectAll();
    }
};

// Where a camera-space point lands on the 640 x 480 screen with zoom 640.
inline Vec3 screenOf(const Vec3& p) {
    return {319.0 + 640.0 * p.x / p.z, 239.0 - 640.0 * p.y / p.z, p.z};
}

inline Vec3 lerp(const Vec3& a, const Vec3& b, double t) { return a + (b - a) * t; }

inline void expectVertexAt(const ScreenVertex& v, const Vec3& screen) {
    EXPECT_NEAR(v.x, screen.x, 2e-3);
    EXPECT_NEAR(v.y, screen.y, 2e-3);
    EXPECT_FLOAT_EQ(v.z, depthValue(screen.z));
}

// The diffuse an untextured white polygon gets from a corner colour.
inline uint32_t whiteTimes(const Colour& c) {
    return (static_cast<uint32_t>(255 * c.r) << 16) | (static_cast<uint32_t>(255 * c.g) << 8) |
           static_cast<uint32_t>(255 * c.b);
}

// Screen winding of three emitted vertices: positive when clockwise as the viewer sees it.
inline double screenWinding(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}
