// The LWOB object reader: surface settings, points and polygons, triangulation, image maps,
// and files it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assets/object_reader.h"
#include "assets/triangulation.h"
#include "assets_fixture.h"
#include "geometry/scene_object.h"
#include "map_checks.h"

using namespace lwobtest;

namespace {

// A square (one quad) and a triangle, with the given surface chunk(s) after the polygons.
Bytes squareObject(std::initializer_list<Bytes> surfaces, const std::string& name = "skin") {
    std::vector<Bytes> chunks = {srfs({name}), pnts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
                                 pols({{0, 1, 2, 3}, {0, 1, 2}})};
    chunks.insert(chunks.end(), surfaces.begin(), surfaces.end());
    return formOf(chunks);
}

// Three triangles at the origin, one facing each axis: 0 faces z, 1 faces x, 2 faces y.
Bytes threeFacesObject(const Bytes& surface) {
    return form({srfs({"skin"}), pnts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
                 pols({{0, 1, 2}, {0, 2, 3}, {0, 3, 1}}), surface});
}

double signedAreaXY(const std::vector<Vec3>& p, const int32_t* idx, int n) {
    double area = 0;
    for (int i = 0; i < n; ++i) {
        const Vec3& a = p[static_cast<size_t>(idx[i])];
        const Vec3& b = p[static_cast<size_t>(idx[(i + 1) % n])];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

}  // namespace

class ObjectReaderTest : public AssetsTest {
protected:
    // Reads bytes written as name into a fresh object that has a camera, device and registry.
    std::unique_ptr<SceneObject> read(const std::string& name, const Bytes& bytes,
                                      std::string* error = nullptr) {
        write(name, bytes);
        auto object = std::make_unique<SceneObject>();
        object->camera = &camera;
        object->device = device.get();
        object->pictureList = &registry;
        if (!readObjectFile(*object, name, error, pictures)) return nullptr;
        return object;
    }

    Camera camera;
    PictureStore pictures;
};

TEST_F(ObjectReaderTest, SurfaceFlagsAndTransparencyDecideTheSettings) {
    struct Case {
        uint16_t flags;
        int tran;  // -1: no TRAN sub-chunk
        bool smoothing, outline;
        double transparency;
    };
    const Case cases[] = {
        {6, -1, true, true, 0.0},  {1, -1, false, false, 0.0}, {4, 128, true, false, 128 / 255.0},
        {2, 0, false, true, 0.0},  {260, 92, true, false, 92 / 255.0},
    };
    for (const Case& c : cases) {
        Bytes surface = c.tran < 0 ? surf("skin", {colr(10, 20, 30), flag(c.flags)})
                                   : surf("skin", {colr(10, 20, 30), flag(c.flags),
                                                   tran(static_cast<uint16_t>(c.tran))});
        auto object = read("flags.lwo", squareObject({surface}));
        ASSERT_TRUE(object) << c.flags;
        EXPECT_EQ(object->smoothing, c.smoothing) << c.flags;
        EXPECT_EQ(object->outline, c.outline) << c.flags;
        EXPECT_DOUBLE_EQ(object->transparency, c.transparency) << c.flags;
        EXPECT_EQ(object->polygons[0].colour, 0x0A141Eu);

        // The light-weight reader agrees and touches nothing else.
        SceneObject settingsOnly;
        settingsOnly.surfaceName = "kept";
        ASSERT_TRUE(readSurfaceSettings(settingsOnly, "flags.lwo"));
        EXPECT_EQ(settingsOnly.smoothing, c.smoothing);
        EXPECT_EQ(settingsOnly.outline, c.outline);
        EXPECT_DOUBLE_EQ(settingsOnly.transparency, c.transparency);
        EXPECT_EQ(settingsOnly.surfaceName, "kept");
        EXPECT_TRUE(settingsOnly.vertices.empty());
    }
}

TEST_F(ObjectReaderTest, AFlagOrTranTagInTheColoursLastBytesIsNone) {
    // A COLR sub-chunk whose length and colour spell FLAG or TRAN: the file ends where the tag's
    // value would begin. The full read looks for both after the colour and finds neither; the
    // settings read, which looks for FLAG from the SURF on, takes the file the same way.
    struct Case {
        const char* name;
        std::vector<Bytes> subChunks;
        uint32_t colour;
        bool smoothing;
    };
    const Case cases[] = {
        {"FLAG", {Bytes{'C', 'O', 'L', 'R', 'F', 'L', 'A', 'G', 30, 0}}, 0x41471Eu, false},
        {"TRAN after a FLAG", {flag(4), Bytes{'C', 'O', 'L', 'R', 'T', 'R', 'A', 'N', 30, 0}}, 0x414E1Eu, true},
    };
    for (const Case& c : cases) {
        Bytes body = paddedString("skin");
        for (const Bytes& sub : c.subChunks) append(body, sub);
        auto object = read("tail.lwo", squareObject({chunk("SURF", body)}));
        ASSERT_TRUE(object) << c.name;
        EXPECT_EQ(object->polygons[0].colour, c.colour) << c.name;
        SceneObject settings;
        settings.transparency = 0.5;
        std::string error;
        ASSERT_TRUE(readSurfaceSettings(settings, "tail.lwo", &error)) << c.name << ": " << error;
        EXPECT_EQ(settings.smoothing, c.smoothing) << c.name;
        EXPECT_FALSE(settings.outline) << c.name;
    }
}

TEST_F(ObjectReaderTest, ReadsNamePointsAndPolygons) {
    auto object = read("square.lwo", squareObject({surf("pearl white", {colr(200, 200, 200), flag(0)})},
                                                  "pearl white"));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->surfaceName, "pearl");  // cut at the blank
    ASSERT_EQ(object->vertexCount, 4);
    EXPECT_DOUBLE_EQ(object->vertices[2].x, 100.0);
    EXPECT_DOUBLE_EQ(object->vertices[2].y, 100.0);
    EXPECT_EQ(object->cameraVertices.size(), 4u);
    EXPECT_EQ(object->colours.size(), 4u);
    ASSERT_EQ(object->polygonCount, 3);  // the quad becomes two triangles
    for (const Polygon& p : object->polygons) {
        EXPECT_EQ(p.owner, object.get());
        EXPECT_EQ(p.texture, nullptr);
        EXPECT_EQ(p.colour, 0xC8C8C8u);
    }
    EXPECT_EQ(object->texture, nullptr);
    EXPECT_DOUBLE_EQ(object->scale.x, 1.0);
}

TEST_F(ObjectReaderTest, WithoutSurfaceEverythingKeepsItsDefault) {
    auto object = read("bare.lwo", squareObject({}));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->polygons[0].colour, 0xFFFFFFu);
    EXPECT_FALSE(object->smoothing);
    EXPECT_FALSE(object->outline);

