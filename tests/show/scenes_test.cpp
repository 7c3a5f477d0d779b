// The two scenes of the show, read by the real readers: between them they use every drawing
// style, every image map, coloured lights with range, lens flares, fog, and motion of
// objects, lights and the camera.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "stage/show_stage.h"
#include "stage/display_settings.h"
#include "assets/scene.h"
#include "generated_show.h"
#include "geometry/light.h"
#include "geometry/scene_object.h"
#include "pictures/picture.h"

namespace {

// Gives each test a device, the generated folder as working folder, and a reader for scenes. The
// fixture owns every scene it reads, so tests hold plain pointers that are valid until TearDown.
class GeneratedScenes : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, and it also stops SetUp before an empty path
        // reaches WorkingFolder, where changing to it would throw.
        ASSERT_FALSE(showtest::sharedShow().empty());
        DisplaySettings settings;
        settings.fullscreen = false;
        stage_ = ShowStage::create(settings, display::Format::X8R8G8B8);
        ASSERT_NE(stage_, nullptr);
        folder_ = std::make_unique<showtest::WorkingFolder>(showtest::sharedShow());
    }
    // Scenes go first because they hold pointers to the stage's device and to pictures_. This also
    // runs after a SetUp that stopped early, when resetting the empty pointers does nothing.
    void TearDown() override {
        scenes_.clear();
        folder_.reset();
        stage_.reset();
    }

    // A failed read is reported without ending the test, and the scene is still returned, so the
    // result is never null. Later reads may grow scenes_, but that moves only the owning pointers,
    // and scenes returned earlier stay where they are.
    Scene* read(const std::string& path) {
        auto scene = std::make_unique<Scene>();
        scene->device = stage_->device();
        scene->pictureList = &pictures_;
        scene->screenWidth = 640;
        scene->screenHeight = 480;
        std::string error;
        EXPECT_TRUE(scene->readSceneFile(path, &error)) << error;
        scenes_.push_back(std::move(scene));
        return scenes_.back().get();
    }

    PictureRegistry pictures_;

private:
    std::unique_ptr<showtest::WorkingFolder> folder_;
    std::unique_ptr<ShowStage> stage_;
    std::vector<std::unique_ptr<Scene>> scenes_;
};

// Tallies for one render list; manyKeys counts objects with ten or more motion keys.
struct ListUse {
    int untextured = 0, textured = 0, lines = 0, flares = 0, manyKeys = 0;
};

// Adds to uses without clearing it, so calls for several scenes build one total; the caller starts
// from zeroed entries.
void count(const Scene& scene, ListUse uses[kRenderListCount]) {
    for (int list = 0; list < kRenderListCount; ++list)
        for (SceneObject* o = scene.renderLists[list].head; o; o = o->next) {
            // Objects of kind 1 are counted as flares and nothing else, so they never reach the
            // texture, key or line tallies.
            if (o->kind() == 1) {
                ++uses[list].flares;
                continue;
            }
            ++(o->texture ? uses[list].textured : uses[list].untextured);
            if (o->keyCount >= 10) ++uses[list].manyKeys;
            for (const Polygon& p : o->polygons)
                if (p.isLine()) ++uses[list].lines;
        }
}

TEST_F(GeneratedScenes, TogetherUseEveryRenderListTexturedAndNot) {
    Scene* station = read("3d\\station.lws");
    Scene* forms = read("3d\\forms.lws");
    ListUse uses[kRenderListCount];
    count(*station, uses);
    count(*forms, uses);
    // These list numbers start at 1 while the array starts at 0. List 3, the wireframe one, is
    // left out here and checked through uses[2] by its line count.
    for (int list : {1, 2, 4, 5}) {
        SCOPED_TRACE(list);
        EXPECT_GT(uses[list - 1].untextured, 0);
        EXPECT_GT(uses[list - 1].textured, 0);
    }
    EXPECT_GT(uses[2].lines, 100) << "the wireframe list draws two-point lines";
    EXPECT_GT(uses[0].flares, 0);
    int animated = 0;
    for (const ListUse& use : uses) animated += use.manyKeys;
    EXPECT_GT(animated, 3);
    // Every object texture was found and decoded.
    for (Picture* p = pictures_.head; p; p = p->next) EXPECT_NE(p->texture, nullptr) << p->path;
}

TEST_F(GeneratedScenes, StationIsFoggedLitInColourAndFlownThrough) {
    Scene* station = read("3d\\station.lws");
    EXPECT_GT(station->fogRange, 0.0);
    EXPECT_NE(station->fogColour, 0u);
    // The camera keys cover the 45.5 scene frames the show plays (758 ticks at 0.06), and the
    // loop length lies beyond them, so the walk never jumps back.
    EXPECT_GE(station->camera.keyCount, 10);
    ASSERT_TRUE(station->camera.keys);
    EXPECT_GE(station->camera.keys->back().frame, 758 * 0.06);
    EXPECT_GT(station->lastFrame, 758 * 0.06);
    int ranged = 0, coloured = 0, moving = 0;
    for (Light* l = station->lights.head; l; l = l->next) {
        if (l->range > 0) ++ranged;
        // Grey and white have equal red and blue, so a difference proves a tint. A pure green or
        // magenta light would not be counted.
        if (l->colour.r != l->colour.b) ++coloured;
        if (l->keyCount >= 10) ++moving;
    }
    EXPECT_GE(ranged, 3);
    EXPECT_GE(coloured, 3);
    EXPECT_GE(moving, 1);
}

TEST_F(GeneratedScenes, FormsLoopOnTheirOwnOnBlack) {
    Scene* forms = read("3d\\forms.lws");
    EXPECT_EQ(forms->fogRange, 0.0);
    EXPECT_EQ(forms->fogColour, 0u);
    ASSERT_GT(forms->lastFrame, 0);
    // The second part runs from tick 758 to 5320, which is 4562 ticks. At one frame per tick, a
    // last frame below that makes the motion start over before the show ends.
    EXPECT_LT(forms->lastFrame, 5320 - 758) << "the animation loops within the second part";
    EXPECT_GE(forms->camera.keyCount, 10);
    int moving = 0;
    // The comparison adds 1 for each light with ten or more keys and 0 for the others.
    for (Light* l = forms->lights.head; l; l = l->next) moving += l->keyCount >= 10;
    EXPECT_GE(moving, 2);
}

// The three image-map kinds appear among the objects the scenes name.
TEST_F(GeneratedScenes, UseThePlanarCubicAndSphericalMaps) {
    // A set, so a kind found in several objects or in both scenes counts once; the final size of 3
    // means each kind occurs somewhere.
    std::set<std::string> kinds;
    for (const char* scenePath : {"3d\\station.lws", "3d\\forms.lws"}) {
        Scene* scene = read(scenePath);
        for (const LoadedObjectRecord& record : scene->loadedObjects) {
            // Searches the raw object file for the map's name as text, without going through the
            // object reader.
            const std::string bytes = showtest::readFile(record.resolvedPath);
            for (const char* kind : {"Planar Image Map", "Cubic Image Map", "Spherical Image Map"})
                if (bytes.find(kind) != std::string::npos) kinds.insert(kind);
        }
    }
    EXPECT_EQ(kinds.size(), 3u);
}

}  // namespace
