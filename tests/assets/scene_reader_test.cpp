// The scene file reader, the key-set reader and key adoption, on small scene texts written by
// the tests.
#include <gtest/gtest.h>

#include <regex>

#include "assets/motion.h"
#include "assets/scene.h"
#include "assets_fixture.h"
#include "geometry/lens_flare.h"

using namespace lwobtest;

namespace {

// Builds one motion block: the keyword line, the 9 channels, the key count, the keys and an
// EndBehavior line. A key takes two lines, nine channel values and then a line that starts with
// its frame. The count is written as given and not derived from the text, so a caller passing
// several keys must pass the matching number; a mismatch is how the cut-short case is made.
std::string motion(const char* keyword, const std::string& keys = "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n",
                   int count = 1) {
    return std::string(keyword) + " (unnamed)\n  9\n  " + std::to_string(count) + "\n" + keys +
           "EndBehavior 1\n";
}

// The default key sits at 1 2 3, so a test can tell the channels apart when it reads them back.
// The path goes in unchanged after one blank, which lets tests pass backslashes or names without
// an extension.
std::string object(const std::string& path, const std::string& keys = "1 2 3 0 0 0 1 1 1\n0 0 0 0 0\n",
                   int count = 1) {
    return "LoadObject " + path + "\nShowObject 8 7\n" + motion("ObjectMotion", keys, count) +
           "ShadowOptions 7\n\n";
}

// A light: colour line values, intensity word, and the lines between the type and ShadowType.
std::string light(const std::string& colour = "255 128 0", const std::string& intensity = "1",
                  const std::string& extra = "") {
    return "AddLight\nLightName Light 1\nShowLight 0 7\n" + motion("LightMotion") +
           "LightColor " + colour + "\nLgtIntensity " + intensity + "\nLightType 1\n" + extra +
           "ShadowType 1\n\n";
}

// The sections of a scene that tests vary. The defaults form a readable scene with one light and
// no objects, so a test sets only the section it is about. An empty string leaves that section out
// altogether.
struct SceneSpec {
    std::string objects;
    std::string lights = light();
    std::string ambient = "AmbientColor 255 255 255\nAmbIntensity 0.25\n\n";
    std::string fog = "FogType 0\n";
    std::string header = "LWSC\n1\n\n";
};

// Joins the sections in a fixed order: header, frames, objects, ambient light, lights, camera,
// zoom and fog. The camera has two keys, z -5 at frame 0 and z -4 at frame 30.
std::string sceneText(const SceneSpec& s, const std::string& lineEnd = "\n") {
    std::string text = s.header + "FirstFrame 1\nLastFrame 60\nFrameStep 1\n\n" + s.objects +
                       s.ambient + s.lights + "ShowCamera 1 7\n" +
                       motion("CameraMotion",
                              "0 0 -5 0 0 0 1 1 1\n0 0 0 0 0\n0 0 -4 0 0 0 1 1 1\n30 0 0 0 0\n", 2) +
                       "ZoomFactor 3.2\nResolution 1\n" + s.fog + "DitherIntensity 1\n";
    // Line ends are swapped in the finished text, so sections written by a test change along with
    // the fixed lines and a file never mixes two kinds.
    return std::regex_replace(text, std::regex("\n"), lineEnd);
}

// Makes a single flat square at z = 0, two units wide, with one surface named skin. The sub-chunks
// passed in are what decide that surface's colour, flags and transparency.
Bytes cubeObject(std::initializer_list<Bytes> surfaceSubChunks) {
    return formOf({srfs({"skin"}), pnts({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}),
                   pols({{0, 1, 2, 3}}), surf("skin", surfaceSubChunks)});
}

// Collects a render list in its linked order. Lists are numbered from 1 here, while the array
// starts at 0, so list 1 is renderLists[0]. The pointers belong to the scene, which must outlive
// the result.
std::vector<SceneObject*> listObjects(const Scene& scene, int list) {
    std::vector<SceneObject*> out;
    for (SceneObject* o = scene.renderLists[list - 1].head; o; o = o->next) out.push_back(o);
    return out;
}

}  // namespace

class SceneReaderTest : public AssetsTest {
protected:
    // The file is written for each test. Flags 0 and no transparency put its objects in list 1,
    // where most checks look for them.
    void SetUp() override {
        AssetsTest::SetUp();
        write("plain.lwo", cubeObject({colr(255, 0, 0), flag(0)}));
    }

