// The image map builders on objects made in memory: planar, spherical and cubic coordinates,
// the transform left as it was, and sizes or points no coordinate can come from.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assets/object_reader.h"
#include "geometry/scene_object.h"
#include "map_checks.h"
#include "pictures/picture.h"

TEST(TextureMaps, PlanarRestoresTransformAndCubicReachesSideWalls) {
    SceneObject object;
    object.vertices = {{0, 0, 0}, {0, 100, 0}, {0, 0, 100}, {100, 0, 0}, {0, 100, 0}};
    object.resizeVertexArrays(5);
    object.polygons.resize(2);
    object.polygons[0].indices[0] = 0, object.polygons[0].indices[1] = 1, object.polygons[0].indices[2] = 2;  // x = 0 wall
    object.polygons[1].indices[0] = 0, object.polygons[1].indices[1] = 3, object.polygons[1].indices[2] = 4;  // z = 0 face
    object.polygonCount = 2;
    object.position = {1, 2, 3};
    object.heading = 30;
    object.scale = {2, 2, 2};
    Picture picture;
    const double angles[3] = {0, 0, 0};
    mapPlanar(object, &picture, angles, 100, 100);
    EXPECT_EQ(object.polygons[0].texture, nullptr);
    EXPECT_EQ(object.polygons[1].texture, &picture);
    EXPECT_EQ(object.camera, nullptr);
    EXPECT_DOUBLE_EQ(object.position.y, 2.0);
    EXPECT_DOUBLE_EQ(object.heading, 30.0);
    EXPECT_DOUBLE_EQ(object.scale.z, 2.0);

    mapCubic(object, &picture, {100, 100, 100});
    EXPECT_EQ(object.polygons[0].texture, &picture);
}

TEST(TextureMaps, SphericalCoordinatesAndSeam) {
    Camera camera;
    SceneObject object;
    object.camera = &camera;
    // A triangle at (0,0,100), (100,0,0), (-100,0,0); a triangle with a corner at the origin;
    // a triangle across the seam: longitudes 3.3 and -0.2 and the north pole.
    const double r = 100;
    object.vertices = {{0, 0, r}, {r, 0, 0}, {-r, 0, 0}, {0, 0, 0},
                       {-r * std::cos(3.14159265358979 - 3.3), 0, r * std::sin(3.14159265358979 - 3.3)},
                       {r * std::cos(-0.2), 0, r * std::sin(-0.2)},
                       {0, r, 0}};
    object.resizeVertexArrays(7);
    object.polygons.resize(3);
    const int32_t corners[3][3] = {{0, 1, 2}, {3, 1, 0}, {4, 5, 6}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) object.polygons[static_cast<size_t>(i)].indices[k] = corners[i][k];
    object.polygonCount = 3;
    Picture picture;
    const double angles[3] = {0, 0, 0};
    mapSpherical(object, &picture, angles);

    const Polygon& p = object.polygons[0];
    EXPECT_NEAR(p.uv[0].u, 0.5, 1e-12);
    EXPECT_NEAR(p.uv[0].v, 0.5, 1e-12);
    EXPECT_NEAR(p.uv[1].u, 0.25, 1e-12);
    EXPECT_NEAR(p.uv[2].u, 0.75, 1e-12);
    EXPECT_EQ(p.texture, &picture);
    EXPECT_TRUE(std::isfinite(object.polygons[1].uv[0].u));
    EXPECT_TRUE(std::isfinite(object.polygons[1].uv[0].v));
    const Polygon& seam = object.polygons[2];
    EXPECT_NEAR(seam.uv[0].u, (3.3 + 1.5707963267948966) / 6.283185307179586, 1e-9);
    EXPECT_NEAR(seam.uv[1].u, (-0.2 + 6.283185307179586 + 1.5707963267948966) / 6.283185307179586, 1e-9);
    EXPECT_NEAR(seam.uv[1].u, 1.218, 1e-3);
}

// The corner of a box at the origin: two triangles of a square in the z = 0 plane, a wall in
// the x = 0 plane and a floor in the y = 0 plane, so each of a cubic map's three planar maps
// has a face to map. All are mapped by a cubic map of a usable size.
struct MappedCorner {
    MappedCorner() {
        object.vertices = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 100}};
        object.resizeVertexArrays(5);
        object.polygons.resize(4);
        const int32_t corners[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
        for (size_t i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) object.polygons[i].indices[k] = corners[i][k];
        object.polygonCount = 4;
        object.camera = &camera;
        object.texture = &picture;
        mapCubic(object, &picture, {400, 400, 400});
    }
    const double straight[3] = {0, 0, 0};
    Camera camera;
    Picture picture;
    SceneObject object;
};

