// Real LightWave files made by others (../shared/fixtures/lightwave, see its SOURCES.md): the
// counts another loader reports for them, the files our readers must refuse, and the scenes.
// Skipped when the folder is absent; the files are read in place, never copied.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "assets/object_reader.h"
#include "assets/scene.h"
#include "pictures/picture.h"
#include "platform/display/device.h"
#include "platform/files/files.h"

namespace fs = std::filesystem;

namespace {

// The environment variable wins whenever it is set, even if it names no existing folder; the tests
// then skip and do not fall back to the source tree.
fs::path fixtureFolder() {
    if (const char* configured = std::getenv("SHOWREEL_LIGHTWAVE_FIXTURES")) return configured;
    return fs::path(SHOWREEL_SOURCE_DIR) / ".." / "shared" / "fixtures" / "lightwave";
}

// Each test gets its own device and picture registry, shared by the scenes and objects it reads.
// Those hold plain pointers to them, which stay valid because the fixture outlives the locals of
// the test body.
class LightWaveFixtures : public ::testing::Test {
protected:
    void SetUp() override {
        root = fixtureFolder();
        // GTEST_SKIP returns from SetUp at once, so previous stays empty. TearDown still runs
        // after a skip, and its check for an empty path is there for this case.
        if (!fs::is_directory(root)) GTEST_SKIP() << "no LightWave fixtures at " << root;
        previous = fs::current_path();
    }
    void TearDown() override {
        if (!previous.empty()) fs::current_path(previous);
    }
    // Reads a scene with the working folder set to the scene's own folder, as scenes name
    // their objects relative to it.
    bool readScene(const std::string& relative, Scene& scene, std::string& error) {
        // Only the bare file name goes to the reader, which works because the working folder has
        // just been changed to the scene's own. The expected errors further down name the scene in
        // that form.
        const fs::path file = root / relative;
        fs::current_path(file.parent_path());
        scene.device = &device;
        scene.pictureList = &registry;
        return scene.readSceneFile(file.filename().string(), &error);
    }

    fs::path root;
    fs::path previous;
    display::Device device{display::DeviceOptions{}};
    PictureRegistry registry;
};

}  // namespace

TEST_F(LightWaveFixtures, ObjectsReadWithTheCountsOfSources) {
    struct Case {
        const char* file;
        size_t points;
        int polygons;
        int triangles;  // the faces another loader reports after triangulation
        const char* surface;
        uint32_t colour;
        bool smoothing;
        double transparency;
        int renderList;
    };
    // Polygons are the records in the file and triangles what they split into: box1.5.lwo has 6
    // records and 12 triangles. In these rows the render list follows smoothing, 1 without and 2
    // with it; Lear02.lwo stays in list 2 although its transparency is 92 / 255, about 0.36.
    const Case cases[] = {
        {"java3d/greenball.lwo", 266, 528, 528, "green", 0x00C832, false, 0, 1},
        {"java3d/redcone.lwo", 26, 48, 48, "red", 0xC80000, false, 0, 1},
        {"assimp/LWOB/sphere_with_mat_gloss_10pc.lwo", 266, 288, 528, "Default", 0xFF80C0, true, 0, 2},
        {"assimp/LWOB/ConcavePolygon.lwo", 64, 1, 64, "test_Smoothing", 0x242F69, true, 0, 2},
        {"assimp/LWOB/MappingModes/bluewithcylindrictexz.lwo", 8, 6, 12, "Test", 0x0080C0, false, 0, 1},
        {"blender-import-lwo/box1.5.lwo", 8, 6, 12, "Bottom", 0x400000, false, 0, 1},
        {"tekkotsu/objects-ERS-7/Lear02.lwo", 236, 120, 240, "T-225-3-5", 0xDEEBEF, true, 92 / 255.0, 2},
        {"tekkotsu/objects-ERS-7/body01.lwo", 769, 563, 1100, "pearl", 0xC8C8C8, true, 0, 2},
        {"tekkotsu/objects-ERS-210/jaw.lwo", 32, 22, 56, "head_kage", 0x363636, true, 0, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(files::readWholeFile((root / c.file).string(), bytes)) << c.file;
        LwobModel model;
        std::string reason;
        // A file that does not parse ends the whole test, later rows included, since the checks
        // below need a filled model.
        ASSERT_TRUE(parseLwob(bytes, model, &reason)) << c.file << ": " << reason;
        EXPECT_EQ(model.points.size(), c.points) << c.file;
        EXPECT_EQ(model.polygonRecords, c.polygons) << c.file;
        EXPECT_EQ(model.triangleCount(), c.triangles) << c.file;
        EXPECT_EQ(model.lineCount(), 0) << c.file;
        EXPECT_EQ(model.surfaceName, c.surface) << c.file;
        EXPECT_EQ(model.colour, c.colour) << c.file;
        EXPECT_EQ(model.smoothing, c.smoothing) << c.file;
        // The transparency field counts only when hasTransparency is set; otherwise the surface is
        // taken as 0.0. The probe below follows the same rule.
        EXPECT_DOUBLE_EQ(model.hasTransparency ? model.transparency : 0.0, c.transparency) << c.file;

        // The probe carries just the three surface settings and is otherwise a default object, so
        // the choice of list is checked without loading geometry or pictures.
        SceneObject probe;
        probe.smoothing = model.smoothing;
        probe.outline = model.outline;
        probe.transparency = model.hasTransparency ? model.transparency : 0.0;
        EXPECT_EQ(Scene::renderListFor(probe), c.renderList) << c.file;
    }
}

TEST_F(LightWaveFixtures, CylindricalMapLoadsNothingAndMapsNothing) {
    SceneObject object;
    object.device = &device;
    object.pictureList = &registry;
    PictureStore pictures;
    ASSERT_TRUE(readObjectFile(object, (root / "assimp/LWOB/MappingModes/bluewithcylindrictexz.lwo").string(),
                               nullptr, pictures));
    // polygonCount counts the polygons after splitting, not the records: this file has 6 records
    // and 12 triangles in the table above.
    EXPECT_EQ(object.polygonCount, 12);
    ASSERT_NE(object.texture, nullptr);  // the absolute Windows image path is not found here
    // The object keeps an entry for the image it names, but the entry has no display texture, so
    // no polygon may refer to one either.
    EXPECT_EQ(object.texture->texture, nullptr);
    for (const Polygon& p : object.polygons) EXPECT_EQ(p.texture, nullptr);
}

TEST_F(LightWaveFixtures, FilesOfOtherFormatsAndVersionsFailWithOneLine) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(files::readWholeFile((root / "assimp/LWS/simple_cube.lwo").string(), bytes));
    LwobModel model;
    std::string reason;
    EXPECT_FALSE(parseLwob(bytes, model, &reason));
    // The parser's reason does not name the file. The scene errors below do begin with the file
    // name.
    EXPECT_EQ(reason, "is a LWO2 object; only LWOB objects are read");

    struct Case {
        const char* file;
        const char* message;
    };
    // The version in the message is not the number in the file's name: the _56 file is reported as
    // version 2 and the _6 file as version 3. The third scene gets past the version check and
    // fails at an object it cannot find.
    const Case scenes[] = {
        {"assimp/LWS/move_x_oldformat_56.lws",
         "move_x_oldformat_56.lws: is an LWSC version 2 scene; only version 1 is read"},
        {"assimp/LWS/move_x_oldformat_6.lws",
         "move_x_oldformat_6.lws: is an LWSC version 3 scene; only version 1 is read"},
        {"tekkotsu/ERS-7.lws", "ERS-7.lws: object objects-ERS-7/body02.lwo not found"},
    };
    for (const Case& c : scenes) {
        Scene scene;
        std::string error;
        EXPECT_FALSE(readScene(c.file, scene, error)) << c.file;
        EXPECT_EQ(error, c.message);
    }
}

