// Objects: files of the formats the import library reads, and our own LWOB objects, into LWOB
// objects as our reader loads them.
#include <unistd.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "convert_fixture.h"
#include "lwob.h"

namespace converttest {
namespace {

// Triangles of a convex model that do not show from outside it: the renderer shows a triangle
// whose (b - a) x (c - a), in file coordinates, points at the viewer, that is away from the
// centre for a viewer outside.
int inwardTriangles(const LwobModel& model) {
    Vec3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    for (const Vec3& p : model.points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const Vec3 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    int inward = 0;
    for (const LwobFace& f : model.faces) {
        if (f.indices[2] < 0) continue;
        const Vec3 a = model.points[f.indices[0]], b = model.points[f.indices[1]], c = model.points[f.indices[2]];
        const Vec3 e{b.x - a.x, b.y - a.y, b.z - a.z}, g{c.x - a.x, c.y - a.y, c.z - a.z};
        const Vec3 n{e.y * g.z - e.z * g.y, e.z * g.x - e.x * g.z, e.x * g.y - e.y * g.x};
        const Vec3 m{(a.x + b.x + c.x) / 3 - centre.x, (a.y + b.y + c.y) / 3 - centre.y, (a.z + b.z + c.z) / 3 - centre.z};
        if (n.x * m.x + n.y * m.y + n.z * m.z <= 0) ++inward;
    }
    return inward;
}

TEST_F(ConvertTest, ObjWithTwoMaterialsBecomesOneObjectPerMaterial) {
    source.write("cube.mtl", kCubeMaterials);
    const std::string input = source.write("cube.obj", objCube());
    ASSERT_TRUE(convert(input, out.file("cube.lwo"))) << error;
    EXPECT_EQ(folderNames(out.path()), (std::vector<std::string>{"cube-Side.lwo", "cube-Top.lwo"}));
    EXPECT_EQ(report.written.size(), 2u);

    const LwobModel side = readObject(out.file("cube-Side.lwo"));
    EXPECT_EQ(side.surfaceName, "Side");
    EXPECT_EQ(side.colour, 0xFF0000u);
    EXPECT_EQ(side.points.size(), 8u);
    EXPECT_EQ(side.polygonRecords, 4);  // the quads stay quads
    EXPECT_EQ(side.triangleCount(), 8);
    EXPECT_FALSE(side.smoothing);
    EXPECT_FALSE(side.hasTransparency && side.transparency > 0);
    EXPECT_EQ(inwardTriangles(side), 0);
    const Vec3 size = extent(side);
    EXPECT_NEAR(size.x, 2, 1e-6);
    EXPECT_NEAR(size.z, 2, 1e-6);

    const LwobModel top = readObject(out.file("cube-Top.lwo"));
    EXPECT_EQ(top.colour, 0x0080FFu);
    EXPECT_EQ(top.triangleCount(), 4);
    EXPECT_NEAR(top.transparency, 128 / 255.0, 1e-9);  // opacity 0.5
    EXPECT_EQ(inwardTriangles(top), 0);
}

// The same cube written by the import library's own exporters in each format, converted back.
TEST_F(ConvertTest, EveryFormatOfTheImportLibrary) {
    source.write("cube.mtl", kCubeMaterials);
    Assimp::Importer importer;
    const aiScene* cube = importer.ReadFile(source.write("cube.obj", objCube()), 0);
    ASSERT_NE(cube, nullptr);
    struct Format {
        const char* id;
        const char* file;
        double size;  // the cube's side after conversion, file units
    };
    // FBX counts in centimetres unless its UnitScaleFactor says otherwise, and this exporter
    // writes the cube's numbers with the factor 1: a cube of 2 cm.
    const Format formats[] = {{"gltf2", "cube.gltf", 2}, {"glb2", "cube.glb", 2}, {"collada", "cube.dae", 2},
                              {"ply", "cube.ply", 2},    {"stl", "cube.stl", 2},  {"3ds", "cube.3ds", 2},
                              {"fbxa", "cube.fbx", 0.02},    {"obj", "again.obj", 2}};
    Assimp::Exporter exporter;
    for (const Format& f : formats) {
        SCOPED_TRACE(f.id);
        ASSERT_EQ(exporter.Export(cube, f.id, source.file(f.file)), AI_SUCCESS) << exporter.GetErrorString();
        const std::string output = out.file(std::string(f.id) + "/cube.lwo");
        ASSERT_TRUE(convert(source.file(f.file), output)) << error;
        int triangles = 0;
        for (const std::string& path : report.written) {
            const LwobModel model = readObject(path);
            triangles += model.triangleCount();
            EXPECT_EQ(inwardTriangles(model), 0);
            EXPECT_NEAR(extent(model).y, f.size, 1e-4);
        }
        EXPECT_EQ(triangles, 12);
    }
}

struct NormalCase {
    const char* name;
    const char* normals;  // vn lines, one per corner of the cube
    bool smooth;
};

TEST_F(ConvertTest, SmoothingFollowsTheNormals) {
    const NormalCase cases[] = {
        {"none", "", false},
        {"per face", "vn 0 0 1\nvn 0 0 -1\nvn 1 0 0\nvn -1 0 0\nvn 0 1 0\nvn 0 -1 0\n", false},
        {"averaged", "vn -1 -1 1\nvn 1 -1 1\nvn 1 1 1\nvn -1 1 1\nvn -1 -1 -1\nvn 1 -1 -1\nvn 1 1 -1\nvn -1 1 -1\n",
         true},
    };
    for (const NormalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string obj = "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\nv -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n";
        obj += c.normals;
        const bool perFace = std::string(c.normals).size() > 0 && !c.smooth;
        auto face = [&](int a, int b, int cc, int d, int n) {
            auto corner = [&](int v) {
                if (!*c.normals) return std::to_string(v);
                return std::to_string(v) + "//" + std::to_string(perFace ? n : v);
            };
            return "f " + corner(a) + " " + corner(b) + " " + corner(cc) + " " + corner(d) + "\n";
        };
        obj += face(1, 2, 3, 4, 1) + face(6, 5, 8, 7, 2) + face(2, 6, 7, 3, 3) + face(5, 1, 4, 8, 4) +
               face(4, 3, 7, 8, 5) + face(5, 6, 2, 1, 6);
        ASSERT_TRUE(convert(source.write("shape.obj", obj), out.file("shape.lwo"))) << error;
        EXPECT_EQ(readObject(out.file("shape.lwo")).smoothing, c.smooth);
    }
}

TEST_F(ConvertTest, FlatPolygonsStayWholeBentOnesBecomeTriangles) {
    const std::string obj =
        "v 0 0 0\nv 1 0 0\nv 1 1 0.3\nv 0 1 0\n"         // a bent quad
        "v 3 0 0\nv 4 0 0\nv 4.5 1 0\nv 3.5 2 0\nv 2.5 1 0\n"  // a flat pentagon
        "f 1 2 3 4\nf 5 6 7 8 9\n";
    ASSERT_TRUE(convert(source.write("shapes.obj", obj), out.file("shapes.lwo"))) << error;
    const LwobModel model = readObject(out.file("shapes.lwo"));
    EXPECT_EQ(model.polygonRecords, 3);  // two triangles and the pentagon
    EXPECT_EQ(model.triangleCount(), 5);
    // The mirror into file space: the source's z = 0.3 is -0.3 (model units are file units x 100).
    double lowest = 0;
    for (const Vec3& p : model.points) lowest = std::min(lowest, p.z);
    EXPECT_NEAR(lowest, -30, 1e-4);
}

TEST_F(ConvertTest, ScaleTurnsSourceUnitsIntoFileUnits) {
    source.write("cube.mtl", kCubeMaterials);
    const std::string input = source.write("cube.obj", objCube());
    convert::ConvertOptions half;
    half.scale = 0.5;
    half.scaleGiven = true;
    ASSERT_TRUE(convert(input, out.file("half.lwo"), half)) << error;
    EXPECT_NEAR(extent(readObject(out.file("half-Side.lwo"))).x, 1.0, 1e-6);
}

// A grid of 260 x 260 points is more than one object holds: it is split, every part loads,
// and together they hold every cell.
TEST_F(ConvertTest, SplitBeyondTheObjectPointLimit) {
    const int side = 260;
    std::string obj;
    obj.reserve(3'000'000);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const int a = y * side + x + 1;
            obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 1 + side) + " " +
                   std::to_string(a + side) + "\n";
        }
    ASSERT_TRUE(convert(source.write("grid.obj", obj), out.file("grid.lwo"))) << error;
    ASSERT_EQ(report.written.size(), 2u);
    EXPECT_EQ(folderNames(out.path()), (std::vector<std::string>{"grid-1.lwo", "grid-2.lwo"}));
    int triangles = 0;
    for (const std::string& path : report.written) {
        const LwobModel model = readObject(path);
        EXPECT_LE(model.points.size(), 65535u);
        triangles += model.triangleCount();
    }
    EXPECT_EQ(triangles, 2 * (side - 1) * (side - 1));
    EXPECT_TRUE(warned("split into 2 objects"));
}

TEST_F(ConvertTest, PictureMappedByCoordinatesIsLeftOutWithAWarning) {
    source.write("pic.mtl", "newmtl Skin\nKd 0.2 0.4 0.6\nmap_Kd pic.png\n");
    source.write("pic.png", "not really a picture");
    const std::string obj = "mtllib pic.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nusemtl Skin\nf 1/1 2/2 3/3\n";
    ASSERT_TRUE(convert(source.write("pic.obj", obj), out.file("pic.lwo"))) << error;
    EXPECT_TRUE(warned("texture coordinates")) << testing::PrintToString(report.warnings);
    const LwobModel model = readObject(out.file("pic.lwo"));
    EXPECT_FALSE(model.texture.present);
    EXPECT_EQ(model.colour, 0x336699u);
    EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"pic.lwo"});
}

