// Renders a small scene with one object in every render list, a light with a lens flare and
// fog at a few scene times, and writes the frames as PNG files for a person to look at.
//
//   showreel-render-snapshots [output folder, default /tmp]
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "stage/show_stage.h"
#include "platform/display/vertex_batch.h"
#include "assets/scene.h"
#include "pictures/picture.h"
#include "platform/display/device.h"
#include "geometry/lens_flare.h"
#include "geometry/motion_key.h"
#include "render/scene_pass.h"

namespace {

// The flares' clock, moved by hand from one snapshot to the next.
class SnapshotClock : public FlareClock {
public:
    double now = 0.0;
    double milliseconds() override { return now; }
};

// A key at frame holding position `at` in scene units (stored, like the files' keys, as a
// hundredth of them), with the given heading and pitch, no bank, unit scale.
MotionKey motionKey(double frame, Vec3 at, double heading = 0, double pitch = 0) {
    MotionKey k;
    k.frame = frame;
    k.x = at.x / 100;
    k.y = at.y / 100;
    k.z = at.z / 100;
    k.heading = heading;
    k.pitch = pitch;
    return k;
}

// The show's default states, but with point sampling on stage 0 as these snapshots have
// always been drawn, so that new frames compare with the ones made before.
void setSnapshotStates(display::Device& device) {
    setDefaultDeviceStates(device);
    device.setTextureStageState(0, display::TextureStageState::MinFilter,
                                static_cast<uint32_t>(display::TextureFilter::Point));
    device.setTextureStageState(0, display::TextureStageState::MagFilter,
                                static_cast<uint32_t>(display::TextureFilter::Point));
}

// A cube of side 2 * half with outward-facing triangles.
std::unique_ptr<SceneObject> makeCube(double half, uint32_t colour) {
    auto cube = std::make_unique<SceneObject>();
    struct Face {
        Vec3 normal, t1, t2;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    std::vector<Vec3> vertices;
    for (const Face& f : faces) {
        const Vec3 c = f.normal * half;
        vertices.push_back(c - f.t1 * half - f.t2 * half);
        vertices.push_back(c + f.t1 * half - f.t2 * half);
        vertices.push_back(c + f.t1 * half + f.t2 * half);
        vertices.push_back(c - f.t1 * half + f.t2 * half);
    }
    cube->resizeVertexArrays(static_cast<int32_t>(vertices.size()));
    cube->vertices = vertices;
    const TexCoord uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int f = 0; f < 6; ++f) {
        const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& t : corners) {
            Polygon polygon;
            for (int k = 0; k < 3; ++k) {
                polygon.indices[k] = f * 4 + t[k];
                polygon.uv[k] = uv[t[k]];
            }
            polygon.colour = colour;
            polygon.owner = cube.get();
            cube->polygons.push_back(polygon);
        }
    }
    cube->polygonCount = static_cast<int32_t>(cube->polygons.size());
    cube->computeExtents();
    return cube;
}

display::Texture* makeTexture(display::Device& device, int size,
                              uint32_t (*texel)(int x, int y, int size)) {
    display::Texture* texture = nullptr;
    device.createTexture(size, size, 1, 0, display::Format::X8R8G8B8, display::Pool::Managed,
                         &texture);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) texture->level(0)->writePixel(x, y, texel(x, y, size));
    texture->touch();
    return texture;
}

uint32_t checker(int x, int y, int) { return ((x / 4 + y / 4) % 2) ? 0xFFFFFF : 0x3060C0; }

uint32_t glow(int x, int y, int size) {
    const double dx = (x + 0.5) / size - 0.5, dy = (y + 0.5) / size - 0.5;
    const double r = std::sqrt(dx * dx + dy * dy) * 2.0;
    const double v = std::max(0.0, 1.0 - r);
    const auto level = static_cast<uint32_t>(255 * v * v);
    return (level << 16) | (level << 8) | (level * 3 / 4);
}