    SceneObject settings;
    settings.smoothing = true;
    settings.outline = true;
    settings.transparency = 0.5;
    ASSERT_TRUE(readSurfaceSettings(settings, "bare.lwo"));
    EXPECT_TRUE(settings.smoothing);
    EXPECT_TRUE(settings.outline);
    EXPECT_DOUBLE_EQ(settings.transparency, 0.5);
}

TEST_F(ObjectReaderTest, PointChunkRemainderIsDropped) {
    Bytes points;
    for (int i = 0; i < 10; ++i) putF32(points, static_cast<float>(i));  // 40 bytes
    auto object = read("forty.lwo", form({srfs({"s"}), chunk("PNTS", points), pols({{0, 1, 2}})}));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->vertexCount, 3);
    EXPECT_DOUBLE_EQ(object->vertices[2].z, 800.0);
}

TEST_F(ObjectReaderTest, PolygonsBecomeTrianglesLinesOrNothing) {
    // An L-shaped hexagon (concave), a convex pentagon, a line, a one-point polygon, and a
    // square carrying a detail group, followed by a triangle that must still be read.
    Bytes polygons = polsData({{0, 1, 2, 3, 4, 5}});
    append(polygons, polsData({{6, 7, 8, 9, 10}}));
    append(polygons, polsData({{0, 1}}));
    append(polygons, polsData({{4}}));
    append(polygons, polsData({{6, 7, 8, 9}}, -1));
    putU16(polygons, 1);  // one detail polygon
    append(polygons, polsData({{6, 7, 8}}, 2));
    append(polygons, polsData({{0, 2, 4}}));
    Bytes file = form({srfs({"s"}),
                       pnts({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0},
                             {5, 0, 0}, {6, 0, 0}, {7, 1, 0}, {5.5, 2, 0}, {4, 1, 0}}),
                       chunk("POLS", polygons)});
    LwobModel model;
    std::string reason;
    ASSERT_TRUE(parseLwob(file, model, &reason)) << reason;
    EXPECT_EQ(model.polygonRecords, 6);
    EXPECT_EQ(model.detailPolygons, 1);
    EXPECT_EQ(model.skippedPoints, 1);
    EXPECT_EQ(model.lineCount(), 1);
    EXPECT_EQ(model.triangleCount(), 4 + 3 + 2 + 1);

    // Every triangle keeps the winding of its polygon, and the triangles of each polygon
    // cover exactly its area (an overlapping or outside ear would change the sum).
    double hexagonArea = 0;
    for (size_t i = 0; i < 4; ++i) {
        double a = signedAreaXY(model.points, model.faces[i].indices, 3);
        EXPECT_GT(a, 0.0) << i;
        hexagonArea += a;
    }
    EXPECT_NEAR(hexagonArea, 3.0 * 100 * 100, 1e-6);
    EXPECT_EQ(model.faces[7].indices[2], -1);  // the line
    const LwobFace& last = model.faces.back();
    EXPECT_EQ(last.indices[0], 0);
    EXPECT_EQ(last.indices[1], 2);
    EXPECT_EQ(last.indices[2], 4);
    // The convex pentagon is a fan from its first corner.
    EXPECT_EQ(model.faces[4].indices[0], 6);
    EXPECT_EQ(model.faces[5].indices[0], 6);
}

