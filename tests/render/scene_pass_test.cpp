// The scene pass: time wrap, camera zoom, clearing and fog, the order and render states of
// the five lists, and the lights brought into camera space.
#include <memory>

#include "render/scene_pass.h"
#include "render_fixture.h"

namespace {

using display::RenderState;

MotionKeyArray keysOf(std::vector<MotionKey> keys) {
    return std::make_shared<std::vector<MotionKey>>(std::move(keys));
}

MotionKey keyAt(double frame, double x, double y = 0.0, double z = 0.0) {
    MotionKey key;
    key.frame = frame;
    key.x = x;
    key.y = y;
    key.z = z;
    return key;
}

TEST(SceneTimeWrap, WrapsIntoTheLoopAndKeepsTimesInsideIt) {
    struct Case {
        double time;
        int32_t lastFrame;
        double expected;
    };
    const Case cases[] = {
        {250, 100, 50},   {200, 100, 100}, {100, 100, 100}, {-5, 100, -5}, {100.5, 100, 0.5},
        {1e9 + 7, 100, 7}, {250, 0, 250},   {250, -3, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " in " << c.lastFrame);
        EXPECT_DOUBLE_EQ(wrapSceneTime(c.time, c.lastFrame), c.expected);
    }
}

using ScenePass = RenderTest;

// An object moving x = t along its keys shows the time the pass used; sceneTime keeps the
// time as given.
TEST_F(ScenePass, MotionRunsAtTheWrappedTimeAndSceneTimeKeepsTheGivenOne) {
    auto scene = makeScene();
    scene->lastFrame = 100;
    SceneObject* object = addSquare(*scene, 1, 0, 0, 0, 1, 0xFFFFFF);
    object->keys = keysOf({keyAt(-100, -1), keyAt(100, 1)});
    object->keyCount = 2;
    for (double time : {250.0, 200.0, 100.0, -5.0}) {
        SCOPED_TRACE(time);
        render(*scene, time);
        EXPECT_DOUBLE_EQ(scene->sceneTime, time);
        EXPECT_NEAR(object->position.x, wrapSceneTime(time, 100), 1e-9);
    }
    EXPECT_NEAR(object->position.x, -5.0, 1e-9);
}

TEST_F(ScenePass, CameraZoomIsScreenWidthTimesZoomFactorOver323) {
    auto scene = makeScene();
    for (auto [factor, zoom] : {std::pair{3.23, 640.0}, std::pair{1.615, 320.0}}) {
        scene->zoomFactor = factor;
        render(*scene);
        EXPECT_NEAR(scene->camera.zoom, zoom, 1e-9);
    }
}

TEST_F(ScenePass, WithoutFogClearsToBlackAndDrawsFullColour) {
    auto scene = makeScene();
    addSquare(*scene, 1, 0, 0, 100, 10, 0xFF8000);
    render(*scene);
    EXPECT_EQ(pixel(5, 5), 0u);
    EXPECT_EQ(pixel(319, 239), 0xFF8000u);
    EXPECT_EQ(device->renderState(RenderState::FogEnable), 0u);
}

TEST_F(ScenePass, FogClearsToTheFogColourAndBlendsByDepth) {
    auto scene = makeScene();
    scene->fogRange = 1000;
    scene->fogColour = 0x0000FF;
    // At depth 500 the fog factor is 255 - 127 = 128.
    addSquare(*scene, 1, 0, 0, 500, 20, 0xFF0000);
    render(*scene);
    EXPECT_EQ(pixel(5, 5), 0x0000FFu);
    EXPECT_TRUE(colourNear(pixel(319, 239), 0x80007F));
    EXPECT_EQ(device->renderState(RenderState::FogEnable), 0u);
}

// Additive lists add their colour weighted by itself: 128 adds 64, whatever the order.
TEST_F(ScenePass, OverlappingTransparentObjectsAddUpInEitherOrder) {
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        auto scene = makeScene();
        const double depths[2] = {nearFirst ? 100.0 : 150.0, nearFirst ? 150.0 : 100.0};
        addSquare(*scene, 4, -5, 0, depths[0], 10, 0x808080);
        addSquare(*scene, 4, 5, 0, depths[1], 10, 0x808080);
        render(*scene);
        EXPECT_TRUE(colourNear(pixel(319, 239), 0x808080));  // both
        EXPECT_TRUE(colourNear(pixel(319 - 60, 239), 0x404040));  // the left one only
    }
}

// Opaque lists are drawn first and write depth: an additive object behind an opaque one is
// hidden, one in front adds to it.
TEST_F(ScenePass, OpaqueObjectsHideAdditiveOnesBehindThem) {
    struct Case {
        int additiveList;
        double additiveDepth;
        uint32_t expected;
    };
    const Case cases[] = {
        {4, 200, 0xFF0000}, {4, 50, 0xFF4040}, {5, 200, 0xFF0000}, {5, 50, 0xFF4040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "list " << c.additiveList << " at " << c.additiveDepth);
        auto scene = makeScene();
        addSquare(*scene, c.additiveList, 0, 0, c.additiveDepth, c.additiveDepth / 10,
                  0x808080);
        addSquare(*scene, 1, 0, 0, 100, 20, 0xFF0000);
        render(*scene);
        EXPECT_TRUE(colourNear(pixel(330, 240), c.expected));  // off the diagonal
    }
}

