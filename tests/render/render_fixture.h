// A 640 x 480 software device in the show's default state with both vertex batches, a probe
// surface and an empty scene wired to them, plus builders for small objects, textures and
// lights, and pixel read-back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/vertex_batch.h"
#include "assets/scene.h"
#include "pictures/picture.h"
#include "platform/display/device.h"
#include "geometry/lens_flare.h"
#include "support/scene_helpers.h"

using testsupport::ManualClock;

// Renders scenes on a real device. The camera sits at the origin looking along +z with a
// focal length of 640 pixels (zoom factor 3.23), so camera space is world space and a point
// (x, y, z) lands on screen at (319 + 640 x / z, 239 - 640 y / z).
class RenderTest : public ::testing::Test {
protected:
    explicit RenderTest(display::Format backBufferFormat = display::Format::X8R8G8B8,
                        bool refuseRenderTargetTextures = false);
    ~RenderTest() override;

    // Wires a new scene to the device, batches and probe surface (no fog, ambient white).
    std::unique_ptr<Scene> makeScene() const;

    // A flat, camera-facing square of side 2 * half centred on (x, y, z) in world space,
    // front side towards the camera, appended to render list `list` (1..5) of scene.
    SceneObject* addSquare(Scene& scene, int list, double x, double y, double z, double half,
                           uint32_t colour, Picture* texture = nullptr) const;
    // A lens flare of the given size at (x, y, z), textured with `flareImage`.
    LensFlare* addFlare(Scene& scene, double x, double y, double z, double size) const;
    Light* addLight(Scene& scene, const Vec3& position, const Colour& colour) const;

    // A picture whose texture is w x h texels of one colour (X8R8G8B8).
    Picture* makeSolidPicture(uint32_t colour, int w = 8, int h = 8);

    // Renders `scene` at time between begin and end of the device's scene.
    void render(Scene& scene, double time = 0.0);

    uint32_t pixel(int x, int y) const;  // back buffer, 0x00RRGGBB
    static int red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
    static int green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
    static int blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
    // Number of pixels in row y whose colour is not `background`.
    int countInRow(int y, uint32_t background) const;

    std::unique_ptr<display::Device> device;
    VertexBatch primary;
    VertexBatch secondary;
    display::Surface* probe = nullptr;
    ManualClock clock;
    Picture* flareImage = nullptr;

private:
    std::vector<std::unique_ptr<Picture>> pictures_;
};

// True when every channel of actual is within tolerance of expected (0x00RRGGBB).
::testing::AssertionResult colourNear(uint32_t actual, uint32_t expected, int tolerance = 2);