TEST(TextureMaps, SizesThatAreZeroOrNotFiniteTakeThePlanarAndCubicMapOff) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        bool cubic;
        Vec3 size;  // planar (straight along z): width and height are x and y
        bool keepsMap;
        double u;  // kept map: u of the second corner of the first triangle, at x = 100
    };
    const Case cases[] = {
        {"planar", false, {800, 200, 0}, true, 100 / 800.0 + 0.5},
        {"planar, no width", false, {0, 200, 0}, false, 0},
        {"planar, no height", false, {200, -0.0, 0}, false, 0},
        {"planar, NaN width", false, {nan, 200, 0}, false, 0},
        {"planar, NaN height", false, {200, nan, 0}, false, 0},
        {"planar, infinite height", false, {200, inf, 0}, false, 0},
        {"planar, width -inf", false, {-inf, 200, 0}, false, 0},
        {"cubic", true, {200, 200, 200}, true, 100 / 202.0 + 0.5},
        {"cubic, each size its own", true, {200, 400, 800}, true, 100 / 202.0 + 0.5},
        {"cubic, no width", true, {0, 200, 200}, false, 0},
        {"cubic, no height", true, {200, 0, 200}, false, 0},
        {"cubic, no depth", true, {200, 200, 0}, false, 0},
        {"cubic, NaN height", true, {200, nan, 200}, false, 0},
        {"cubic, infinite width", true, {inf, 200, 200}, false, 0},
        {"cubic, depth -inf", true, {200, 200, -inf}, false, 0},
    };
    for (const Case& c : cases) {
        MappedCorner box;
        for (const Polygon& p : box.object.polygons) ASSERT_EQ(p.texture, &box.picture);
        if (c.cubic)
            mapCubic(box.object, &box.picture, c.size);
        else
            mapPlanar(box.object, &box.picture, box.straight, c.size.x, c.size.y);
        if (c.keepsMap) {
            EXPECT_EQ(box.object.texture, &box.picture) << c.name;
            for (const Polygon& p : box.object.polygons) EXPECT_EQ(p.texture, &box.picture) << c.name;
            EXPECT_NEAR(box.object.polygons[0].uv[1].u, c.u, 1e-9) << c.name;
            if (c.cubic) {
                // The second pass looks along x over z (across) and y (up), the third along y
                // over x and z: the wall's corners at y = 100 and z = 100, the floor's at
                // z = 100 and x = 100.
                const Polygon& wall = box.object.polygons[2];
                const Polygon& floor = box.object.polygons[3];
                const Vec3 span = c.size * 1.01;
                EXPECT_NEAR(wall.uv[1].v, 0.5 - 100 / span.y, 1e-9) << c.name;
                EXPECT_NEAR(wall.uv[2].u, 0.5 - 100 / span.z, 1e-9) << c.name;
                EXPECT_NEAR(floor.uv[1].v, 0.5 - 100 / span.z, 1e-9) << c.name;
                EXPECT_NEAR(floor.uv[2].u, 0.5 + 100 / span.x, 1e-9) << c.name;
            }
        } else {
            expectNoMap(box.object, c.name);
        }
    }
}

// Whatever the points, the angles or a size that is usable but tiny, no coordinate leaves
// the range of the display's floats. A polygon that cannot be mapped keeps what it had (its
// coordinates and its texture); the others are still mapped. A planar map along z never maps
// the wall or the floor, which are edge-on to it.
TEST(TextureMaps, CoordinatesStayFiniteAsFloatsWhateverThePoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        bool spherical;
        Vec3 corner;     // replaces the corner the second triangle and the wall share
        double heading;  // map angle
        double width;
        bool mapped[4];  // square's triangles, wall, floor: which get new coordinates
    };
    const Case cases[] = {
        {"planar, NaN point", false, {nan, 100, 0}, 0, 400, {true, false, false, false}},
        {"planar, infinite point", false, {inf, 100, 0}, 0, 400, {true, false, false, false}},
        {"planar, NaN angle", false, {0, 100, 0}, nan, 400, {false, false, false, false}},
        {"planar, tiny width", false, {0, 100, 0}, 0, 1e-300, {false, false, false, false}},
        {"planar, usable", false, {0, 100, 0}, 0, 400, {true, true, false, false}},
        {"spherical, NaN point", true, {nan, 100, 0}, 0, 0, {true, false, false, true}},
        {"spherical, infinite point", true, {inf, -inf, inf}, 0, 0, {true, false, false, true}},
        {"spherical, usable", true, {0, 100, 0}, 0, 0, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        MappedCorner box;
        // Marks each polygon as it was: a texture of its own and coordinates no map gives.
        Picture previous;
        for (Polygon& p : box.object.polygons) {
            p.texture = &previous;
            for (TexCoord& uv : p.uv) uv = {-7.0, 9.0};
        }
        box.object.vertices[3] = c.corner;
        const double angles[3] = {0, c.heading, 0};
        if (c.spherical)
            mapSpherical(box.object, &box.picture, angles);
        else
            mapPlanar(box.object, &box.picture, angles, c.width, 200);
        EXPECT_TRUE(allCoordinatesHoldable(box.object)) << c.name;
        EXPECT_EQ(box.object.texture, &box.picture) << c.name;
        for (size_t i = 0; i < 4; ++i) {
            const Polygon& p = box.object.polygons[i];
            if (c.mapped[i]) {
                EXPECT_EQ(p.texture, &box.picture) << c.name << " " << i;
                EXPECT_NE(p.uv[1].u, -7.0) << c.name << " " << i;
            } else {
                EXPECT_EQ(p.texture, &previous) << c.name << " " << i;
                for (const TexCoord& uv : p.uv) {
                    EXPECT_EQ(uv.u, -7.0) << c.name << " " << i;
                    EXPECT_EQ(uv.v, 9.0) << c.name << " " << i;
                }
            }
        }
    }
}
