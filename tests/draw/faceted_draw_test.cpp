// Faceted drawing: culling, near-plane clipping, flat lighting, and the textured variant's
// texture binding and flush on the real device.
#include <cmath>

#include "draw_fixture.h"
#include "pictures/picture.h"
#include "platform/display/device.h"

namespace {

using FacetedDraw = DrawFixture;

// Facing the camera: (0,0,100), (0,10,100), (10,0,100) run clockwise on screen.
const std::vector<Vec3> kFacing = {{0, 0, 100}, {0, 10, 100}, {10, 0, 100}};

TEST_F(FacetedDraw, BackFacesAreRejectedWhateverTheTransparency) {
    for (double transparency : {0.0, 0.5}) {
        SCOPED_TRACE(transparency);
        triangles.batch.count = 0;
        object.transparency = transparency;
        setGeometry(kFacing, {{0, 2, 1}, {0, 1, 2}});
        drawFaceted(object, nullptr);
        ASSERT_EQ(triangles.count(), 3);  // the second polygon only
        expectVertexAt(triangles[1], screenOf(kFacing[1]));
        expectVertexAt(triangles[2], screenOf(kFacing[2]));
    }
}

TEST_F(FacetedDraw, DegenerateAndLinePolygonsAreSkipped) {
    setGeometry({{0, 0, 100}, {0, 10, 100}, {0, 20, 100}, {10, 0, 100}},
                {{0, 1, 2}, {0, 1, -1}, {3, 3, 1}});
    drawFaceted(object, nullptr);
    EXPECT_EQ(triangles.count(), 0);
}

TEST_F(FacetedDraw, EmptyLightListGivesTheAmbientColour) {
    setGeometry(kFacing, {{0, 1, 2}});
    drawFaceted(object, nullptr);
    ASSERT_EQ(triangles.count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(triangles[i].diffuse, whiteTimes(ambient));
}

TEST_F(FacetedDraw, SharedVertexTakesEachPolygonsFaceNormal) {
    // Two faces folded along the edge 0-1, one light straight ahead of the fold.
    setGeometry({{0, -10, 100}, {0, 10, 100}, {10, 0, 90}, {-10, 0, 90}}, {{0, 1, 2}, {0, 3, 1}});
    Light light;
    light.cameraPosition = {-200, 0, 0};
    light.colour = {0.5, 0.5, 0.5};
    ambient = {0, 0, 0};
    drawFaceted(object, &light);
    ASSERT_EQ(triangles.count(), 6);
    // Vertex 0 is slot 0 of both triangles.
    expectVertexAt(triangles[0], screenOf({0, -10, 100}));
    expectVertexAt(triangles[3], screenOf({0, -10, 100}));
    EXPECT_NE(triangles[0].diffuse, triangles[3].diffuse);
    // Within one polygon the corners share the normal: only the direction to the light varies.
    Vec3 normal;
    object.faceNormal(object.polygons[0], normal);
    Colour expected;
    object.lightVertex({10, 0, 90}, expected, normal, light);
    EXPECT_EQ(triangles[2].diffuse, whiteTimes(expected));
}

TEST_F(FacetedDraw, FarTestAgainstTheFogRange) {
    struct Case {
        const char* name;
        double fogRange;
        double z0;
        int count;
    };
    const Case cases[] = {
        {"all at or beyond the range", 1000, 1000, 0},
        {"one corner nearer", 1000, 999, 3},
        {"no fog", 0, 1000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        triangles.batch.count = 0;
        object.fogRange = c.fogRange;
        setGeometry({{0, 0, c.z0}, {0, 100, 1200}, {100, 0, 1500}}, {{0, 1, 2}});
        drawFaceted(object, nullptr);
        EXPECT_EQ(triangles.count(), c.count);
    }
}

TEST_F(FacetedDraw, ScreenRejectionNeedsAllCornersBeyondOneEdge) {
    struct Case {
        const char* name;
        double leftmostX;  // screen x of the leftmost corner
        bool drawn;
    };
    for (const Case& c :
         {Case{"all right of 639", 639.5, false}, Case{"one corner at 639", 639, true}}) {
        SCOPED_TRACE(c.name);
        triangles.batch.count = 0;
        // Screen x = 319 + 6.4 x at z = 100.
        const double x = (c.leftmostX - 319) / 6.4;
        setGeometry({{x, 0, 100}, {x, 10, 100}, {x + 10, 0, 100}}, {{0, 1, 2}});
        drawFaceted(object, nullptr);
        EXPECT_EQ(triangles.count() > 0, c.drawn);
    }
    // Corners left of, right of and below the screen: not rejected, clipped by the emitter.
    triangles.batch.count = 0;
    setGeometry({{-100, 0, 100}, {0, -100, 100}, {100, 0, 100}}, {{0, 2, 1}});
    drawFaceted(object, nullptr);
    EXPECT_GT(triangles.count(), 0);
}

// One corner behind the near plane: A behind, B and C in front, all near the view axis.
const Vec3 kA{0, 0, 0.3}, kB{-1, 2, 10}, kC{2, -1, 10};

TEST_F(FacetedDraw, OneCornerBehindGivesTwoTrianglesSharingTheClipPoint) {
    setGeometry({kA, kB, kC}, {{0, 1, 2}});
    drawFaceted(object, nullptr);
    ASSERT_EQ(triangles.count(), 6);
    const Vec3 qj = lerp(kA, kB, 0.2 / 9.7);
    const Vec3 qk = lerp(kA, kC, 0.2 / 9.7);
    ASSERT_NEAR(qj.z, 0.5, 1e-12);
    // The quad (Qj, B, C, Qk) as (Qj, B, C) then (Qj, C, Qk), slot for slot.
    expectVertexAt(triangles[0], screenOf(qj));
    expectVertexAt(triangles[1], screenOf(kB));
    expectVertexAt(triangles[2], screenOf(kC));
    expectVertexAt(triangles[3], screenOf(qj));
    expectVertexAt(triangles[4], screenOf(kC));
    expectVertexAt(triangles[5], screenOf(qk));
    // The polygon runs clockwise on screen; so do both pieces.
    EXPECT_GT(screenWinding(triangles[0], triangles[1], triangles[2]), 0);
    EXPECT_GT(screenWinding(triangles[3], triangles[4], triangles[5]), 0);
}

TEST_F(FacetedDraw, TwoCornersBehindGiveOneTriangle) {
    const Vec3 front{0, 0, 10}, b{-0.01, 0.02, 0.3}, c{0.02, -0.01, 0.3};
    setGeometry({b, front, c}, {{1, 0, 2}});  // the front corner in slot 0
    drawFaceted(object, nullptr);
    ASSERT_EQ(triangles.count(), 3);
    const double t = 9.5 / 9.7;
    expectVertexAt(triangles[0], screenOf(front));
    expectVertexAt(triangles[1], screenOf(lerp(front, b, t)));
    expectVertexAt(triangles[2], screenOf(lerp(front, c, t)));
    EXPECT_GT(screenWinding(triangles[0], triangles[1], triangles[2]), 0);
}

TEST_F(FacetedDraw, AllBehindOrOnThePlane) {
    setGeometry({{0, 0, 0.49}, {0, 1, 0.3}, {1, 0, 0.1}, {0, 0, 0.5}, {0, 1, 10}, {1, 0, 10}},
                {{0, 1, 2}, {3, 4, 5}});
    drawFaceted(object, nullptr);
    // Nothing for the first; the second, with a corner exactly at 0.5, is drawn unclipped.
    ASSERT_EQ(triangles.count(), 3);
    EXPECT_FLOAT_EQ(triangles[0].z, 0.2f);
}

TEST_F(FacetedDraw, ClipCornerIsLitAtItsOwnPosition) {
    setGeometry({kA, kB, kC}, {{0, 1, 2}});
    Light light;
    light.cameraPosition = {0, 0, 0};
    light.colour = {0.05, 0.05, 0.05};
    light.range = 10;  // strong falloff, so position matters
    drawFaceted(object, &light);
    ASSERT_EQ(triangles.count(), 6);
    Vec3 normal;
    object.faceNormal(object.polygons[0], normal);
    auto litAt = [&](const Vec3& p) {
        Colour colour = ambient;
        object.lightVertex(p, colour, normal, light);
        return colour;
    };
    const Vec3 qj = lerp(kA, kB, 0.2 / 9.7);
    const Vec3 qk = lerp(kA, kC, 0.2 / 9.7);
    auto diffuseOf = [](const Colour& c) { return whiteTimes(c); };
    EXPECT_EQ(triangles[0].diffuse, diffuseOf(litAt(qj)));
    EXPECT_EQ(triangles[5].diffuse, diffuseOf(litAt(qk)));
    EXPECT_NE(triangles[0].diffuse, diffuseOf(litAt(kA)));
    EXPECT_EQ(triangles[1].diffuse, diffuseOf(litAt(kB)));
}

// The textured routine on the real device: it binds the picture's texture, draws its own
// triangles, then unbinds and empties the batch.
TEST(TexturedFacetedDraw, BindsDrawsFlushesAndUnbinds) {
    display::Device device(display::DeviceOptions{});
    device.setRenderState(display::RenderState::CullMode,
                          static_cast<uint32_t>(display::Cull::None));
    display::Texture* texels = nullptr;
    ASSERT_EQ(device.createTexture(2, 2, 1, 0, display::Format::A8R8G8B8,
                                   display::Pool::Managed, &texels),
              display::kOk);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) texels->level(0)->writePixel(x, y, 0xFF00FF00u);
    texels->touch();
    Picture picture;
    picture.texture = texels;

    VertexBatch batch;
    batch.capacity = 300;
    ASSERT_TRUE(batch.create(&device));
    device.clear(display::kClearTarget | display::kClearZBuffer, 0, 1.0f, 0);

    Camera camera;
    camera.zoom = 640;
    SceneObject object;
    object.camera = &camera;
    object.screenWidth = 640;
    object.screenHeight = 480;
    const Colour ambient{1, 1, 1};
    object.ambient = &ambient;
    object.device = &device;
    object.triangleBatch = &batch;
    object.texture = &picture;
    object.makeQuad(100, 100, 0xFFFFFF);
    object.position = {0, 0, 200};
    object.buildMatrices();
    object.transformToCamera();
    object.projectAll();

    device.resetStats();
    drawFacetedTextured(object, nullptr);
    EXPECT_EQ(device.stats().drawCalls, 1u);
    EXPECT_EQ(device.stats().primitives, 2u);  // the front pair; the back pair faces away
    EXPECT_EQ(batch.count, 0);
    display::Texture* bound = reinterpret_cast<display::Texture*>(1);
    device.getTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    display::Surface* target = nullptr;
    ASSERT_EQ(device.getBackBuffer(&target), display::kOk);
    EXPECT_EQ(target->readPixel(319, 239) & 0xFFFFFF, 0x00FF00u);  // the green texels
    EXPECT_EQ(target->readPixel(100, 100) & 0xFFFFFF, 0u);

    // An object without polygons still binds, flushes nothing and unbinds.
    SceneObject empty;
    empty.device = &device;
    empty.triangleBatch = &batch;
    empty.texture = &picture;
    device.resetStats();
    drawFacetedTextured(empty, nullptr);
    EXPECT_EQ(device.stats().drawCalls, 0u);
    device.getTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
}

}  // namespace
