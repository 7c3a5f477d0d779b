// The colour fade, the crossfade between two scenes and rendering a scene into a picture,
// with render-target textures and in the copy mode of devices that refuse them.
#include "overlay/crossfade_target.h"
#include "overlay/fade_drawer.h"
#include "overlay/render_picture.h"
#include "render_fixture.h"
#include "render/scene_pass.h"

namespace {

using display::RenderState;

TEST(PowerOfTwo, SmallestPowerOfTwoHoldingTheSize) {
    const std::pair<int32_t, int32_t> cases[] = {{1, 1},     {2, 2},     {3, 4},
                                                 {480, 512}, {512, 512}, {640, 1024}};
    for (auto [size, expected] : cases) EXPECT_EQ(powerOfTwoAtLeast(size), expected) << size;
}

using Fades = RenderTest;

TEST_F(Fades, OpacityBlendsTheColourOverTheWholeScreen) {
    struct Case {
        double opacity;
        uint32_t expected;
    };
    for (const Case& c : {Case{1.0, 0xFF0000}, Case{0.5, 0x800000}, Case{0.0, 0x000040}}) {
        SCOPED_TRACE(c.opacity);
        device->clear(display::kClearTarget, 0x000040, 1.0f, 0);
        FadeDrawer fade;
        fade.width = 640;
        fade.height = 480;
        fade.batch = &primary;
        fade.device = device.get();
        device->resetStats();
        fade.draw(0xFF0000, c.opacity);
        if (c.opacity == 0.0) {
            EXPECT_EQ(device->stats().drawCalls, 0u);
        } else {
            EXPECT_EQ(device->renderState(RenderState::AlphaBlendEnable), 0u);
            EXPECT_EQ(device->renderState(RenderState::ZWriteEnable), 1u);
            EXPECT_EQ(device->renderState(RenderState::ZEnable), 1u);
        }
        // Over 0x000040: opacity 0.5 is vertex alpha 128, leaving 127/255 of the blue.
        const uint32_t expected = c.opacity == 0.5 ? 0x800020 : c.expected;
        for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {320, 240}, {639, 0}, {0, 479}})
            EXPECT_TRUE(colourNear(pixel(x, y), expected, 1)) << x << "," << y;
    }
}

// Crossfades in render-target mode (false) and copy mode (true).
class Crossfades : public RenderTest, public testing::WithParamInterface<bool> {
protected:
    Crossfades() : RenderTest(display::Format::X8R8G8B8, GetParam()) {
        target.device = device.get();
        target.screenWidth = 640;
        target.screenHeight = 480;
        target.batch = &primary;
        target.depthFormat = display::Format::D24S8;
        EXPECT_TRUE(target.prepare());
        sceneA = makeScene();
        sceneA->fogColour = 0xFF0000;
        sceneB = makeScene();
        sceneB->fogColour = 0x0000FF;
    }

    void crossfade(int32_t alpha) {
        device->beginScene();
        target.draw(*sceneA, 0, *sceneB, 0, alpha);
        device->endScene();
    }

    std::vector<uint32_t> row(int y) const {
        std::vector<uint32_t> pixels;
        for (int x = 0; x < 640; ++x) pixels.push_back(pixel(x, y));
        return pixels;
    }

    CrossfadeTarget target;
    std::unique_ptr<Scene> sceneA;
    std::unique_ptr<Scene> sceneB;
};

TEST_P(Crossfades, TextureHoldsTheScreenInPowersOfTwo) {
    EXPECT_EQ(target.copyMode, GetParam() ? 1 : 0);
    EXPECT_EQ(target.textureWidth, 1024);
    EXPECT_EQ(target.textureHeight, 512);
    ASSERT_NE(target.texture, nullptr);
    EXPECT_EQ(target.texture->width(), 1024);
    EXPECT_EQ(target.texture->height(), 512);
    EXPECT_EQ(target.depthSurface != nullptr, !GetParam());
}