    // Writes the layout as scene.lws, replacing the one from an earlier call, and reads it into a
    // new scene either in full or as a key set. Returns null when reading fails. The scene keeps
    // pointers to the fixture's device and registry.
    std::unique_ptr<Scene> load(const SceneSpec& layout, std::string* error = nullptr,
                                const std::string& lineEnd = "\n", bool keysOnly = false) {
        writeText("scene.lws", sceneText(layout, lineEnd));
        auto scene = std::make_unique<Scene>();
        scene->device = device.get();
        scene->pictureList = &registry;
        std::string message;
        const bool ok = keysOnly ? scene->readKeySet("scene.lws", &message)
                                 : scene->readSceneFile("scene.lws", &message);
        // Copied before the result is looked at, so a caller gets the reason even though the scene
        // itself is dropped. After a successful read this clears what an earlier call left there.
        if (error) *error = message;
        if (!ok) return nullptr;
        EXPECT_TRUE(message.empty());
        return scene;
    }
};

TEST_F(SceneReaderTest, ReadsAmbientLightsCameraAndObjects) {
    SceneSpec layout;
    layout.objects = object("plain.lwo");
    std::string error;
    auto scene = load(layout, &error);
    ASSERT_TRUE(scene) << error;
    EXPECT_EQ(scene->lastFrame, 60);
    EXPECT_DOUBLE_EQ(scene->zoomFactor, 3.2);
    // Colour and intensity are multiplied: 255 / 255 * 0.25 = 0.25.
    EXPECT_DOUBLE_EQ(scene->ambientColour.r, 0.25);
    EXPECT_DOUBLE_EQ(scene->ambientColour.b, 0.25);
    ASSERT_EQ(scene->lights.size(), 1);
    const Light& l = *scene->lights.head;
    EXPECT_DOUBLE_EQ(l.colour.r, 1.0);
    // 128 / 255 at intensity 1 gives 0.50196.
    EXPECT_NEAR(l.colour.g, 0.50196, 1e-5);
    EXPECT_DOUBLE_EQ(l.colour.b, 0.0);
    EXPECT_EQ(l.range, 0.0);
    EXPECT_EQ(l.camera, &scene->camera);
    EXPECT_EQ(scene->camera.keyCount, 2);
    // Keys hold the numbers as the file has them. The factor of 100 seen in positions elsewhere
    // comes in when the motion is evaluated.
    EXPECT_DOUBLE_EQ((*scene->camera.keys)[1].z, -4);
    EXPECT_DOUBLE_EQ((*scene->camera.keys)[1].frame, 30);
    EXPECT_EQ(scene->fogRange, 0.0);
    EXPECT_EQ(scene->fogColour, 0u);

    auto list1 = listObjects(*scene, 1);
    ASSERT_EQ(list1.size(), 1u);
    SceneObject& o = *list1[0];
    EXPECT_EQ(o.keyCount, 1);
    EXPECT_DOUBLE_EQ((*o.keys)[0].y, 2);
    EXPECT_EQ(o.camera, &scene->camera);
    // The square's four corners become two triangles.
    EXPECT_EQ(o.polygonCount, 2);
    EXPECT_DOUBLE_EQ(o.extents.x, 200);  // computed after reading
    ASSERT_EQ(scene->loadedObjects.size(), 1u);
    EXPECT_EQ(scene->loadedObjects[0].renderList, 1);
}