// Our own object goes through our reader: the same triangles, colour, flags, transparency and
// image map, and its picture copied beside the new object.
TEST_F(ConvertTest, LwobRoundTrip) {
    content::Mesh mesh;
    for (const content::Vec& p : std::vector<content::Vec>{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1}})
        mesh.addPoint(p);
    mesh.polygons = {{0, 1, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4}};
    mesh.surface.name = "Panel";
    mesh.surface.red = 10;
    mesh.surface.green = 200;
    mesh.surface.blue = 30;
    mesh.surface.flags = content::kFlagSmoothing | content::kFlagOutline;
    mesh.surface.transparency = 64;
    mesh.surface.hasMap = true;
    mesh.surface.map = {"Planar Image Map", "maps\\pic.png", content::kAxisZ, {2, 2, 1}};
    source.write("maps/pic.png", "picture bytes");
    const std::string input = source.write("panel.lwo", [&] {
        const content::Bytes b = content::encodeLwob(mesh);
        return std::string(b.begin(), b.end());
    }());

    char* previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(source.path().c_str()), 0);
    const bool ok = convert(input, out.file("copy/panel.lwo"));
    const LwobModel original = readObject(input);
    ASSERT_EQ(chdir(previous), 0);
    free(previous);
    ASSERT_TRUE(ok) << error;

    const LwobModel copy = readObject(out.file("copy/panel.lwo"));
    ASSERT_EQ(copy.faces.size(), original.faces.size());
    for (size_t i = 0; i < copy.faces.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const int a = copy.faces[i].indices[k], b = original.faces[i].indices[k];
            ASSERT_EQ(a < 0, b < 0);
            if (a < 0) continue;
            EXPECT_EQ(copy.points[a].x, original.points[b].x);
            EXPECT_EQ(copy.points[a].y, original.points[b].y);
            EXPECT_EQ(copy.points[a].z, original.points[b].z);
        }
    EXPECT_EQ(copy.lineCount(), 1);
    EXPECT_EQ(copy.surfaceName, "Panel");
    EXPECT_EQ(copy.colour, original.colour);
    EXPECT_TRUE(copy.smoothing);
    EXPECT_TRUE(copy.outline);
    EXPECT_EQ(copy.transparency, original.transparency);
    EXPECT_EQ(copy.texture.kind, "Planar Image Map");
    EXPECT_EQ(copy.texture.flags, original.texture.flags);
    EXPECT_NEAR(copy.texture.size.x, original.texture.size.x, 1e-4);
    EXPECT_NEAR(copy.texture.size.y, original.texture.size.y, 1e-4);
    EXPECT_EQ(fileBytes(out.file("copy/pic.png")), fileBytes(source.file("maps/pic.png")));
    // The map names the copy: the working folder was the source folder, so the path is absolute.
    EXPECT_EQ(copy.texture.path, std::filesystem::weakly_canonical(out.file("copy/pic.png")).generic_string());
}

// The LightWave 6 cube of the shared fixtures (LWO2) goes through the import library.
TEST_F(ConvertTest, NewerLightWaveObject) {
    const std::string cube = fixture("assimp/LWS/simple_cube.lwo");
    if (!std::filesystem::exists(cube)) GTEST_SKIP() << "no LightWave fixtures at " << cube;
    ASSERT_TRUE(convert(cube, out.file("cube.lwo"))) << error;
    int triangles = 0;
    for (const std::string& path : report.written) {
        const LwobModel model = readObject(path);
        triangles += model.triangleCount();
        EXPECT_EQ(inwardTriangles(model), 0);
    }
    EXPECT_EQ(triangles, 12);
}

}  // namespace
}  // namespace converttest
