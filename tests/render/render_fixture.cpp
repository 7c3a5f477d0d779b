/*
 * Builds a software device with its batches, probe surface and flare image, then wires test scenes
 * to them. The builders for squares, flares and lights hand the object to the scene, which adopts
 * it, and append the raw pointer to one of the scene's lists; a test keeps that pointer to move
 * the object or read its state. After a frame is rendered, the pixel helpers read the back buffer.
 */
#include "render_fixture.h"
#include "render/scene_pass.h"

#include <cstdio>
#include <cstdlib>

#include "stage/show_stage.h"

RenderTest::RenderTest(display::Format backBufferFormat, bool refuseRenderTargetTextures) {
    display::DeviceOptions options;
    options.backBufferFormat = backBufferFormat;
    options.depthFormat = backBufferFormat == display::Format::R5G6B5 ? display::Format::D16
                                                                        : display::Format::D24S8;
    options.refuseRenderTargetTextures = refuseRenderTargetTextures;
    device = std::make_unique<display::Device>(options);
    setDefaultDeviceStates(*device);
    primary.capacity = kBatchCapacity;
    secondary.capacity = kBatchCapacity;
    // A constructor cannot use the ASSERT macros, so a failure here is recorded and the setup goes
    // on.
    EXPECT_TRUE(primary.create(device.get()));
    EXPECT_TRUE(secondary.create(device.get()));
    // The probe shares the back buffer's format, so a 16-bit target is probed with 16-bit pixels.
    EXPECT_EQ(device->createImageSurface(1, 1, backBufferFormat, &probe), display::kOk);
    flareImage = makeSolidPicture(0x404040);
}

// Members are destroyed in reverse order of declaration, pictures first and the device last, so
// the device outlives the pictures and batches that were given its pointer.
RenderTest::~RenderTest() = default;

std::unique_ptr<Scene> RenderTest::makeScene() const {
    auto scene = std::make_unique<Scene>();
    scene->screenWidth = 640;
    scene->screenHeight = 480;
    scene->device = device.get();
    scene->primaryBatch = const_cast<VertexBatch*>(&primary);
    scene->secondaryBatch = const_cast<VertexBatch*>(&secondary);
    scene->probeSurface = probe;
    scene->zoomFactor = 3.23;
    scene->ambientColour = {1.0, 1.0, 1.0};
    // A last frame of 0 turns time wrapping off: time 250 stays 250.
    scene->lastFrame = 0;
    scene->flareClock = const_cast<testsupport::ManualClock*>(&clock);
    return scene;
}

SceneObject* RenderTest::addSquare(Scene& scene, int list, double x, double y, double z,
                                   double half, uint32_t colour, Picture* texture) const {
    auto object = std::make_unique<SceneObject>();
    object->resizeVertexArrays(4);
    // Top-left, top-right, bottom-right, bottom-left: clockwise on screen, facing the camera.
    object->vertices = {{x - half, y + half, z}, {x + half, y + half, z},
                        {x + half, y - half, z}, {x - half, y - half, z}};
    object->polygonCount = 2;
    object->polygons.resize(2);
    // Both triangles share the diagonal from top-left to bottom-right and keep the clockwise order
    // of the vertices.
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    const TexCoord uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int p = 0; p < 2; ++p) {
        Polygon& polygon = object->polygons[static_cast<size_t>(p)];
        for (int k = 0; k < 3; ++k) {
            polygon.indices[k] = corners[p][k];
            polygon.uv[k] = uv[corners[p][k]];
        }
        polygon.colour = colour;
        polygon.owner = object.get();
        polygon.texture = texture;
    }
    object->texture = texture;
    object->camera = &scene.camera;
    object->computeExtents();
    SceneObject* raw = scene.adoptObject(std::move(object));
    // The list number must be 1 to 5; list 5 is index 4.
    scene.renderLists[list - 1].append(raw);
    return raw;
}

LensFlare* RenderTest::addFlare(Scene& scene, double x, double y, double z, double size) const {
    auto flare = std::make_unique<LensFlare>(size, flareImage);
    flare->camera = &scene.camera;
    flare->position = {x, y, z};
    LensFlare* raw = flare.get();
    scene.adoptObject(std::move(flare));
    // Flares go into list 1 along with opaque squares, yet squares in lists 1 and 2 can cover a
    // flare appended before them.
    scene.renderLists[0].append(raw);
    return raw;
}

Light* RenderTest::addLight(Scene& scene, const Vec3& position, const Colour& colour) const {
    auto light = std::make_unique<Light>();
    light->position = position;
    light->colour = colour;
    light->camera = &scene.camera;
    Light* raw = scene.adoptLight(std::move(light));
    scene.lights.append(raw);
    return raw;
}

Picture* RenderTest::makeSolidPicture(uint32_t colour, int w, int h) {
    auto picture = std::make_unique<Picture>();
    picture->device = device.get();
    // This size stays 640 x 480 whatever the picture holds; w and h shape only the texture.
    picture->width = 640;
    picture->height = 480;
    picture->batch = &primary;
    display::Texture* texture = nullptr;
    EXPECT_EQ(device->createTexture(w, h, 1, 0, display::Format::X8R8G8B8,
                                    display::Pool::Managed, &texture),
              display::kOk);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) texture->level(0)->writePixel(x, y, 0xFF000000u | colour);
    texture->touch();
    picture->texture = texture;
    // The vector holds unique_ptrs, so pointers returned earlier stay valid when it grows.
    pictures_.push_back(std::move(picture));
    return pictures_.back().get();
}

void RenderTest::render(Scene& scene, double time) {
    device->beginScene();
    renderScene(scene, time);
    device->endScene();
}

uint32_t RenderTest::pixel(int x, int y) const {
    display::Surface* backBuffer = nullptr;
    device->getBackBuffer(&backBuffer);
    return backBuffer->readPixel(x, y) & 0xFFFFFF;
}

// The comparison is exact and covers count too: a square of half size 2 at depth 500 adds about 4
// * 640 / 500 = 5 pixels.
int RenderTest::countInRow(int y, uint32_t background) const {
    int count = 0;
    for (int x = 0; x < 640; ++x)
        if (pixel(x, y) != background) ++count;
    return count;
}

::testing::AssertionResult colourNear(uint32_t actual, uint32_t expected, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        // Signed values let the difference go below zero; unsigned ones would wrap, and 0x7F
        // against 0x80 would look far apart.
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
        {
            char text[64];
            std::snprintf(text, sizeof text, "colour %06X is not near %06X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}