TEST_F(SceneReaderTest, LightRangesAndFlares) {
    struct Case {
        const char* extra;
        bool inLights;
        double range;
        int flares;
        double flareSize;
    };
    // A range counts only with falloff 1, and is then multiplied by 100: 2.5 gives 250, while
    // falloff 0.5 leaves 0. Falloff 1 with range 0 keeps the light out of the list, but its flare
    // is still made. Flare size is 600 times the intensity, so 0.5 gives 300; an envelope counts
    // with its first value, so 0.25 gives 150.
    const Case cases[] = {
        {"LightFalloff 1\nLightRange 2.5\n", true, 250, 0, 0},
        {"LightFalloff 1\nLightRange 0\nLensFlare 1\nFlareIntensity 0.5\n", false, -1, 1, 300},
        {"LightFalloff 0.5\nLightRange 2.5\n", true, 0, 0, 0},
        {"LensFlare 1\nFlareIntensity 0.5\nFlareDissolve 0\n", true, 0, 1, 300},
        {"LensFlare 0\n", true, 0, 0, 0},
        {"LensFlare 1\nFlareIntensity (envelope)\n  1\n  2\n  0.25\n  0 0 0 0 0\n  1\n  30 0 0 0 0\nEndBehavior 1\n",
         true, 0, 1, 150},
    };
    for (const Case& c : cases) {
        SceneSpec layout;
        layout.objects = object("plain.lwo");
        layout.lights = light("255 255 255", "1", c.extra);
        std::string error;
        auto scene = load(layout, &error);
        ASSERT_TRUE(scene) << c.extra << error;
        EXPECT_EQ(scene->lights.size(), c.inLights ? 1 : 0) << c.extra;
        auto list1 = listObjects(*scene, 1);
        // A flare is appended to list 1 behind the one object, so it is found at index 1.
        ASSERT_EQ(list1.size(), 1u + c.flares) << c.extra;
        if (c.flares) {
            ASSERT_EQ(list1[1]->kind(), 1) << c.extra;
            EXPECT_DOUBLE_EQ(list1[1]->extents.x, c.flareSize) << c.extra;
            EXPECT_EQ(list1[1]->camera, &scene->camera);
            EXPECT_DOUBLE_EQ((*list1[1]->keys)[0].scaleX, 1.0);
        }
        if (c.inLights) {
            EXPECT_DOUBLE_EQ(scene->lights.head->range, c.range) << c.extra;
        } else {
            // A light left out of the lights list is still recorded among the loaded lights,
            // marked by range -1 and tied to its flare.
            ASSERT_EQ(scene->loadedLights.size(), 1u);
            EXPECT_EQ(scene->loadedLights[0].light->range, -1.0);
            EXPECT_EQ(scene->loadedLights[0].flare, list1[1]);
        }
    }
}

TEST_F(SceneReaderTest, FlaresShareOnePictureAfterAllObjects) {
    SceneSpec layout;
    layout.objects = object("plain.lwo") + object("plain.lwo");
    layout.lights = light("255 255 255", "1", "LensFlare 1\nFlareIntensity 1\n") +
                  light("255 255 255", "(envelope)\n1\n1\n0.5\n0 0 0 0 0\nEndBehavior 1\n",
                        "LensFlare 1\nFlareIntensity 2\n");
    std::string error;
    auto scene = load(layout, &error);
    ASSERT_TRUE(scene) << error;
    auto list1 = listObjects(*scene, 1);
    ASSERT_EQ(list1.size(), 4u);
    // Kind 0 is a loaded object and kind 1 a flare. Both flares must come after both objects, in
    // the order of their lights.
    EXPECT_EQ(list1[0]->kind(), 0);
    EXPECT_EQ(list1[1]->kind(), 0);
    EXPECT_EQ(list1[2]->kind(), 1);
    EXPECT_EQ(list1[3]->kind(), 1);
    EXPECT_NE(list1[2]->texture, nullptr);
    EXPECT_EQ(list1[2]->texture, list1[3]->texture);
    ASSERT_EQ(scene->lights.size(), 2);
    EXPECT_DOUBLE_EQ(scene->lights.tail->colour.g, 0.5);  // the envelope's first value
}

TEST_F(SceneReaderTest, Fog) {
    SceneSpec layout;
    layout.fog = "FogType 1\nFogMinDist 0\nFogMaxDist 10\nFogColor 255 128 0\n";
    auto scene = load(layout);
    ASSERT_TRUE(scene);
    // A maximum distance of 10 becomes 1000 by the factor of 100.
    EXPECT_DOUBLE_EQ(scene->fogRange, 1000);
    // The colour is packed with red in the high byte: 255, 128, 0 gives FF, 80, 00.
    EXPECT_EQ(scene->fogColour, 0xFF8000u);
    // Same distances and colour, but only type 1 turns fog on, so type 2 must leave both range and
    // colour at 0.
    layout.fog = "FogType 2\nFogMinDist 0\nFogMaxDist 10\nFogColor 255 128 0\n";
    scene = load(layout);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->fogRange, 0.0);
    EXPECT_EQ(scene->fogColour, 0u);
}