bool writePng(const display::Surface& surface, const std::string& path) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            const uint32_t p = surface.readPixel(x, y);
            rgb.push_back(static_cast<uint8_t>(p >> 16));
            rgb.push_back(static_cast<uint8_t>(p >> 8));
            rgb.push_back(static_cast<uint8_t>(p));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.width());
    image.height = static_cast<png_uint_32>(surface.height());
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    display::Device device{display::DeviceOptions{}};
    setSnapshotStates(device);
    VertexBatch primary, secondary;
    primary.capacity = secondary.capacity = kBatchCapacity;
    if (!primary.create(&device) || !secondary.create(&device)) return 1;
    display::Surface* probe = nullptr;
    device.createImageSurface(1, 1, display::Format::X8R8G8B8, &probe);
    SnapshotClock clock;

    Scene scene;
    scene.screenWidth = 640;
    scene.screenHeight = 480;
    scene.device = &device;
    scene.flareClock = &clock;
    scene.primaryBatch = &primary;
    scene.secondaryBatch = &secondary;
    scene.probeSurface = probe;
    scene.zoomFactor = 3.23;
    scene.lastFrame = 100;
    scene.ambientColour = {0.15, 0.15, 0.2};
    scene.fogRange = 2500;
    scene.fogColour = 0x202840;
    scene.slowFlares = true;

    Picture checkerPicture, flarePicture;
    checkerPicture.texture = makeTexture(device, 32, checker);
    flarePicture.texture = makeTexture(device, 64, glow);

    // list, colour, textured, start position, end position.
    struct Placement {
        int list;
        uint32_t colour;
        bool textured;
        Vec3 from, to;
        double half;
    };
    const Placement placements[] = {
        {2, 0x40FF40, false, {-220, 80, 700}, {-220, 80, 700}, 70},   // smooth, green
        {1, 0xFF4040, false, {0, -60, 600}, {0, -60, 600}, 60},        // faceted, red
        {1, 0xFFFFFF, true, {220, 80, 700}, {220, 80, 700}, 70},       // textured
        {3, 0xFFFF40, false, {-200, -150, 500}, {-200, -150, 500}, 50},  // wireframe
        {4, 0x8080FF, false, {200, -150, 500}, {-200, -150, 500}, 60},  // transparent, moving
        {5, 0xC040C0, false, {0, 160, 900}, {0, 160, 900}, 80},        // transparent outlined
    };
    for (const Placement& p : placements) {
        auto cube = makeCube(p.half, p.colour);
        cube->camera = &scene.camera;
        cube->transparency = (p.list == 4 || p.list == 5) ? 0.5 : 0.0;
        if (p.textured) {
            cube->texture = &checkerPicture;
            for (Polygon& polygon : cube->polygons) polygon.texture = &checkerPicture;
        }
        cube->keys = std::make_shared<std::vector<MotionKey>>(
            std::vector<MotionKey>{motionKey(0, p.from, 0, 20), motionKey(100, p.to, 360, 20)});
        cube->keyCount = 2;
        SceneObject* raw = scene.adoptObject(std::move(cube));
        scene.renderLists[p.list - 1].append(raw);
    }

    // A light swinging from left to right behind the objects, carrying a flare.
    auto light = std::make_unique<Light>();
    light->colour = {1.0, 0.95, 0.8};
    light->camera = &scene.camera;
    light->keys = std::make_shared<std::vector<MotionKey>>(
        std::vector<MotionKey>{motionKey(0, {-400, 60, 1100}), motionKey(50, {0, 60, 1100}),
                               motionKey(100, {400, 60, 1100})});
    light->keyCount = 3;
    auto flare = std::make_unique<LensFlare>(300, &flarePicture);
    flare->camera = &scene.camera;
    flare->keys = light->keys;
    flare->keyCount = light->keyCount;
    scene.lights.append(scene.adoptLight(std::move(light)));
    // A second light above and in front of the objects, so their visible sides are lit.
    auto front = std::make_unique<Light>();
    front->colour = {0.7, 0.7, 0.7};
    front->camera = &scene.camera;
    front->keys = std::make_shared<std::vector<MotionKey>>(
        std::vector<MotionKey>{motionKey(0, {100, 300, 100})});
    front->keyCount = 1;
    scene.lights.append(scene.adoptLight(std::move(front)));
    scene.renderLists[0].append(scene.adoptObject(std::move(flare)));

    display::Surface* backBuffer = nullptr;
    device.getBackBuffer(&backBuffer);
    int written = 0;
    for (double time : {0.0, 20.0, 50.0, 75.0, 150.0}) {
        clock.now = time * 50.0;  // 20 frames a second
        device.beginScene();
        renderScene(scene, time);
        device.endScene();
        char name[64];
        std::snprintf(name, sizeof name, "/render-snapshot-%03d.png", static_cast<int>(time));
        const std::string path = folder + name;
        if (writePng(*backBuffer, path)) {
            std::printf("%s\n", path.c_str());
            ++written;
        }
    }
    return written == 5 ? 0 : 1;
}