TEST_F(LightWaveFixtures, ScenesReadCompletely) {
    Scene scene;
    std::string error;
    ASSERT_TRUE(readScene("java3d/ballcone.lws", scene, error)) << error;
    EXPECT_EQ(scene.lastFrame, 60);
    EXPECT_DOUBLE_EQ(scene.zoomFactor, 3.2);
    EXPECT_DOUBLE_EQ(scene.ambientColour.g, 0.25);
    ASSERT_EQ(scene.loadedObjects.size(), 2u);
    EXPECT_EQ(scene.loadedObjects[0].object->keyCount, 1);
    EXPECT_EQ(scene.loadedObjects[1].object->keyCount, 3);
    // The keys are reached through a pointer, and index 2 is the last of the three counted above.
    EXPECT_DOUBLE_EQ((*scene.loadedObjects[1].object->keys)[2].frame, 59);
    EXPECT_EQ(scene.renderLists[0].size(), 2);
    ASSERT_EQ(scene.lights.size(), 1);
    EXPECT_DOUBLE_EQ(scene.lights.head->colour.r, 1.0);
    EXPECT_EQ(scene.camera.keyCount, 3);
    EXPECT_EQ(scene.fogRange, 0.0);

    // The CRLF scene: the first object is read (parts fail later for want of files).
    Scene robot;
    EXPECT_FALSE(readScene("tekkotsu/ERS-7.lws", robot, error));
    // A failed read does not empty the scene: the object read before the failure, its render list
    // entry and the last frame are all still there.
    ASSERT_EQ(robot.loadedObjects.size(), 1u);
    EXPECT_EQ(robot.loadedObjects[0].writtenPath, "objects-ERS-7/body01.lwo");
    // List numbers start at 1 and the array at 0: body01.lwo has render list 2 in the table above,
    // which is index 1 here.
    EXPECT_EQ(robot.renderLists[1].size(), 1);
    EXPECT_EQ(robot.lastFrame, 60);

    Scene keys;
    // This read also moves the working folder back to java3d, after the ERS-7 scene left it in
    // tekkotsu. Without it readKeySet below would not find ballcone.lws by its bare name.
    ASSERT_TRUE(readScene("java3d/ballcone.lws", keys, error));
    Scene keySet;
    // No picture list is set here, unlike in readScene; the key set must still fill the render
    // list and the camera keys.
    keySet.device = &device;
    ASSERT_TRUE(keySet.readKeySet("ballcone.lws", &error)) << error;
    EXPECT_EQ(keySet.renderLists[0].size(), 2);
    EXPECT_EQ(keySet.camera.keyCount, 3);
}