TEST_F(SceneReaderTest, SurfaceSettingsChooseTheRenderList) {
    struct Case {
        const char* file;
        uint16_t flags;
        int tran;
        int list;
    };
    // A tran of -1 means the file gets no transparency sub-chunk at all. Flag 4 alone gives list 2
    // with or without transparency; flags 6 with transparency give list 5. Without either flag,
    // transparency decides between lists 4 and 1.
    const Case cases[] = {
        {"glass-edges.lwo", 6, 128, 5}, {"smooth.lwo", 4, -1, 2}, {"smooth-glass.lwo", 4, 128, 2},
        {"glass.lwo", 0, 128, 4},       {"wire.lwo", 2, -1, 3},   {"plain.lwo", 0, -1, 1},
    };
    SceneSpec layout;
    for (const Case& c : cases) {
        if (c.tran < 0)
            write(c.file, cubeObject({colr(1, 1, 1), flag(c.flags)}));
        else
            write(c.file, cubeObject({colr(1, 1, 1), flag(c.flags), tran(static_cast<uint16_t>(c.tran))}));
        layout.objects += object(c.file);
    }
    // The key set must sort its objects into the same lists as a full read, since adoption pairs
    // objects by their place in a list.
    for (bool keysOnly : {false, true}) {
        std::string error;
        auto scene = load(layout, &error, "\n", keysOnly);
        ASSERT_TRUE(scene) << error;
        // Counts the cases met per list, with index 0 unused. It ends as the expected list sizes:
        // 2 for list 2, and 1 for each of the others.
        int seen[6] = {};
        for (const Case& c : cases) {
            auto objects = listObjects(*scene, c.list);
            ASSERT_LT(static_cast<size_t>(seen[c.list]), objects.size()) << c.file;
            EXPECT_NE(objects[static_cast<size_t>(seen[c.list]++)], nullptr);
        }
        for (int list = 1; list <= 5; ++list)
            EXPECT_EQ(scene->renderLists[list - 1].size(), seen[list]) << list << " keys only " << keysOnly;
    }
}

TEST_F(SceneReaderTest, LineEndsPathsAndItemsOfRealFiles) {
    write("Objects/Arch.LWO", cubeObject({colr(1, 1, 1), flag(0)}));
    SceneSpec layout;
    // A null object, an object without ShowObject, a backslash path without extension.
    layout.objects = "AddNullObject Null LoadObject\nObjectMotion (unnamed)\n  9\n  1\n"
                   "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\n" +
                   std::string("LoadObject plain.lwo\n") + motion("ObjectMotion") +
                   object("objects\\arch");
    // The lone carriage return matters too: a reader that splits only at line feeds would see the
    // whole scene as one line.
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        std::string error;
        auto scene = load(layout, &error, lineEnd);
        ASSERT_TRUE(scene) << error;
        // The null object adds nothing, although its name contains the word LoadObject. A keyword
        // must therefore count only at the start of a line.
        ASSERT_EQ(scene->loadedObjects.size(), 2u);
        // The path as written is kept beside the one found on disk, which differs in separator,
        // letter case and extension.
        EXPECT_EQ(scene->loadedObjects[1].writtenPath, "objects\\arch");
        EXPECT_EQ(scene->loadedObjects[1].resolvedPath, "Objects/Arch.LWO");
        EXPECT_EQ(scene->renderLists[0].size(), 2);
        EXPECT_EQ(scene->lights.size(), 1);
        EXPECT_EQ(scene->camera.keyCount, 2);
    }
}