TEST_F(ObjectReaderTest, KeyholeOutlineVisitingPointsTwiceIsClipped) {
    // A square ring: the outer square, a bridge to the inner square (points 0 and 4 visited
    // twice) and the inner square the other way round.
    Bytes file = form({srfs({"s"}),
                       pnts({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                             {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}}),
                       pols({{0, 1, 2, 3, 0, 4, 5, 6, 7, 4}})});
    LwobModel model;
    ASSERT_TRUE(parseLwob(file, model));
    ASSERT_EQ(model.triangleCount(), 8);
    double total = 0;
    for (const LwobFace& f : model.faces) {
        double a = signedAreaXY(model.points, f.indices, 3);
        EXPECT_GE(a, -1e-9);
        total += a;
    }
    EXPECT_NEAR(total, (16.0 - 4.0) * 100 * 100, 1e-6);
}

TEST_F(ObjectReaderTest, RefusesWhatItCannotRead) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    Bytes overlong;
    putTag(overlong, "PNTS");
    putU32(overlong, 1000);
    putF32(overlong, 1);
    Bytes shortRecord;
    putU16(shortRecord, 5);
    putU16(shortRecord, 0);
    putU16(shortRecord, 1);
    Bytes noDetails = polsData({{0, 1, 2}}, -1);  // a detail count is missing
    const Case cases[] = {
        {"garbage", Bytes{'J', 'F', 'I', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0}, "no IFF FORM header"},
        {"lwo2", form({srfs({"s"})}, "LWO2"), "is a LWO2 object; only LWOB objects are read"},
        {"ilbm", form({}, "ILBM"), "is an IFF ILBM file, not an LWOB object"},
        {"no names", form({pnts({{0, 0, 0}}), pols({{0}})}), "no SRFS chunk"},
        {"no points", form({srfs({"s"}), pols({{0}})}), "no PNTS chunk"},
        {"no polygons", form({srfs({"s"}), pnts({{0, 0, 0}})}), "no POLS chunk"},
        {"points past the end", form({srfs({"s"}), overlong}), "PNTS chunk runs past"},
        {"index past the points", form({srfs({"s"}), pnts({{0, 0, 0}, {1, 0, 0}}), pols({{0, 1, 2}})}),
         "polygon 1 uses point 2 of 2"},
        {"count larger than the chunk", form({srfs({"s"}), pnts({{0, 0, 0}, {1, 0, 0}}), chunk("POLS", shortRecord)}),
         "polygon 1 runs past the end of the POLS chunk"},
        {"detail count missing", form({srfs({"s"}), pnts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), chunk("POLS", noDetails)}),
         "detail polygon count"},
    };
    for (const Case& c : cases) {
        LwobModel model;
        std::string reason;
        EXPECT_FALSE(parseLwob(c.bytes, model, &reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }

    // Through the file reader the line names the file, and the object is left unchanged.
    write("bad.lwo", cases[1].bytes);
    SceneObject object;
    object.surfaceName = "untouched";
    std::string error;
    EXPECT_FALSE(readObjectFile(object, "bad.lwo", &error, pictures));
    EXPECT_EQ(error, "bad.lwo: is a LWO2 object; only LWOB objects are read");
    EXPECT_EQ(object.surfaceName, "untouched");
    EXPECT_FALSE(readObjectFile(object, "missing.lwo", &error, pictures));
    EXPECT_EQ(error, "missing.lwo: not found");
    EXPECT_FALSE(readSurfaceSettings(object, "missing.lwo", &error));
}

TEST_F(ObjectReaderTest, EveryTruncationFailsWithAReason) {
    const Bytes whole = squareObject({surf("skin", {colr(1, 2, 3), flag(4), tran(9), ctex("Planar Image Map"),
                                                    timg("pic.png"), tflg(4), tsiz(1, 1, 1)})});
    LwobModel model;
    ASSERT_TRUE(parseLwob(whole, model));
    for (size_t size = 0; size < whole.size(); ++size) {
        // A copy of exactly size bytes, so that a read past it is caught by the sanitizers.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        std::string reason;
        EXPECT_FALSE(parseLwob(cut, model, &reason)) << size;
        EXPECT_FALSE(reason.empty()) << size;
    }
}

TEST_F(ObjectReaderTest, TextureComesFromTheFirstImageMapAnywhere) {
    write("pic.png", tinyPng());
    Bytes first = surf("a", {colr(255, 0, 0), flag(0)});
    Bytes second = surf("b", {colr(0, 0, 255), flag(0), ctex("Planar Image Map"), timg("pic.png"),
                              tflg(4), tsiz(1, 1, 1)});
    auto object = read("two.lwo", squareObject({first, second}, "a"));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->polygons[0].colour, 0xFF0000u);
    ASSERT_NE(object->texture, nullptr);
    EXPECT_NE(object->texture->texture, nullptr);
    EXPECT_EQ(object->polygons[0].texture, object->texture);
    EXPECT_EQ(registry.count, 1);
}

