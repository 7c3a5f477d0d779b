// Speed of the geometry pipeline: camera-space transformation and projection of a large
// object, and triangle emission with screen clipping into a batch.
//
//   bench_geometry --benchmark_counters_tabular=true
//
// "per_vertex" and "per_triangle" are times per item.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/display/vertex_batch.h"
#include "geometry/primitive_context.h"
#include "geometry/scene_object.h"

namespace {

// Times only transformToCamera and projectAll; the random vertices, the angles and the matrices
// are prepared once before the loop.
void BM_TransformAndProject(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Camera camera;
    camera.zoom = 640;
    camera.heading = 12;
    camera.pitch = -5;
    SceneObject object;
    object.camera = &camera;
    object.screenWidth = 640;
    object.screenHeight = 480;
    // Must precede the fill below, which iterates over object.vertices and would otherwise find
    // nothing to fill.
    object.resizeVertexArrays(count);
    // The fixed seed gives the same vertices on every run, so timings can be compared.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
    for (Vec3& v : object.vertices) v = {coordinate(random), coordinate(random), coordinate(random)};
    // The vertices lie in a cube of half-width 500, whose corners are about 866 from its centre,
    // well short of the 2000 units to this position.
    object.position = {0, 0, 2000};
    object.heading = 30;
    object.bank = 10;
    // Comes after the position and angles, which it turns into the matrices used inside the loop.
    object.buildMatrices();
    for (auto _ : state) {
        object.transformToCamera();
        object.projectAll();
        // Together with the clobber, this makes the compiler treat the projected vertices as used,
        // so the work cannot be optimised away.
        benchmark::DoNotOptimize(object.projectedVertices.data());
        benchmark::ClobberMemory();
    }
    // The rate counts vertices over all iterations, and the inversion turns it into time per
    // vertex: 100 000 vertices in 1 ms show as 10 ns.
    state.counters["per_vertex"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_TransformAndProject)->Arg(100000)->Unit(benchmark::kMicrosecond);

// 10 000 triangles of about 40 pixels a side; every third one straddles a screen edge.
struct TriangleSet {
    // Three parallel arrays: corner c of triangle t is at index t * 3 + c in each of them.
    std::vector<Vec3> corners;
    std::vector<Colour> colours;
    std::vector<TexCoord> uvs;

    explicit TriangleSet(int count) {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> inside(40.0, 600.0);
        std::uniform_real_distribution<double> offset(-40.0, 40.0);
        std::uniform_real_distribution<double> depth(1.0, 1000.0);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int t = 0; t < count; ++t) {
            // The factor 0.75 maps 40..600 to 30..450 for the 480-line screen. With offsets of up
            // to 40, x stays within 0..640, but y can reach from -10 to 490.
            double cx = inside(random), cy = inside(random) * 0.75;
            if (t % 3 == 0) {
                // Centred on one of the four edges.
                switch ((t / 3) % 4) {
                    // The edge rotates with every third triangle: t = 0 is left, 3 right, 6 top, 9
                    // bottom and 12 left again.
                    case 0: cx = 0; break;
                    case 1: cx = 640; break;
                    case 2: cy = 0; break;
                    default: cy = 480; break;
                }
            }
            for (int c = 0; c < 3; ++c) {
                corners.push_back({cx + offset(random), cy + offset(random), depth(random)});
                colours.push_back({unit(random), unit(random), unit(random)});
                uvs.push_back({unit(random), unit(random)});
            }
        }
    }
};

template <bool Textured>
void BM_EmitTriangles(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const TriangleSet set(count);
    // Plain memory: a full batch restarts at 0 without drawing, so only emission is timed.
    std::vector<ScreenVertex> storage(kBatchCapacity);
    VertexBatch batch;
    batch.vertices = storage.data();
    batch.capacity = kBatchCapacity;
    PrimitiveContext context;
    // Comes before the assignments, so that the settings below are the ones in force.
    reset(context);
    context.screenWidth = 640;
    context.screenHeight = 480;
    context.fogRange = 800;
    context.colour = 0xC0C0C0;
    context.batch = &batch;
    for (auto _ : state) {
        for (int t = 0; t < count; ++t) {
            const size_t base = static_cast<size_t>(t) * 3;
            for (int c = 0; c < 3; ++c) {
                // The context receives pointers into the set, so no corner data is copied inside
                // the timed loop and the set has to outlive it.
                context.corners[c] = &set.corners[base + static_cast<size_t>(c)];
                context.cornerColours[c] = &set.colours[base + static_cast<size_t>(c)];
                context.cornerUVs[c] = &set.uvs[base + static_cast<size_t>(c)];
            }
            // Decided at compile time, so the timed loop carries no test for texturing.
            if constexpr (Textured)
                emitTexturedTriangle(context);
            else
                emitTriangle(context);
        }
        benchmark::DoNotOptimize(storage.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_triangle"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_EmitTriangles, false)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_EmitTriangles, true)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