// Render list 5 draws the triangles and then their edges, both added: edge pixels get the
// colour twice. Its objects take the scene's hideTranspInFog.
TEST_F(ScenePass, TransparentOutlineListAddsTrianglesThenEdges) {
    auto scene = makeScene();
    scene->hideTranspInFog = false;
    SceneObject* object = addSquare(*scene, 5, 0, 0, 200, 50, 0x808080);
    render(*scene);
    // The square spans x 159..479, y 79..399 on screen.
    EXPECT_TRUE(colourNear(pixel(250, 300), 0x404040));
    EXPECT_TRUE(colourNear(pixel(300, 79), 0x808080));
    EXPECT_FALSE(object->hideInFog);
    scene->hideTranspInFog = true;
    render(*scene);
    EXPECT_TRUE(object->hideInFog);
}

// A textured object of the outline list is a wireframe: white edges, no texture, no fill.
TEST_F(ScenePass, TexturedOutlineListObjectIsDrawnAsUntexturedWireframe) {
    auto scene = makeScene();
    addSquare(*scene, 3, 0, 0, 200, 50, 0xFFFFFF, makeSolidPicture(0x00FF00));
    render(*scene);
    EXPECT_EQ(pixel(300, 79), 0xFFFFFFu);  // top edge
    EXPECT_EQ(pixel(159, 300), 0xFFFFFFu);  // left edge
    EXPECT_EQ(pixel(400, 150), 0u);         // inside
}

// With fog on, the additive lists fade to black when hideTranspInFog is set, so an object
// almost at the fog distance adds nothing; otherwise it fades to the fog colour and adds it.
TEST_F(ScenePass, HideTranspInFogFadesAdditiveListsToBlack) {
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide);
        auto scene = makeScene();
        scene->fogRange = 1000;
        scene->fogColour = 0x000080;
        scene->hideTranspInFog = hide;
        addSquare(*scene, 4, 0, 0, 999, 100, 0xFFFFFF);
        render(*scene);
        EXPECT_TRUE(colourNear(pixel(319, 239), hide ? 0x000080 : 0x0101C0, 3));
        EXPECT_TRUE(colourNear(pixel(5, 5), 0x000080));
    }
}

TEST_F(ScenePass, LeavesFogBlendingOffAndDepthWritesOn) {
    auto scene = makeScene();
    scene->fogRange = 2000;
    scene->fogColour = 0x202020;
    for (int list = 1; list <= 5; ++list) addSquare(*scene, list, 0, 0, 100 * list, 10, 0x808080);
    addSquare(*scene, 1, 0, 0, 300, 10, 0x808080, makeSolidPicture(0xFFFFFF));
    addFlare(*scene, 0, 0, 1000, 100);
    render(*scene);
    EXPECT_EQ(device->renderState(RenderState::FogEnable), 0u);
    EXPECT_EQ(device->renderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device->renderState(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(device->renderState(RenderState::ZEnable), 1u);
    display::Texture* bound = nullptr;
    device->getTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(primary.count, 0);
    EXPECT_EQ(secondary.count, 0);
}

TEST(LightView, LightsAreBroughtIntoTheCamerasSpace) {
    struct Case {
        const char* name;
        Vec3 cameraPosition;
        double pitch, heading, bank;
        Vec3 light, expected;
    };
    const Case cases[] = {
        {"camera at origin", {0, 0, 0}, 0, 0, 0, {1, 2, 3}, {1, 2, 3}},
        {"camera moved", {10, 0, -5}, 0, 0, 0, {10, 0, 5}, {0, 0, 10}},
        {"heading 90 looks along +x", {0, 0, 0}, 0, 90, 0, {5, 0, 0}, {0, 0, 5}},
        {"pitch 90 looks down", {0, 0, 0}, 90, 0, 0, {0, -5, 0}, {0, 0, 5}},
        {"bank 90 rolls", {0, 0, 0}, 0, 0, 90, {0, 5, 10}, {5, 0, 10}},
        {"moved and turned", {3, 0, 0}, 0, 90, 0, {8, 1, 0}, {0, 1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera camera;
        camera.position = c.cameraPosition;
        camera.pitch = c.pitch;
        camera.heading = c.heading;
        camera.bank = c.bank;
        Light light;
        light.camera = &camera;
        light.position = c.light;
        light.updateLightView();
        light.updateLightPosition();
        EXPECT_NEAR(light.cameraPosition.x, c.expected.x, 1e-9);
        EXPECT_NEAR(light.cameraPosition.y, c.expected.y, 1e-9);
        EXPECT_NEAR(light.cameraPosition.z, c.expected.z, 1e-9);
    }
}

// The pass moves the camera and the lights by their keys before it brings the lights into
// camera space.
TEST_F(ScenePass, LightsFollowTheMovedCamera) {
    auto scene = makeScene();
    scene->camera.keys = keysOf({keyAt(0, 0.1)});
    scene->camera.keyCount = 1;
    Light* light = addLight(*scene, {}, {1, 1, 1});
    light->keys = keysOf({keyAt(0, 0.1, 0, 0.05)});
    light->keyCount = 1;
    render(*scene, 3);
    EXPECT_NEAR(light->cameraPosition.x, 0.0, 1e-9);
    EXPECT_NEAR(light->cameraPosition.z, 5.0, 1e-9);
}

}  // namespace
