// A lit rectangle taken through the whole pipeline onto the software device's pixels.
#include <gtest/gtest.h>

#include "platform/display/vertex_batch.h"
#include "geometry/primitive_context.h"
#include "geometry/scene_object.h"
#include "platform/display/device.h"

namespace {

TEST(LitQuadPixels, AppearsWhereItsProjectionSaysWithItsLitColour) {
    display::Device device(display::DeviceOptions{});
    // Culling is off in the device because the loop below drops the back faces itself, so the
    // pixels do not depend on the device's winding rule.
    device.setRenderState(display::RenderState::CullMode,
                          static_cast<uint32_t>(display::Cull::None));
    VertexBatch batch;
    batch.capacity = 300;
    ASSERT_TRUE(batch.create(&device));
    // Black with full alpha, and depth 1, the far end of the stored z range; pixels outside the
    // rectangle keep this black.
    device.clear(display::kClearTarget | display::kClearZBuffer, 0xFF000000u, 1.0f, 0);

    Camera camera;
    camera.zoom = 640;
    SceneObject quad;
    quad.makeQuad(100, 50, 0xFF8040);
    quad.camera = &camera;
    quad.screenWidth = 640;
    quad.screenHeight = 480;
    // Set after makeQuad, which puts the position back to the origin.
    quad.position = {0, 0, 200};
    // The order matters: the camera-space transformation uses these matrices, and the projection
    // uses the camera-space vertices.
    quad.buildMatrices();
    quad.transformToCamera();
    quad.projectAll();

    Light light;  // at the camera
    light.colour = {0.5, 0.5, 0.5};
    const Colour ambient{0.25, 0.25, 0.25};

    PrimitiveContext context;
    reset(context);
    context.screenWidth = 640;
    context.screenHeight = 480;
    context.device = &device;
    context.batch = &batch;
    int frontFaces = 0;
    for (Polygon& polygon : quad.polygons) {
        Vec3 normal;
        quad.faceNormal(polygon, normal);
        const Vec3& corner0 = quad.cameraVertices[static_cast<size_t>(polygon.indices[0])];
        // The camera is at the origin, so corner0 is also the direction from the eye to the face.
        // A normal with a positive part along it points away from the viewer, and zero means the
        // face is seen edge-on.
        if (dot(normal, corner0) >= 0) continue;  // the back pair
        ++frontFaces;
        context.colour = polygon.colour;
        for (int slot = 0; slot < 3; ++slot) {
            const size_t index = static_cast<size_t>(polygon.indices[slot]);
            // The two triangles of a side share corners. Starting again from ambient each time
            // keeps a shared corner from being lit twice.
            quad.colours[index] = ambient;
            quad.lightVertex(quad.cameraVertices[index], quad.colours[index], normal, light);
            // The emitter reads corners and colours through these pointers, so the arrays must not
            // be resized before emitTriangle has run.
            context.corners[slot] = &quad.projectedVertices[index];
            context.cornerColours[slot] = &quad.colours[index];
        }
        emitTriangle(context);
    }
    ASSERT_EQ(frontFaces, 2);
    // Both triangles lie wholly on the screen, so neither is split.
    ASSERT_EQ(batch.count, 6);
    ASSERT_TRUE(batch.flushTriangles(&device));

    // Corners (+-50, +-25, 200) project to x 319 -+ 160 and y 239 -+ 80: the rectangle
    // 159..479 x 159..319, whose right and bottom edges are not filled.
    // Every corner sees the light at cos = 200 / |(50, 25, 200)|: 0.25 + 0.5 * cos.
    const double lit = 0.25 + 0.5 * 200.0 / std::sqrt(50.0 * 50 + 25 * 25 + 200 * 200);
    // The light factor is about 0.7315, so the channels truncate to 186, 93 and 46. All corners
    // are equally far from the light, which makes the colour the same over the whole rectangle.
    const uint32_t expected = (static_cast<uint32_t>(255 * lit) << 16) |
                              (static_cast<uint32_t>(128 * lit) << 8) |
                              static_cast<uint32_t>(64 * lit);
    display::Surface* target = nullptr;
    ASSERT_EQ(device.getBackBuffer(&target), display::kOk);
    struct Probe {
        int x, y;
        bool inside;
    };
    // The probes sit on both sides of each edge: 159 is filled and 158 is not, 478 is filled and
    // 479 is not, and likewise for the rows 318 and 319.
    const Probe probes[] = {
        {159, 159, true},  {478, 318, true},  {319, 239, true},  {200, 300, true},
        {158, 200, false}, {479, 200, false}, {300, 158, false}, {300, 319, false},
        {10, 10, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        // Drops the alpha byte, which the clear set to 0xFF, so that an untouched pixel compares
        // equal to 0.
        const uint32_t pixel = target->readPixel(p.x, p.y) & 0xFFFFFF;
        const int tolerance = 1;
        const uint32_t want = p.inside ? expected : 0u;
        // Channels are compared one by one: a rounding step of 1 in red would be a difference of
        // 65536 in the packed value.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF),
                        static_cast<int>((want >> shift) & 0xFF), tolerance);
    }
}

}  // namespace