TEST_F(ObjectReaderTest, UnknownMapKindLoadsTheImageButMapsNothing) {
    write("pic.png", tinyPng());
    auto object = read("lower.lwo", squareObject({surf("s", {colr(1, 1, 1), flag(0), ctex("planar image map"),
                                                            timg("pic.png"), tflg(4), tsiz(1, 1, 1)})}));
    ASSERT_TRUE(object);
    ASSERT_NE(object->texture, nullptr);
    EXPECT_NE(object->texture->texture, nullptr);
    for (const Polygon& p : object->polygons) {
        EXPECT_EQ(p.texture, nullptr);
        EXPECT_EQ(p.uv[1].u, 0.0);
    }
}

TEST_F(ObjectReaderTest, MissingImageKeepsAnEmptyPictureAndNoCoordinates) {
    auto object = read("nopic.lwo", squareObject({surf("s", {colr(1, 1, 1), flag(0), ctex("Planar Image Map"),
                                                            timg("C:\\Images\\absent.png"), tflg(4), tsiz(1, 1, 1)})}));
    ASSERT_TRUE(object);
    ASSERT_NE(object->texture, nullptr);
    EXPECT_EQ(object->texture->texture, nullptr);
    EXPECT_EQ(object->polygons[0].texture, nullptr);
    EXPECT_EQ(registry.count, 0);
}