// Alpha 0 shows A, 255 and above B, and 127 weighs A by 128/255 in both modes.
TEST_P(Crossfades, AlphaMovesFromSceneAToSceneB) {
    struct Case {
        int32_t alpha;
        uint32_t expected;
    };
    for (const Case& c : {Case{0, 0xFF0000}, Case{127, 0x80007F}, Case{255, 0x0000FF},
                          Case{300, 0x0000FF}}) {
        SCOPED_TRACE(c.alpha);
        crossfade(c.alpha);
        for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {320, 240}})
            EXPECT_TRUE(colourNear(pixel(x, y), c.expected, 1)) << x << "," << y;
        EXPECT_EQ(device->renderState(RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(device->renderState(RenderState::ZEnable), 1u);
        EXPECT_EQ(device->textureStageState(0, display::TextureStageState::MagFilter),
                  static_cast<uint32_t>(display::TextureFilter::Linear));
        display::Surface* current = nullptr;
        display::Surface* backBuffer = nullptr;
        device->getRenderTarget(&current);
        device->getBackBuffer(&backBuffer);
        EXPECT_EQ(current, backBuffer);
    }
}

// The scene in the texture reaches the screen pixel for pixel: the texture coordinates
// stop at (641/1025, 481/513), so every pixel samples its own texel.
TEST_P(Crossfades, TexturedSceneLandsPixelForPixel) {
    Scene& textured = GetParam() ? *sceneB : *sceneA;  // the scene that goes through the texture
    addSquare(textured, 1, 3.3, -2.1, 100, 10, 0xFFFFFF);
    device->beginScene();
    renderScene(textured, 0);
    device->endScene();
    const std::vector<uint32_t> direct[2] = {row(170), row(239)};

    crossfade(GetParam() ? 254 : 0);
    const std::vector<uint32_t> faded[2] = {row(170), row(239)};
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 640; ++x)
            ASSERT_TRUE(colourNear(faded[r][static_cast<size_t>(x)],
                                   direct[r][static_cast<size_t>(x)], 1))
                << "row " << r << " x " << x;
}

INSTANTIATE_TEST_SUITE_P(RenderTargetAndCopyMode, Crossfades, testing::Bool());

class RenderPictures : public RenderTest, public testing::WithParamInterface<bool> {
protected:
    RenderPictures() : RenderTest(display::Format::X8R8G8B8, GetParam()) {
        state.device = device.get();
        state.depthFormat = display::Format::D24S8;
        state.screenWidth = 640;
        state.screenHeight = 480;
    }
    RenderPictureState state;
};

// A scene rendered into a picture is drawn at 512 x 512 (its centre at (255, 255)) and
// gets the screen size back afterwards.
TEST_P(RenderPictures, SceneIsDrawnAt512And512IntoThePicture) {
    Picture picture;
    ASSERT_TRUE(createRenderPicture(state, picture));
    ASSERT_NE(picture.texture, nullptr);
    EXPECT_EQ(picture.texture->width(), 512);
    EXPECT_EQ(picture.texture->height(), 512);
    EXPECT_EQ(state.pictureCopyMode, GetParam() ? 1 : 0);
    EXPECT_EQ(state.pictureDepth != nullptr, !GetParam());

    auto scene = makeScene();
    scene->fogColour = 0x203040;
    // At 512 x 512 the square reaches 51.2 pixels up and down from the centre (255, 255), and
    // 38.4 pixels left and right (x is scaled by (512 / 640) / (512 / 480)).
    addSquare(*scene, 1, 0, 0, 100, 10, 0xFFFFFF);
    device->clear(display::kClearTarget, 0x000000, 1.0f, 0);
    device->beginScene();
    renderIntoPicture(state, picture, *scene, 0);
    device->endScene();

    const display::Surface* texels = picture.texture->level(0);
    EXPECT_EQ(texels->readPixel(255, 255) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(texels->readPixel(255, 255 + 50) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(texels->readPixel(255, 255 + 53) & 0xFFFFFF, 0x203040u);
    EXPECT_EQ(texels->readPixel(255 + 37, 255) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(texels->readPixel(255 + 40, 255) & 0xFFFFFF, 0x203040u);
    EXPECT_EQ(texels->readPixel(5, 5) & 0xFFFFFF, 0x203040u);
    EXPECT_EQ(scene->screenWidth, 640);
    EXPECT_EQ(scene->screenHeight, 480);
    display::Surface* current = nullptr;
    display::Surface* backBuffer = nullptr;
    device->getRenderTarget(&current);
    device->getBackBuffer(&backBuffer);
    EXPECT_EQ(current, backBuffer);
    // Only copy mode passes through the back buffer.
    EXPECT_EQ(pixel(5, 5), GetParam() ? 0x203040u : 0u);
}

INSTANTIATE_TEST_SUITE_P(RenderTargetAndCopyMode, RenderPictures, testing::Bool());

}  // namespace
