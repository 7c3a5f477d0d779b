// The arithmetic of conversion: transforms into motion keys as the scene objects compose
// them, angles kept continuous, key reduction within its tolerance, planar polygons and the
// split at the point limit.
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/camera.h"
#include "geometry/scene_object.h"
#include "key_reduction.h"
#include "mesh_building.h"
#include "object_split.h"
#include "transform.h"

namespace convert {
namespace {

constexpr double kPi = 3.141592653589793;

// The rotation the renderer builds for an object with these angles.
std::array<std::array<double, 3>, 3> rendererRotation(double heading, double pitch, double bank) {
    Camera camera;
    camera.zoom = 640;
    SceneObject object;
    object.camera = &camera;
    object.screenWidth = 640;
    object.screenHeight = 480;
    object.heading = heading;
    object.pitch = pitch;
    object.bank = bank;
    object.scale = {1, 1, 1};
    object.buildMatrices();
    std::array<std::array<double, 3>, 3> rows;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rows[i][j] = object.rotation[i][j];
    return rows;
}

Affine placed(double heading, double pitch, double bank, content::Vec scale, content::Vec position) {
    const auto rows = rotationRows(heading, pitch, bank);
    const double s[3] = {scale.x, scale.y, scale.z};
    Affine a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a.linear[i][j] = rows[j][i] * s[j];
    a.translation = {position.x, position.y, position.z};
    return a;
}

struct AngleCase {
    double heading, pitch, bank;
    content::Vec scale;
};

// Angles -> transform -> key -> transform gives the same transform, and the rotation is the
// renderer's, including pitch at +-90 degrees where heading and bank turn about one axis.
TEST(MotionKeys, TransformsBecomeKeysThatPlaceAsTheRendererDoes) {
    const AngleCase cases[] = {
        {0, 0, 0, {1, 1, 1}},       {90, 0, 0, {1, 1, 1}},     {30, 20, 10, {2, 1, 0.5}},
        {-150, 60, -120, {1, 1, 1}}, {45, 90, 30, {1, 1, 1}},   {10, -90, 0, {3, 3, 3}},
        {170, -35, 95, {1, 2, 3}},
    };
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading << " " << c.pitch << " " << c.bank);
        const auto ours = rotationRows(c.heading, c.pitch, c.bank);
        const auto renderer = rendererRotation(c.heading, c.pitch, c.bank);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(ours[i][j], renderer[i][j], 1e-12);

        const Affine original = placed(c.heading, c.pitch, c.bank, c.scale, {1, -2, 3});
        const content::Key key = keyFromTransform(original);
        const Affine again = placed(key.heading, key.pitch, key.bank, key.scale, key.position);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(again.linear[i][j], original.linear[i][j], 1e-9);
            EXPECT_NEAR(again.translation[i], original.translation[i], 1e-12);
        }
    }
}