TEST_F(ObjectReaderTest, ObjectsNamingOneImageInAnyCaseShareOnePicture) {
    write("Maps/Pic.png", tinyPng());
    auto a = read("a.lwo", squareObject({surf("s", {ctex("Cubic Image Map"), timg("maps\\pic.png"), tflg(0), tsiz(1, 1, 1)})}));
    auto b = read("b.lwo", squareObject({surf("s", {ctex("Cubic Image Map"), timg("MAPS\\PIC.PNG"), tflg(0), tsiz(1, 1, 1)})}));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->texture, nullptr);
    EXPECT_EQ(a->texture, b->texture);
    EXPECT_EQ(registry.count, 1);
}

// A planar map looks along the axis its bits name and spans the image over the two sizes
// across it, with the margin: along z over x and y, along x over -z and y, along y over x and
// z. Each polygon of the object lies in one plane (z = 0, x = 0, y = 25), so exactly the one
// facing the axis is mapped; sizes that differ per axis show a size taken from the wrong one.
TEST_F(ObjectReaderTest, PlanarMapGivesTheWorkedCoordinatesAlongEachAxis) {
    struct Case {
        const char* name;
        uint16_t flags;
        Vec3 size;              // "TSIZ", in file units
        double pitch, heading;  // the map angles kept on the object
        size_t facing;          // the polygon mapped
        int corner;             // of that polygon
        double u, v;
    };
    const Case cases[] = {
        {"z, unit size", 4, {1, 1, 1}, 0, 0, 0, 0, 50 / 102.01 + 0.5, 0.5 - 25 / 102.01},
        {"z", 4, {1, 2, 3}, 0, 0, 0, 0, 50 / 102.01 + 0.5, 0.5 - 25 / 204.02},
        {"x", 1, {1, 2, 3}, 0, 90, 1, 2, 0.5 - 100 / 306.03, 0.5 - 100 / 204.02},
        {"y", 2, {1, 2, 3}, 90, 0, 2, 2, 0.5 + 50 / 102.01, 0.5 - 100 / 306.03},
    };
    write("pic.png", tinyPng());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float x = static_cast<float>(c.size.x), y = static_cast<float>(c.size.y),
                    z = static_cast<float>(c.size.z);
        Bytes file = form({srfs({"s"}),
                           pnts({{0.5f, 0.25f, 0}, {-0.5f, 0.25f, 0}, {0, -0.5f, 0}, {0, 0, 1}, {0, 1, 1},
                                 {0.5f, 0.25f, 1}}),
                           pols({{0, 1, 2}, {2, 3, 4}, {0, 1, 5}}),
                           surf("s", {flag(0), ctex("Planar Image Map"), timg("pic.png"), tflg(c.flags),
                                      tsiz(x, y, z)})});
        auto object = read("planar.lwo", file);
        ASSERT_TRUE(object);
        EXPECT_DOUBLE_EQ(object->textureSize.x, 101.0 * c.size.x);
        EXPECT_EQ(object->mapAngles[0], c.pitch);
        EXPECT_EQ(object->mapAngles[1], c.heading);
        EXPECT_EQ(object->mapAngles[2], 0.0);
        for (size_t i = 0; i < object->polygons.size(); ++i)
            EXPECT_EQ(object->polygons[i].texture, i == c.facing ? object->texture : nullptr) << i;
        const TexCoord& uv = object->polygons[c.facing].uv[c.corner];
        EXPECT_NEAR(uv.u, c.u, 1e-9);
        EXPECT_NEAR(uv.v, c.v, 1e-9);
    }
}

// A spherical map takes its turn from bit 1, else bit 8, else bit 64: (pitch, heading) of
// (1, 91), (91, 1) and (1, 1). The object keeps those angles and its coordinates are the ones
// the map gives with them.
TEST_F(ObjectReaderTest, SphericalMapBitsChooseItsTurn) {
    struct Case {
        const char* name;
        uint16_t flags;
        double pitch, heading;
    };
    const Case cases[] = {
        {"bit 1", 1, 1, 91},
        {"bit 8", 8, 91, 1},
        {"bit 64", 64, 1, 1},
        {"bit 1 over 8 and 64", 73, 1, 91},
        {"bit 8 over 64", 72, 91, 1},
    };
    write("pic.png", tinyPng());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = read("sphere.lwo", threeFacesObject(surf("skin", {flag(0), ctex("Spherical Image Map"),
                                                                         timg("pic.png"), tflg(c.flags)})));
        ASSERT_TRUE(object);
        EXPECT_EQ(object->mapAngles[0], c.pitch);
        EXPECT_EQ(object->mapAngles[1], c.heading);
        EXPECT_EQ(object->mapAngles[2], 0.0);
        const std::vector<Polygon> asRead = object->polygons;
        const double angles[3] = {c.pitch, c.heading, 0};
        mapSpherical(*object, object->texture, angles);
        for (size_t i = 0; i < asRead.size(); ++i) {
            EXPECT_EQ(asRead[i].texture, object->texture) << i;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(asRead[i].uv[k].u, object->polygons[i].uv[k].u) << i << " " << k;
                EXPECT_EQ(asRead[i].uv[k].v, object->polygons[i].uv[k].v) << i << " " << k;
            }
        }
    }
}

