// The scene pass on a generated scene of about 20 000 triangles: spheres in all five render
// lists (some textured), two lights, one with a lens flare, fog, at 640 x 480.
//
// BM_ScenePass is the whole pass (frames per second in the "fps" counter);
// BM_MotionAndTransforms is motion, matrices, transformation and projection alone;
// BM_ScenePassWithoutPixels runs the whole pass into a 1 x 1 target, so the draw routines,
// clipping and emission do all their work while the rasteriser has almost no pixels to
// fill. The rasterisation share is the difference between the first and the last.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "stage/show_stage.h"
#include "platform/display/vertex_batch.h"
#include "assets/scene.h"
#include "pictures/picture.h"
#include "platform/display/device.h"
#include "geometry/lens_flare.h"
#include "render/scene_pass.h"
#include "support/scene_helpers.h"

namespace {

using testsupport::motionKey;

constexpr double kPi = 3.141592653589793;
constexpr int kSegments = 20;  // around
constexpr int kRings = 25;     // pole to pole: 2 x 20 x 25 = 1000 triangles per sphere

// A sphere of the given radius with outward-facing triangles and latitude-longitude uvs.
std::unique_ptr<SceneObject> makeSphere(double radius, uint32_t colour, Picture* texture) {
    auto sphere = std::make_unique<SceneObject>();
    std::vector<Vec3> vertices;
    std::vector<TexCoord> uvs;
    // Both loops run one step past the count, giving 26 * 21 = 546 vertices. The last column
    // repeats the positions of the first but has u = 1 instead of 0, so the texture does not run
    // backwards across the seam.
    for (int ring = 0; ring <= kRings; ++ring) {
        const double theta = kPi * ring / kRings;
        for (int segment = 0; segment <= kSegments; ++segment) {
            const double phi = 2 * kPi * segment / kSegments;
            vertices.push_back({radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
                                radius * std::sin(theta) * std::sin(phi)});
            uvs.push_back({static_cast<double>(segment) / kSegments,
                           static_cast<double>(ring) / kRings});
        }
    }
    sphere->resizeVertexArrays(static_cast<int32_t>(vertices.size()));
    // Copied rather than moved, because addTriangle still reads the local array.
    sphere->vertices = vertices;
    auto addTriangle = [&](int a, int b, int c) {
        // The sphere is centred on the origin, so the triangle's centre also points outwards. A
        // normal against it means the winding is inward, and swapping b and c reverses it. At each
        // pole 20 triangles collapse to zero area and contribute nothing visible.
        const Vec3 n = cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        const Vec3 centre = (vertices[a] + vertices[b] + vertices[c]) * (1.0 / 3.0);
        if (dot(n, centre) < 0) std::swap(b, c);  // face outwards
        Polygon polygon;
        const int corners[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            polygon.indices[k] = corners[k];
            // Looked up through the corner index after any swap, so each uv stays with its own
            // vertex.
            polygon.uv[k] = uvs[static_cast<size_t>(corners[k])];
        }
        polygon.colour = colour;
        // A raw pointer to the heap object; it stays valid when the unique_ptr is later moved into
        // the scene.
        polygon.owner = sphere.get();
        polygon.texture = texture;
        sphere->polygons.push_back(polygon);
    };
    const int row = kSegments + 1;
    for (int ring = 0; ring < kRings; ++ring)
        for (int segment = 0; segment < kSegments; ++segment) {
            // The corners of one cell, going round it: for ring 0, segment 0 they are 0, 1, 22 and
            // 21. The cell is split along the diagonal from a to c.
            const int a = ring * row + segment, b = a + 1, c = a + row + 1, d = a + row;
            addTriangle(a, b, c);
            addTriangle(a, c, d);
        }
    // Taken after the last triangle has been added; BenchScene sums this field for its triangle
    // total.
    sphere->polygonCount = static_cast<int32_t>(sphere->polygons.size());
    sphere->texture = texture;
    sphere->computeExtents();
    return sphere;
}

// Everything one benchmark needs. The scene holds pointers to the batches, pictures and clock
// beside it, so the object must stay where it was built. The device is declared first and is
// therefore destroyed after everything that uses it.
struct BenchScene {
    std::unique_ptr<display::Device> device;
    VertexBatch primary, secondary;
    Picture checker, glow;
    Scene scene;
    testsupport::ManualClock clock;
    int triangles = 0;