TEST_F(SceneReaderTest, FailuresGiveOneLineNamingTheFile) {
    struct Case {
        const char* what;
        SceneSpec layout;
        const char* message;
    };
    // One blank separates keyword and path; the second belongs to the path, which is why the
    // message shows it.
    SceneSpec twoBlanks;
    twoBlanks.objects = "LoadObject  plain.lwo\n" + motion("ObjectMotion");
    SceneSpec missing;
    missing.objects = object("plain.lwo") + object("objects/missing.lwo");
    SceneSpec version2;
    version2.header = "LWSC\n2\n\n";
    SceneSpec noZoom;
    noZoom.fog = "";
    SceneSpec badObject;
    // The scene names itself as its object. That file exists, since load has just written it, so
    // the failure comes from its content and not from a missing file.
    badObject.objects = object("scene.lws");
    SceneSpec noLight;
    noLight.lights = "";
    SceneSpec badNumber;
    badNumber.ambient = "AmbientColor 255 two 255\nAmbIntensity 1\n";
    // Three keys are announced and one is given. With ambient and lights left out, the next text
    // after that key is ShowCamera, which the reader meets where it wants a number.
    SceneSpec shortKeys;
    shortKeys.objects = "LoadObject plain.lwo\nObjectMotion (unnamed)\n9\n3\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n";
    shortKeys.ambient = "";
    shortKeys.lights = "";
    const Case cases[] = {
        {"path after two blanks", twoBlanks, "scene.lws: object  plain.lwo not found"},
        {"missing object", missing, "scene.lws: object objects/missing.lwo not found"},
        {"other version", version2, "scene.lws: is an LWSC version 2 scene; only version 1 is read"},
        {"no fog type", noZoom, "scene.lws: no \"FogType\""},
        {"object that is not LWOB", badObject, "scene.lws: object scene.lws: not a LightWave object (no IFF FORM header)"},
        {"no light", noLight, "scene.lws: no \"AddLight\" before ShowCamera"},
        {"word for a number", badNumber, "scene.lws: expected a number for AmbientColor, found \"two\""},
        {"keys cut short", shortKeys, "scene.lws: expected a number for the motion after ObjectMotion (object 1), found \"ShowCamera\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(load(c.layout, &error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
    }
    // Objects read before the failure stay in their lists.
    writeText("scene.lws", sceneText(missing));
    // A scene of its own is used because load throws the scene away on failure. The first object
    // was read before the missing one, so the list holds 1. No message pointer is passed here, so
    // that call form is covered as well.
    Scene scene;
    scene.device = device.get();
    EXPECT_FALSE(scene.readSceneFile("scene.lws"));
    EXPECT_EQ(scene.renderLists[0].size(), 1);
    std::string error;
    EXPECT_FALSE(scene.readSceneFile("absent.lws", &error));
    EXPECT_EQ(error, "absent.lws: not found");
}

TEST_F(SceneReaderTest, KeySetLendsTheSameMotion) {
    SceneSpec layout;
    layout.objects = object("plain.lwo", "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n1 0 0 0 0 0 1 1 1\n10 0 0 0 0\n", 2) +
                   object("plain.lwo");
    layout.lights = light("255 255 255", "1", "LensFlare 1\nFlareIntensity 1\n");
    std::string error;
    auto scene = load(layout, &error);
    ASSERT_TRUE(scene) << error;
    auto keys = load(layout, &error, "\n", true);
    ASSERT_TRUE(keys) << error;
    EXPECT_EQ(keys->lastFrame, 60);
    EXPECT_DOUBLE_EQ(keys->zoomFactor, 3.2);
    auto keyObjects = listObjects(*keys, 1);
    // Two objects and one holder for the flare, so the key set's list is as long as the full
    // scene's and the places match.
    ASSERT_EQ(keyObjects.size(), 3u);
    EXPECT_EQ(keyObjects[2]->kind(), 0);  // a plain object holds the flare's keys
    EXPECT_TRUE(keyObjects[0]->vertices.empty());

    auto before = listObjects(*scene, 1);
    ASSERT_EQ(before[0]->keyCount, 2);
    SceneObject reference;
    // Evaluated before adoption, which replaces the key pointers of these same objects.
    evaluateMotion(before[0]->keys, before[0]->keyCount, 5, reference);
    scene->adoptKeys(*keys);
    auto after = listObjects(*scene, 1);
    ASSERT_EQ(after.size(), 3u);
    // The pointers themselves are compared: the scene uses the key set's keys, not copies with
    // equal values.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(after[i]->keys, keyObjects[i]->keys);
    EXPECT_EQ(scene->camera.keys, keys->camera.keys);
    EXPECT_EQ(scene->lights.head->keys, keys->lights.head->keys);
    SceneObject moved;
    evaluateMotion(after[0]->keys, after[0]->keyCount, 5, moved);
    EXPECT_DOUBLE_EQ(moved.position.x, reference.position.x);
    // Frame 5 is halfway between x 0 at frame 0 and x 1 at frame 10, so 0.5 times 100 gives 50.
    // This also rules out that both evaluations agree on a wrong value.
    EXPECT_DOUBLE_EQ(moved.position.x, 50.0);
}

TEST_F(SceneReaderTest, AdoptingFromALongerSceneAppendsKeyHolders) {
    SceneSpec small, large;
    small.objects = object("plain.lwo");
    large.objects = object("plain.lwo") + object("plain.lwo") + object("plain.lwo");
    // The falloff-0 light is left out of the full scene but kept by the key set.
    large.lights = light() + light("255 255 255", "1", "LightFalloff 1\nLightRange 0\n");
    auto target = load(small);
    auto source = load(large, nullptr, "\n", true);
    auto full = load(large);
    ASSERT_TRUE(target && source && full);
    EXPECT_EQ(full->lights.size(), 1);
    EXPECT_EQ(source->lights.size(), 2);

    // Remembered to show that adoption keeps the object already there and gives it new keys,
    // rather than replacing it.
    SceneObject* original = target->renderLists[0].head;
    target->adoptKeys(*source);
    auto objects = listObjects(*target, 1);
    // The target had one object and the source three, so two were appended to hold the remaining
    // keys.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0], original);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(objects[i]->keys, listObjects(*source, 1)[i]->keys);
    // The target's single light takes the first light's keys, and a second light is added for the
    // one with range 0.
    EXPECT_EQ(target->lights.size(), 2);
    EXPECT_EQ(target->lights.tail->keys, source->lights.tail->keys);
}