// A planar map divides by the two sizes across its axis and a cubic map by all three: a zero
// or non-finite size there makes the map no map (no image loaded, drawn in the surface colour).
// A size along the planar axis, and any size of a spherical, unprojected or axis-less map, is
// not divided by and changes nothing. Every projection is read once with a usable size and once
// with each bad size on each axis.
TEST_F(ObjectReaderTest, MapsWhoseProjectionDividesByAZeroOrNonFiniteSizeAreNoMap) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    enum Expect { kNoMap, kMaps, kBoundOnly };
    struct Projection {
        const char* name;
        const char* kind;
        uint16_t flags;
        bool divides[3];  // x, y, z
        Expect usable;    // what a usable size gives
        int facing;       // kMaps: the polygon that must be mapped; -1: every polygon
    };
    const Projection projections[] = {
        {"planar x", "Planar Image Map", 1, {false, true, true}, kMaps, 1},
        {"planar y", "Planar Image Map", 2, {true, false, true}, kMaps, 2},
        {"planar z", "Planar Image Map", 4, {true, true, false}, kMaps, 0},
        {"planar z, antialiased", "Planar Image Map", 100, {true, true, false}, kMaps, 0},
        {"planar, x over y and z", "Planar Image Map", 7, {false, true, true}, kMaps, 1},
        {"planar, y over z", "Planar Image Map", 6, {true, false, true}, kMaps, 2},
        {"planar, no axis", "Planar Image Map", 0, {false, false, false}, kBoundOnly, 0},
        {"cubic", "Cubic Image Map", 0, {true, true, true}, kMaps, -1},
        {"spherical", "Spherical Image Map", 1, {false, false, false}, kMaps, -1},
        {"spherical, bit 8", "Spherical Image Map", 8, {false, false, false}, kMaps, -1},
        {"spherical, bit 64", "Spherical Image Map", 64, {false, false, false}, kMaps, -1},
        {"spherical, the planar bits only", "Spherical Image Map", 6, {false, false, false}, kBoundOnly, 0},
        {"cylindrical", "Cylindrical Image Map", 4, {false, false, false}, kBoundOnly, 0},
    };
    const float badSizes[] = {0.0f, -0.0f, nan, inf, -inf};
    const char* const axisNames[] = {"x", "y", "z"};

    int index = 0;
    auto check = [&](const Projection& p, const float size[3], Expect expect,
                     const std::string& name) {
        // Each read its own image, so that a picture loaded for it shows in the registry.
        const std::string image = "pic" + std::to_string(index++) + ".png";
        write(image, tinyPng());
        const int registered = registry.count;
        auto object = read("map.lwo", threeFacesObject(surf(
                                          "skin", {colr(10, 20, 30), flag(0), ctex(p.kind), timg(image),
                                                   tflg(p.flags), tsiz(size[0], size[1], size[2])})));
        ASSERT_TRUE(object) << name;
        EXPECT_TRUE(allCoordinatesHoldable(*object)) << name;
        for (const Polygon& polygon : object->polygons) EXPECT_EQ(polygon.colour, 0x0A141Eu) << name;
        switch (expect) {
        case kNoMap:
            expectNoMap(*object, name);
            EXPECT_EQ(registry.count, registered) << name;
            break;
        case kMaps:
            ASSERT_NE(object->texture, nullptr) << name;
            EXPECT_NE(object->texture->texture, nullptr) << name;
            for (size_t i = 0; i < object->polygons.size(); ++i) {
                if (p.facing < 0 || i == static_cast<size_t>(p.facing)) {
                    EXPECT_EQ(object->polygons[i].texture, object->texture) << name << " " << i;
                }
            }
            break;
        case kBoundOnly:
            ASSERT_NE(object->texture, nullptr) << name;
            EXPECT_EQ(registry.count, registered + 1) << name;
            for (const Polygon& polygon : object->polygons) EXPECT_EQ(polygon.texture, nullptr) << name;
            break;
        }
    };

    for (const Projection& p : projections) {
        const float usable[3] = {1, 1, 1};
        check(p, usable, p.usable, p.name);
        for (int axis = 0; axis < 3; ++axis)
            for (float bad : badSizes) {
                float size[3] = {1, 1, 1};
                size[axis] = bad;
                check(p, size, p.divides[axis] ? kNoMap : p.usable,
                      std::string(p.name) + ", " + axisNames[axis] + " = " + std::to_string(bad) +
                          (std::signbit(bad) ? " (negative)" : ""));
            }
    }
}