    BenchScene() {
        device = std::make_unique<display::Device>(display::DeviceOptions{});
        setDefaultDeviceStates(*device);
        // The capacity is set before create, the same order createDevice uses.
        primary.capacity = secondary.capacity = kBatchCapacity;
        primary.create(device.get());
        secondary.create(device.get());
        display::Surface* probe = nullptr;
        device->createImageSurface(1, 1, display::Format::X8R8G8B8, &probe);
        checker.texture = solidChecker(64);
        glow.texture = solidChecker(32);
        scene.flareClock = &clock;

        scene.screenWidth = 640;
        scene.screenHeight = 480;
        scene.device = device.get();
        scene.primaryBatch = &primary;
        scene.secondaryBatch = &secondary;
        scene.probeSurface = probe;
        scene.zoomFactor = 3.23;
        // Matches the last motion key and the modulus in frameTime; all three have to change
        // together.
        scene.lastFrame = 100;
        scene.ambientColour = {0.2, 0.2, 0.2};
        scene.fogRange = 4000;
        scene.fogColour = 0x101828;

        // Render list and whether textured, for the 20 spheres.
        const std::pair<int, bool> spheres[] = {
            {1, false}, {1, false}, {1, false}, {1, false}, {1, false}, {1, true},
            {2, false}, {2, false}, {2, false}, {2, false}, {2, false}, {2, true},
            {3, false}, {3, true},  {4, false}, {4, false}, {4, true},  {5, false},
            {5, false}, {5, true},
        };
        int index = 0;
        for (auto [list, textured] : spheres) {
            // Lays the spheres out five to a row in four rows: x runs from -520 to 520 and y from
            // -330 to 330. The division index / 5 is an integer one, and z cycles through 1400,
            // 1550 and 1700.
            const double x = (index % 5 - 2) * 260.0;
            const double y = (index / 5 - 1.5) * 220.0;
            const double z = 1400.0 + (index % 3) * 150.0;
            auto sphere = makeSphere(110, 0x4080FF + index * 0x0A0800, textured ? &checker : nullptr);
            sphere->camera = &scene.camera;
            // The last key repeats the first position, and the angle has gone from 0 to 360, so
            // the motion continues without a jump when the time wraps from 99 to 0.
            sphere->keys = std::make_shared<std::vector<MotionKey>>(std::vector<MotionKey>{
                motionKey(0, {x, y, z}, 0, 10), motionKey(50, {x + 40, y, z - 100}, 180, 30),
                motionKey(100, {x, y, z}, 360, 10)});
            // Has to equal the number of keys just given.
            sphere->keyCount = 3;
            // Must be read before the next line moves the sphere away.
            triangles += sphere->polygonCount;
            // The table numbers the lists from 1 and the array starts at 0.
            scene.renderLists[list - 1].append(scene.adoptObject(std::move(sphere)));
            ++index;
        }

        // The two lights cross: the first moves from x = -500 to 500 while the second goes the
        // opposite way.
        for (int l = 0; l < 2; ++l) {
            auto light = std::make_unique<Light>();
            light->colour = {0.8, 0.8, 0.7};
            light->camera = &scene.camera;
            light->keys = std::make_shared<std::vector<MotionKey>>(std::vector<MotionKey>{
                motionKey(0, {l ? 500.0 : -500.0, 300, 800}, 0, 0),
                motionKey(100, {l ? -500.0 : 500.0, 300, 800}, 0, 0)});
            light->keyCount = 2;
            // The flare shares the first light's key vector and so follows the same path. This has
            // to happen before the light is handed over to the scene below.
            if (l == 0) {
                auto flare = std::make_unique<LensFlare>(300, &glow);
                flare->camera = &scene.camera;
                flare->keys = light->keys;
                flare->keyCount = light->keyCount;
                scene.renderLists[0].append(scene.adoptObject(std::move(flare)));
            }
            scene.lights.append(scene.adoptLight(std::move(light)));
        }
    }

