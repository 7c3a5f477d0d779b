// Lens flares: facing the camera, the visibility probe and its restored pixel, the fades on
// the flare clock, the flare size, fog and 16-bit targets.
#include <cmath>

#include "render_fixture.h"

namespace {

// A flare of size 100 at depth 1000 covers 64 pixels across the screen centre (319, 239).
// Its 0x404040 image is added once per side of the square: 0x808080 where it is drawn.
constexpr double kFlareDepth = 1000;
constexpr double kFlareSize = 100;
constexpr uint32_t kFlareColour = 0x808080;

using LensFlares = RenderTest;

TEST_F(LensFlares, VisibleFlareFacesTheCameraAndAddsItsImageTwice) {
    auto scene = makeScene();
    scene->camera.heading = 30;  // the square turns with the camera
    scene->camera.pitch = -20;
    LensFlare* flare = addFlare(*scene, 0, 0, kFlareDepth, kFlareSize);
    flare->heading = 45;  // the flare's own angles play no part
    // Put the flare straight ahead of the turned camera.
    scene->camera.keyCount = 0;
    const double h = 30 * 0.017453292519943295, p = -20 * 0.017453292519943295;
    flare->position = {std::cos(p) * std::sin(h) * kFlareDepth, -std::sin(p) * kFlareDepth,
                       std::cos(p) * std::cos(h) * kFlareDepth};
    render(*scene);
    EXPECT_TRUE(colourNear(pixel(319, 239), kFlareColour));
    EXPECT_NEAR(countInRow(239, 0), 64, 2);
    EXPECT_NEAR(flare->cameraVertices[0].z, kFlareDepth, 1e-6);
    EXPECT_NEAR(flare->cameraVertices[1].z, kFlareDepth, 1e-6);
}

TEST_F(LensFlares, FlareBehindTheCameraNeitherProbesNorDraws) {
    auto scene = makeScene();
    scene->slowFlares = true;
    LensFlare* flare = addFlare(*scene, 0, 0, -kFlareDepth, kFlareSize);
    probe->writePixel(0, 0, 0x123456);
    render(*scene);
    EXPECT_EQ(countInRow(239, 0), 0);
    EXPECT_EQ(probe->readPixel(0, 0) & 0xFFFFFF, 0x123456u);
    EXPECT_LT(flare->fadeInStart, 0);
    EXPECT_LT(flare->fadeOutStart, 0);
}

// Only the opaque lists, drawn before the flare, can cover its centre.
TEST_F(LensFlares, OnlyOpaqueListsHideTheFlare) {
    for (int list = 1; list <= 5; ++list) {
        SCOPED_TRACE(testing::Message() << "cover in list " << list);
        auto scene = makeScene();
        addFlare(*scene, 0, 0, kFlareDepth, kFlareSize);
        addSquare(*scene, list, 0, 0, 500, 2, 0xFF0000);
        render(*scene);
        if (list == 1 || list == 2) {
            EXPECT_EQ(pixel(300, 239), 0u);
        } else {
            EXPECT_TRUE(colourNear(pixel(300, 239), kFlareColour));
        }
        if (list == 1) {
            EXPECT_EQ(pixel(319, 239), 0xFF0000u);  // the cover, unchanged
        }
    }
}

// The probe point is white on black and black on anything else; either way the frame gets
// its pixel back. A black flare image adds nothing, so the centre shows what was there.
TEST_F(LensFlares, ProbePixelIsRestored) {
    for (uint32_t background : {0x000000u, 0x102030u}) {
        SCOPED_TRACE(background);
        auto scene = makeScene();
        scene->fogColour = background;  // the clear colour; fogRange stays 0
        LensFlare* flare = addFlare(*scene, 0, 0, kFlareDepth, kFlareSize);
        flare->texture = makeSolidPicture(0x000000);
        scene->slowFlares = true;
        render(*scene);
        EXPECT_EQ(pixel(319, 239), background);
        EXPECT_GE(flare->fadeInStart, 0);  // seen as visible
        EXPECT_LT(flare->fadeOutStart, 0);
    }
}

// With slow flares a covered flare shrinks to nothing in 500 ms of the flare clock and
// grows back in 500 ms once uncovered, starting each fade from its current size.
TEST_F(LensFlares, SlowFlaresShrinkAndGrowOverHalfASecond) {
    auto scene = makeScene();
    scene->slowFlares = true;
    LensFlare* flare = addFlare(*scene, 0, 0, kFlareDepth, kFlareSize);
    SceneObject* cover = addSquare(*scene, 1, 0, 0, 500, 2, 0xFF0000);

    struct Step {
        double now;
        bool covered;
        double scale;
        int width;  // drawn pixels in the centre row
    };
    const Step steps[] = {
        {0, true, 1.0, 64},      // hidden: the fade-out starts, this frame still full size
        {250, true, 0.5, 32},    // half way
        {500, true, 0.0, 5},     // gone; only the cover shows
        {600, false, 0.0, 0},    // seen again: the fade-in starts from nothing
        {850, false, 0.5, 32},
        {1100, false, 1.0, 64},
        {2000, false, 1.0, 64},  // stays full
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        clock.now = step.now;
        cover->position.x = step.covered ? 0 : 10000;
        render(*scene);
        EXPECT_NEAR(flare->fadeScale, step.scale, 1e-9);
        EXPECT_NEAR(countInRow(239, 0), step.width, 2);
    }
}

TEST_F(LensFlares, FlareSizeScalesTheFlareButNotTheFadeTime) {
    auto scene = makeScene();
    scene->flareSize = 2;
    LensFlare* flare = addFlare(*scene, 0, 0, kFlareDepth, kFlareSize);
    // The list hands the size to the flare when it draws it, after this frame's matrices
    // were built: the new size shows from the next frame on.
    render(*scene);
    EXPECT_NEAR(countInRow(239, 0), 64, 2);
    render(*scene);
    EXPECT_NEAR(countInRow(239, 0), 128, 2);

    scene->slowFlares = true;
    addSquare(*scene, 1, 0, 0, 500, 2, 0xFF0000);
    clock.now = 1000;
    render(*scene);  // hidden: the fade-out starts from 2
    clock.now = 1250;
    render(*scene);
    EXPECT_NEAR(flare->fadeScale, 1.0, 1e-9);
    EXPECT_NEAR(countInRow(239, 0), 64, 2);
    clock.now = 1500;
    render(*scene);
    EXPECT_EQ(flare->fadeScale, 0.0);
}

// Without slow flares a hidden flare is simply not drawn, and its fade state stays.
TEST_F(LensFlares, HiddenFlareWithoutSlowFlaresIsNotDrawnThatFrame) {
    auto scene = makeScene();
    LensFlare* flare = addFlare(*scene, 0, 0, kFlareDepth, kFlareSize);
    SceneObject* cover = addSquare(*scene, 1, 0, 0, 500, 2, 0xFF0000);
    render(*scene);
    EXPECT_EQ(pixel(300, 239), 0u);
    EXPECT_LT(flare->fadeOutStart, 0);
    cover->position.x = 10000;
    render(*scene);
    EXPECT_TRUE(colourNear(pixel(300, 239), kFlareColour));
}

// A centre projected left of the screen is probed at x = 0: a cover on that column hides
// the flare's visible part.
TEST_F(LensFlares, CentreLeftOfTheScreenIsProbedAtTheEdge) {
    for (bool covered : {false, true}) {
        SCOPED_TRACE(covered);
        auto scene = makeScene();
        // Centre at screen x -20; the flare reaches x = 12.
        addFlare(*scene, (-20.0 - 319.0) * kFlareDepth / 640.0, 0, kFlareDepth, kFlareSize);
        if (covered) addSquare(*scene, 1, -319.0 * 500 / 640, 0, 500, 2, 0xFF0000);
        render(*scene);
        if (covered) {
            EXPECT_EQ(pixel(8, 239), 0u);
        } else {
            EXPECT_TRUE(colourNear(pixel(8, 239), kFlareColour));
        }
    }
}

// In fog the flare's weight is the fog factor (128 at half the fog range), and at the fog
// distance the flare is gone; the fog state is back on for the lists drawn after it.
TEST_F(LensFlares, FogDimsTheFlareWithDistance) {
    struct Case {
        double depth;
        uint32_t centre;
    };
    for (const Case& c : {Case{500, 0x404040}, Case{1000, 0x000000}}) {
        SCOPED_TRACE(c.depth);
        auto scene = makeScene();
        scene->fogRange = 1000;
        addFlare(*scene, 0, 0, c.depth, kFlareSize * c.depth / kFlareDepth);
        render(*scene);
        EXPECT_TRUE(colourNear(pixel(319, 239), c.centre));
    }
}

class LensFlares16Bit : public RenderTest {
protected:
    LensFlares16Bit() : RenderTest(display::Format::R5G6B5) {}
};

// On a 16-bit target the probe compares 16-bit pixels.
TEST_F(LensFlares16Bit, ProbeWorksOnSixteenBitPixels) {
    for (bool covered : {false, true}) {
        SCOPED_TRACE(covered);
        auto scene = makeScene();
        addFlare(*scene, 0, 0, kFlareDepth, kFlareSize);
        if (covered) addSquare(*scene, 1, 0, 0, 500, 2, 0xFF0000);
        render(*scene);
        if (covered) {
            EXPECT_EQ(pixel(300, 239), 0u);
            EXPECT_TRUE(colourNear(pixel(319, 239), 0xFF0000, 8));
        } else {
            EXPECT_TRUE(colourNear(pixel(300, 239), kFlareColour, 8));
        }
    }
}

}  // namespace