// The script's texture turn recomputes a planar map with the sizes across the x axis (z wide,
// y high), whatever axis the file named. A z map with no depth maps at load, and its first turn
// takes it off instead of dividing by the missing depth; a map the reader refused stays off.
TEST_F(ObjectReaderTest, TurningAMapAcrossASizeThatIsZeroOrNotFiniteLeavesNoMap) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float x, z;
        bool mappedAtLoad;
        bool keepsMap;
    };
    const Case cases[] = {
        {"depth 1", 1, 1, true, true},
        {"no depth", 1, 0, true, false},
        {"NaN depth", 1, nan, true, false},
        {"infinite depth", 1, inf, true, false},
        {"no width: refused at load", 0, 1, false, false},
    };
    write("pic.png", tinyPng());
    for (const Case& c : cases) {
        auto object = read("turn.lwo", threeFacesObject(surf("skin", {flag(0), ctex("Planar Image Map"),
                                                                      timg("pic.png"), tflg(4),
                                                                      tsiz(c.x, 1, c.z)})));
        ASSERT_TRUE(object) << c.name;
        if (c.mappedAtLoad) {
            ASSERT_NE(object->texture, nullptr) << c.name;
            EXPECT_EQ(object->polygons[0].texture, object->texture) << c.name;
        } else {
            expectNoMap(*object, c.name);
        }

        // The turn as the frame does it: the file's angles plus the turn so far, the sizes
        // across x with the map margin. Turned twice, as on consecutive frames.
        for (double bank : {2.5, 5.0}) {
            const double angles[3] = {object->mapAngles[0], object->mapAngles[1],
                                      object->mapAngles[2] + bank};
            mapPlanar(*object, object->texture, angles, object->textureSize.z * 1.01,
                      object->textureSize.y * 1.01);
            EXPECT_TRUE(allCoordinatesHoldable(*object)) << c.name;
            if (c.keepsMap) {
                ASSERT_NE(object->texture, nullptr) << c.name;
                EXPECT_EQ(object->polygons[0].texture, object->texture) << c.name;
            } else {
                expectNoMap(*object, c.name);
            }
        }
    }
}

TEST(Triangulation, HugeTangledOutlineGivesAllItsTrianglesWithoutClippingEars) {
    // A star of 5000 corners at pseudo-random radii: not convex, and far too large to clip ear
    // by ear in reasonable time. It still becomes corners - 2 triangles over its own corners.
    const int n = 5000;
    std::vector<Vec3> points;
    std::vector<int32_t> corners;
    uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double radius = 50.0 + static_cast<double>(seed >> 16) / 65536.0 * 50.0;
        const double angle = 2.0 * 3.141592653589793 * i / n;
        points.push_back({radius * std::cos(angle), radius * std::sin(angle), 0.0});
        corners.push_back(i);
    }
    std::vector<std::array<int32_t, 3>> triangles;
    triangulatePolygon(points, corners, triangles);
    ASSERT_EQ(triangles.size(), static_cast<size_t>(n - 2));
    for (const auto& t : triangles)
        for (int32_t index : t) ASSERT_TRUE(index >= 0 && index < n);
}