// A source turn of +90 degrees about +Y carries +X to -Z (right-handed); in the mirrored file
// space the key must carry +X to +Z, that is heading -90 (heading 90 carries +Z to +X and +X
// to -Z). A mirroring source keeps its mirror.
TEST(MotionKeys, MirrorIntoFileSpace) {
    Affine turn;
    turn.linear = {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
    turn.translation = {1, 2, 3};
    const content::Key key = keyFromTransform(mirrored(turn, 2.0));
    EXPECT_NEAR(key.heading, -90, 1e-9);
    EXPECT_NEAR(rotationRows(key.heading, key.pitch, key.bank)[0][2], 1, 1e-12);
    EXPECT_NEAR(key.pitch, 0, 1e-9);
    EXPECT_NEAR(key.bank, 0, 1e-9);
    EXPECT_NEAR(key.position.x, 2, 1e-12);
    EXPECT_NEAR(key.position.y, 4, 1e-12);
    EXPECT_NEAR(key.position.z, -6, 1e-12);

    Affine flip;
    flip.linear = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const content::Key flipped = keyFromTransform(flip);
    EXPECT_NEAR(flipped.scale.x, -1, 1e-12);
    EXPECT_NEAR(flipped.scale.y, 1, 1e-12);
    EXPECT_NEAR(std::fabs(flipped.heading) + std::fabs(flipped.pitch) + std::fabs(flipped.bank), 0, 1e-9);
}

TEST(MotionKeys, AnglesStayNearThePreviousSample) {
    content::Key previous;
    previous.heading = 350;
    content::Key next;
    next.heading = 10 - 360;  // what a decomposition gives after a turn past 360
    keepAnglesNear(next, previous);
    EXPECT_NEAR(next.heading, 370, 1e-9);

    // Past the top of a loop the equivalent triple (h + 180, 180 - p, b + 180) is the near one.
    previous = content::Key{};
    previous.pitch = 88;
    content::Key over = keyFromTransform(placed(0, 92, 0, {1, 1, 1}, {}));
    keepAnglesNear(over, previous);
    EXPECT_NEAR(over.pitch, 92, 1e-6);
    EXPECT_NEAR(over.heading, 0, 1e-6);
    EXPECT_NEAR(over.bank, 0, 1e-6);
}

std::vector<content::Key> sampled(int frames, double (*x)(double), double (*heading)(double)) {
    std::vector<content::Key> samples;
    for (int f = 0; f <= frames; ++f) {
        content::Key k;
        k.frame = f;
        k.position.x = x(f);
        k.heading = heading(f);
        samples.push_back(k);
    }
    return samples;
}

struct ReductionCase {
    const char* name;
    double (*x)(double);
    double (*heading)(double);
    size_t maxKeys;  // what a reduction has to reach
};

// Each motion is followed within the tolerance at every frame, with far fewer keys than
// frames; a still motion holds one key and a straight one two.
TEST(KeyReduction, FewestKeysWithinTheTolerance) {
    const ReductionCase cases[] = {
        {"still", [](double) { return 1.5; }, [](double) { return 20.0; }, 1},
        {"straight", [](double f) { return 0.1 * f; }, [](double f) { return 3.0 * f; }, 2},
        {"parabola", [](double f) { return 0.001 * f * f; }, [](double) { return 0.0; }, 3},
        {"wave", [](double f) { return std::sin(f / 10.0); }, [](double f) { return 30 * std::cos(f / 7.0); }, 40},
        {"kink", [](double f) { return f < 60 ? f / 60.0 : 2 - f / 60.0; }, [](double) { return 0.0; }, 40},
    };
    for (const double tolerance : {0.002, 0.05}) {
        for (const ReductionCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(tolerance));
            const auto samples = sampled(120, c.x, c.heading);
            const auto keys = reduceKeys(samples, tolerance);
            EXPECT_LE(largestDeviation(keys, samples), tolerance);
            EXPECT_LE(keys.size(), c.maxKeys);
            EXPECT_EQ(keys.front().frame, 0);
        }
    }
    // A looser tolerance never needs more keys.
    const auto wave = sampled(120, [](double f) { return std::sin(f / 10.0); }, [](double) { return 0.0; });
    EXPECT_LT(reduceKeys(wave, 0.05).size(), reduceKeys(wave, 0.0005).size());
    EXPECT_EQ(reduceKeys(wave, 0).size(), wave.size());
}

TEST(MeshBuilding, PlanarPolygons) {
    EXPECT_TRUE(isPlanar({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    EXPECT_TRUE(isPlanar({{0, 0, 0}, {2, 0, 2}, {2, 1, 2}, {1, 1.5, 1}, {0, 1, 0}}));
    EXPECT_FALSE(isPlanar({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.2}, {0, 1, 0}}));
}

// Every part stays within the limit, every polygon lands whole in one part with the same
// corner positions, and the parts keep the surface.
TEST(ObjectSplit, PartsWithinThePointLimit) {
    content::Mesh strip;
    strip.surface.name = "Strip";
    for (int i = 0; i <= 10; ++i) {
        strip.addPoint({double(i), 0, 0});
        strip.addPoint({double(i), 1, 0});
    }
    for (int i = 0; i < 10; ++i) strip.polygons.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    const auto parts = splitAtPointLimit(strip, 7);
    ASSERT_GT(parts.size(), 1u);
    size_t polygons = 0;
    for (const content::Mesh& part : parts) {
        EXPECT_LE(part.points.size(), 7u);
        EXPECT_EQ(part.surface.name, "Strip");
        for (const auto& polygon : part.polygons) {
            const size_t original = polygons++;
            ASSERT_EQ(polygon.size(), 4u);
            for (size_t k = 0; k < 4; ++k) {
                const content::Vec a = part.points[polygon[k]], b = strip.points[strip.polygons[original][k]];
                EXPECT_EQ(a.x, b.x);
                EXPECT_EQ(a.y, b.y);
            }
        }
    }
    EXPECT_EQ(polygons, strip.polygons.size());
    EXPECT_EQ(splitAtPointLimit(strip, 22).size(), 1u);
}

}  // namespace
}  // namespace convert