    // Squares of 8 texels in two colours. Pixels are written directly to level 0, and touch comes
    // after the last write.
    display::Texture* solidChecker(int size) {
        display::Texture* texture = nullptr;
        device->createTexture(size, size, 1, 0, display::Format::X8R8G8B8,
                              display::Pool::Managed, &texture);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                texture->level(0)->writePixel(x, y, ((x / 8 + y / 8) % 2) ? 0xFFFFFF : 0x806040);
        texture->touch();
        return texture;
    }

    // Sets the flare clock as a side effect, so it is called once for each frame. The clock keeps
    // rising while the scene time wraps: frame 150 sets the clock to 7500 and returns 50.
    double frameTime(int64_t frame) {
        clock.now = static_cast<double>(frame) * 50.0;
        return static_cast<double>(frame % 100);
    }
};

// The drawn counter averages the device's totals over the iterations, so it is per frame only if
// the stats were reset just before the loop. The triangles counter is the fixed size of the scene,
// 20 * 1000.
void reportRate(benchmark::State& state, const BenchScene& bench) {
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
    state.counters["triangles"] = bench.triangles;
    // Triangles, lines and points handed to the device per frame, after culling and clipping.
    if (state.iterations() > 0)
        state.counters["drawn"] = static_cast<double>(bench.device->stats().primitives) /
                                  static_cast<double>(state.iterations());
}

// One whole scene pass per iteration, at the next frame's time each time.
void runScenePasses(benchmark::State& state, BenchScene& bench) {
    // The frame number rises with every iteration, so each pass moves the objects to a new time
    // instead of repeating the last one.
    int64_t frame = 0;
    bench.device->resetStats();
    for (auto _ : state) {
        bench.device->beginScene();
        // The argument is evaluated first, so the flare clock already shows this frame's time when
        // rendering starts.
        renderScene(bench.scene, bench.frameTime(frame++));
        bench.device->endScene();
        bench.device->finishDrawing();  // as a present would
    }
    reportRate(state, bench);
}

void BM_ScenePass(benchmark::State& state) {
    BenchScene bench;
    runScenePasses(state, bench);
}
BENCHMARK(BM_ScenePass)->Unit(benchmark::kMillisecond);

// Calls the first stage of the pass directly, without beginning a scene on the device. The time is
// wrapped at 100, the scene's last frame.
void BM_MotionAndTransforms(benchmark::State& state) {
    BenchScene bench;
    int64_t frame = 0;
    for (auto _ : state)
        moveAndProjectScene(bench.scene, wrapSceneTime(bench.frameTime(frame++), 100));
    reportRate(state, bench);
}
BENCHMARK(BM_MotionAndTransforms)->Unit(benchmark::kMillisecond);

// Only the target and its depth buffer shrink; the scene keeps its 640 x 480 screen size, so
// projection and clipping work as in the full pass. The redirection ends with this benchmark,
// since each one builds its own BenchScene.
void BM_ScenePassWithoutPixels(benchmark::State& state) {
    BenchScene bench;
    display::Texture* tiny = nullptr;
    display::Surface* tinyDepth = nullptr;
    bench.device->createTexture(1, 1, 1, display::kUsageRenderTarget, display::Format::X8R8G8B8,
                                display::Pool::Default, &tiny);
    bench.device->createDepthStencilSurface(1, 1, display::Format::D24S8, &tinyDepth);
    bench.device->setRenderTarget(tiny->level(0), tinyDepth);
    runScenePasses(state, bench);
}
BENCHMARK(BM_ScenePassWithoutPixels)->Unit(benchmark::kMillisecond);

}  // namespace
