// Pictures: placement, rotation, blended and additive drawing with their states, loading
// with little and much texture memory, the alpha channel loader and the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/picture_files.h"
#include "pictures/picture.h"
#include "overlay_fixture.h"

namespace {

using display::RenderState;
using display::TextureStageState;

// A picture placed at the centre with full size must reach the last row and column: a single pixel
// left at the black clear colour makes countNot return more than 0.
TEST_F(OverlayTest, FullScreenPlacementCoversEveryPixelOnce) {
    Picture picture;
    preparePicture(picture, makeTexture(4, 4, [](int, int) { return 0xFFFFFFFF; }));
    picture.place(0.5, 0.5, 1.0, 1.0);
    // Corners run clockwise from the top left, in pixels. The centre and size given to place are
    // fractions of the screen, so the left edge is 0.5 x 640 - 640 / 2 = 0 and the bottom edge is
    // 0.5 x 480 + 480 / 2 = 480.
    const PicturePoint expected[4] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(picture.corners[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(picture.corners[i].y, expected[i].y);
    }
    clear(0xFF000000);
    picture.drawBlended(1.0);
    EXPECT_EQ(countNot(0xFFFFFF), 0);
}

TEST_F(OverlayTest, QuarterTurnAboutTheCentreStandsTheQuadUpright) {
    Picture picture;
    preparePicture(picture, makeTexture(4, 4, [](int, int) { return 0xFFFFFFFF; }));
    picture.place(0.5, 0.5, 1.0, 1.0);
    // The angle is in degrees and the turn is made in pixels, so the quad keeps its shape. The
    // top-left corner lies (-320, -240) from the centre (320, 240); the turn makes that (-240,
    // 320), which gives (80, 560). The upright quad is 480 wide and 640 tall, 80 past the screen
    // at top and bottom.
    picture.rotate(0.5, 0.5, 90.0);
    // Counter-clockwise on screen: the top-left corner goes to the bottom-left.
    const PicturePoint expected[4] = {{80, 560}, {80, -80}, {560, -80}, {560, 560}};
    // The sine and cosine of a quarter turn are not exact in floating point, so these corners are
    // compared with a tolerance, unlike those of an unrotated placement.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(picture.corners[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(picture.corners[i].y, expected[i].y, 1e-9) << i;
    }
    clear(0xFF000000);
    picture.drawBlended(1.0);
    // The left edge at 80 is drawn and the right edge at 560 is not: columns 80 to 559 are white,
    // which leaves two black strips of 80 x 480 pixels, 76800 in all.
    EXPECT_EQ(pixel(79, 240), 0u);
    EXPECT_EQ(pixel(80, 240), 0xFFFFFFu);
    EXPECT_EQ(pixel(559, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(559, 479), 0xFFFFFFu);
    EXPECT_EQ(pixel(560, 240), 0u);
    EXPECT_EQ(countNot(0xFFFFFF), 2 * 80 * 480);

    // Rotations accumulate: three more quarter turns bring the quad back.
    for (int i = 0; i < 3; ++i) picture.rotate(0.5, 0.5, 90.0);
    EXPECT_NEAR(picture.corners[0].x, 0.0, 1e-9);
    EXPECT_NEAR(picture.corners[0].y, 0.0, 1e-9);
}

TEST_F(OverlayTest, AdditiveDrawingAddsTheWeightedPicture) {
    // Background 32, picture (200, 100, 50) opaque: out = dst + src x intensity.
    struct Case {
        double intensity;
        int red, green, blue;
    };
    // At 0.5 red is 32 + 200 x 0.5 = 132, green 32 + 50 = 82 and blue 32 + 25 = 57. An intensity
    // of 2 gives the same as 1, and -1 the same as 0, so the weight is held to the range 0 to 1.
    const Case cases[] = {{0.0, 32, 32, 32},   {0.5, 132, 82, 57},  {1.0, 232, 132, 82},
                          {2.0, 232, 132, 82}, {-1.0, 32, 32, 32}};
    Picture picture;
    preparePicture(picture, makeTexture(2, 2, [](int, int) { return 0xFFC86432; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        // Additive drawing builds on what is already in the back buffer, so each case needs a
        // fresh background; without it the sums of earlier cases would carry over.
        clear(0xFF202020);
        // Half size about the centre covers x from 160 to 479 and y from 120 to 359, so (320, 240)
        // is inside and (10, 10) keeps the background.
        picture.place(0.5, 0.5, 0.5, 0.5);
        picture.drawAdditive(c.intensity);
        EXPECT_NEAR(channel(320, 240, 16), c.red, 1);
        EXPECT_NEAR(channel(320, 240, 8), c.green, 1);
        EXPECT_NEAR(channel(320, 240, 0), c.blue, 1);
        EXPECT_EQ(pixel(10, 10), 0x202020u);  // outside the quad
    }
}

TEST_F(OverlayTest, BlendedDrawingUsesTextureAlphaScaledBelowFullIntensity) {
    // Red with texel alpha 200 over blue: full intensity weighs by 200 / 255, half by about
    // 100 / 255, zero leaves the background.
    struct Case {
        double intensity;
        double weight;
    };
    // With weight 200 / 255 red comes to 200 and blue to 55; at half intensity they are 100 and
    // 155. Intensity 3 must match intensity 1. The tolerance of 2 below leaves room for rounding
    // in 8-bit channels.
    const Case cases[] = {{1.0, 200.0 / 255}, {0.5, 100.0 / 255}, {0.0, 0.0}, {3.0, 200.0 / 255}};
    Picture picture;
    preparePicture(picture, makeTexture(2, 2, [](int, int) { return 0xC8FF0000; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        clear(0xFF0000FF);
        picture.place(0.5, 0.5, 1.0, 1.0);
        picture.drawBlended(c.intensity);
        EXPECT_NEAR(channel(100, 100, 16), 255 * c.weight, 2);
        EXPECT_NEAR(channel(100, 100, 0), 255 * (1 - c.weight), 2);
    }
}

TEST_F(OverlayTest, DrawingSetsItsStatesAndRestoresThem) {
    Picture picture;
    preparePicture(picture, makeTexture(2, 2, [](int, int) { return 0xFFFFFFFF; }));
    picture.place(0.5, 0.5, 1, 1);
    // The three ways of drawing run in turn on one device, so the quad has to replace the
    // destination factor One that the additive pass left behind.
    for (const char* kind : {"blended", "additive", "quad"}) {
        SCOPED_TRACE(kind);
        const std::string k = kind;
        if (k == "blended") picture.drawBlended(0.5);
        if (k == "additive") picture.drawAdditive(0.5);
        if (k == "quad") picture.drawQuad(0.5, 0.5, 1, 1, 1.0);
        EXPECT_EQ(device.renderState(RenderState::ZEnable), 1u);
        EXPECT_EQ(device.renderState(RenderState::ZWriteEnable), 1u);
        EXPECT_EQ(device.renderState(RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(device.renderState(RenderState::SrcBlend),
                  static_cast<uint32_t>(display::Blend::SrcAlpha));
        // The blend factors are not put back: they stay as the last draw set them. They have no
        // effect while AlphaBlendEnable is 0, so code that turns blending on must set its own
        // factors.
        EXPECT_EQ(device.renderState(RenderState::DestBlend),
                  static_cast<uint32_t>(k == "additive" ? display::Blend::One
                                                        : display::Blend::InvSrcAlpha));
        // Blended drawing takes the texture's alpha into account; afterwards the alpha stage must
        // be back to the diffuse alpha alone, or later draws would pick up texture alpha too.
        EXPECT_EQ(device.textureStageState(0, TextureStageState::AlphaArg1), display::kTaDiffuse);
        EXPECT_EQ(device.textureStageState(0, TextureStageState::AlphaOp),
                  static_cast<uint32_t>(display::TextureOp::SelectArg1));
        EXPECT_EQ(device.textureStageState(0, TextureStageState::AddressU),
                  static_cast<uint32_t>(display::TextureAddress::Wrap));
        EXPECT_EQ(device.textureStageState(0, TextureStageState::AddressV),
                  static_cast<uint32_t>(display::TextureAddress::Wrap));
        // Starting from a non-null pointer makes the check mean something: only getTexture writing
        // null can make it pass.
        display::Texture* bound = picture.texture;
        device.getTexture(0, &bound);
        EXPECT_EQ(bound, nullptr);
        // The batch is shared through the fixture, so vertices left in it would end up in the next
        // draw.
        EXPECT_EQ(batch.count, 0);
    }
}

TEST_F(OverlayTest, QuadUsesTheTextureWindowAndLeavesCornersAlone) {
    // Left half of the texture red, right half green; the window picks the right half.
    Picture picture;
    preparePicture(picture, makeTexture(8, 8, [](int x, int) { return x < 4 ? 0xFFFF0000 : 0xFF00FF00; }));
    picture.place(0.25, 0.25, 0.1, 0.1);
    // This corner is at (192, 144) from place. If drawQuad stored its own placement, it would move
    // to (480, 360).
    const PicturePoint before = picture.corners[2];
    // The window spans u from 0.5 to 1, which is texel columns 4 to 7, the green ones, over the
    // full height.
    picture.setUVWindow(0.5, 0.0, 1.0, 1.0);
    // Point sampling keeps the colours pure; linear filtering could mix in red from column 3 at
    // the window's left edge.
    picture.device->setTextureStageState(0, TextureStageState::MinFilter,
                                         static_cast<uint32_t>(display::TextureFilter::Point));
    picture.device->setTextureStageState(0, TextureStageState::MagFilter,
                                         static_cast<uint32_t>(display::TextureFilter::Point));
    clear(0xFF000000);
    picture.drawQuad(0.5, 0.5, 0.5, 0.5, 1.0);
    EXPECT_EQ(picture.corners[2].x, before.x);
    EXPECT_EQ(picture.corners[2].y, before.y);
    // The quad covers 160 to 479 by 120 to 359. These samples lie just inside two opposite corners
    // and just outside the left edge, and the count confirms that exactly 320 x 240 pixels are
    // green.
    EXPECT_EQ(pixel(161, 121), 0x00FF00u);
    EXPECT_EQ(pixel(478, 358), 0x00FF00u);
    EXPECT_EQ(pixel(159, 121), 0u);
    EXPECT_EQ(countNot(0x00FF00), kWidth * kHeight - 320 * 240);
}

// Adds a temporary folder and a picture writer to the overlay fixture, so that load tests make
// their own files.
class PictureLoadTest : public OverlayTest {
protected:
    // The default argument lets TEST_F construct the fixture without arguments, while a derived
    // fixture can still ask for little memory.
    explicit PictureLoadTest(bool smallMemory = false) : OverlayTest(smallMemory) {}
    testpictures::TempFolder folder;

    std::string writePicture(const std::string& name, int w, int h,
                             const std::function<uint32_t(int, int)>& argb, bool alpha) {
        std::vector<uint32_t> pixels;
        // Rows go in from y = 0 with x innermost, so the pixel for (x, y) lands at index y x w +
        // x.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels.push_back(argb(x, y));
        const std::string path = folder.file(name);
        // An ASSERT would not compile here, because it returns without a value; a failed write is
        // recorded and the test goes on.
        EXPECT_TRUE(testpictures::writeArgbPng(path, w, h, pixels, alpha));
        return path;
    }
};

// The memory option goes into the device when the fixture is constructed, so little memory needs a
// fixture of its own and not a switch inside a test.
class SmallMemoryLoadTest : public PictureLoadTest {
protected:
    SmallMemoryLoadTest() : PictureLoadTest(true) {}
};

TEST_F(PictureLoadTest, LargeMemoryKeepsTheFileSizeIn32Bits) {
    const std::string path = writePicture("p.png", 40, 30, [](int, int) { return 0x80112233; }, true);
    struct Case {
        const char* label;
        std::function<bool(Picture&)> load;
        int levels;
        bool remembersPath;
    };
    // The plain load builds the full mip chain: 40 x 30, 20 x 15, 10 x 7, 5 x 3, 2 x 1, 1 x 1, six
    // levels. The key has alpha 0xFF and the texels 0x80, so equal colour alone is no match and
    // the keyed load leaves them as they are.
    const Case cases[] = {
        {"plain", [&](Picture& p) { return p.loadPlain(path); }, 6, true},
        {"keyed", [&](Picture& p) { return p.loadColorKeyed(path, 0xFF112233); }, 1, false},
        {"with alpha", [&](Picture& p) { return p.loadWithAlpha(path); }, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new picture for each case keeps a texture or path from an earlier load from satisfying
        // the checks.
        Picture picture;
        preparePicture(picture);
        ASSERT_TRUE(c.load(picture)) << picture.lastError;
        ASSERT_NE(picture.texture, nullptr);
        EXPECT_EQ(picture.texture->width(), 40);
        EXPECT_EQ(picture.texture->height(), 30);
        EXPECT_EQ(picture.texture->levelCount(), c.levels);
        EXPECT_EQ(picture.texture->format(), display::Format::A8R8G8B8);
        EXPECT_EQ(picture.texture->level(0)->readPixel(3, 3), 0x80112233u);
        EXPECT_EQ(picture.path, c.remembersPath ? path : std::string());
    }
}

TEST_F(SmallMemoryLoadTest, LittleMemoryGivesOne256Square16BitLevel) {
    const std::string path =
        writePicture("p.png", 40, 30, [](int x, int) { return x < 20 ? 0xFF000000 : 0xFFFF0000; }, false);
    struct Case {
        const char* label;
        std::function<bool(Picture&)> load;
        display::Format format;
        uint32_t left, right;  // read back as ARGB
    };
    // R5G6B5 has no alpha and reads back opaque. Keying turns the black half into a fully zero
    // texel, and the one alpha bit of A1R5G5B5 holds that difference. Black and full red survive
    // the cut to 16 bits exactly.
    const Case cases[] = {
        {"plain", [&](Picture& p) { return p.loadPlain(path); }, display::Format::R5G6B5,
         0xFF000000, 0xFFFF0000},
        {"keyed black", [&](Picture& p) { return p.loadColorKeyed(path, 0xFF000000); },
         display::Format::A1R5G5B5, 0x00000000, 0xFFFF0000},
        {"with alpha", [&](Picture& p) { return p.loadWithAlpha(path); }, display::Format::A1R5G5B5,
         0xFF000000, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Picture picture;
        preparePicture(picture);
        ASSERT_TRUE(c.load(picture)) << picture.lastError;
        EXPECT_EQ(picture.texture->width(), 256);
        EXPECT_EQ(picture.texture->height(), 256);
        EXPECT_EQ(picture.texture->levelCount(), 1);
        EXPECT_EQ(picture.texture->format(), c.format);
        // Opposite corners lie far from the seam between black and red, so how the stretch to 256
        // x 256 filters does not affect them.
        EXPECT_EQ(picture.texture->level(0)->readPixel(0, 0), c.left);
        EXPECT_EQ(picture.texture->level(0)->readPixel(255, 255), c.right);
    }
}

TEST_F(PictureLoadTest, AlphaChannelComesFromTheMaskRed) {
    const std::string colour =
        writePicture("c.png", 8, 4, [](int x, int y) { return 0xFF000000u | (x << 16) | (y << 8) | 7; }, false);
    // The mask is 4 x 2: it is stretched to the picture's 8 x 4 by the point rule.
    const std::string mask =
        writePicture("m.png", 4, 2, [](int x, int y) { return 0xFF000000u | ((x * 60 + y) << 16) | 0xABCD; }, false);
    Picture picture;
    preparePicture(picture);
    // The colour has to be loaded first, since the alpha channel goes into the texture that is
    // already there; the unloaded picture below shows the refusal.
    ASSERT_TRUE(picture.loadPlain(colour));
    ASSERT_TRUE(picture.loadAlphaChannel(mask)) << picture.lastError;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Each mask texel covers 2 x 2 picture texels. At (5, 3) the mask texel is (2, 1), so
            // alpha is 2 x 60 + 1 = 121 and the whole texel is 0x79050307. The mask's green and
            // blue are constant, so reading the wrong channel would show.
            const uint32_t expectedAlpha = static_cast<uint32_t>((x / 2) * 60 + y / 2);
            EXPECT_EQ(picture.texture->level(0)->readPixel(x, y),
                      (expectedAlpha << 24) | (x << 16) | (y << 8) | 7u)
                << x << "," << y;
        }

    Picture unloaded;
    preparePicture(unloaded);
    EXPECT_FALSE(unloaded.loadAlphaChannel(mask));
    EXPECT_FALSE(picture.loadAlphaChannel(folder.file("missing.png")));
    EXPECT_FALSE(picture.lastError.empty());
}

TEST_F(SmallMemoryLoadTest, AlphaChannelIsNotLoadedWithLittleMemory) {
    const std::string colour = writePicture("c.png", 8, 8, [](int, int) { return 0xFF00FF00; }, false);
    Picture picture;
    preparePicture(picture);
    ASSERT_TRUE(picture.loadPlain(colour));
    // Both the pointer and a texel are kept, to tell a replaced texture from one rewritten in
    // place.
    display::Texture* before = picture.texture;
    const uint32_t texel = picture.texture->level(0)->readPixel(5, 5);
    // Not even the mask's file is read: a missing mask still succeeds.
    EXPECT_TRUE(picture.loadAlphaChannel(folder.file("missing.png")));
    EXPECT_EQ(picture.texture, before);
    EXPECT_EQ(picture.texture->level(0)->readPixel(5, 5), texel);
}

TEST_F(PictureLoadTest, FailedLoadsKeepNoTextureAndSayWhy) {
    Picture picture;
    preparePicture(picture);
    EXPECT_FALSE(picture.loadPlain(folder.file("nothing.jpg")));
    EXPECT_EQ(picture.texture, nullptr);
    // The path is remembered only for a load that succeeded.
    EXPECT_TRUE(picture.path.empty());
    EXPECT_FALSE(picture.lastError.empty());
    // This picture skips preparePicture and so is never given a device; the load must report
    // failure by its return value.
    Picture noDevice;
    EXPECT_FALSE(noDevice.loadWithAlpha(folder.file("nothing.jpg")));
}

TEST_F(PictureLoadTest, PathsDifferingInCaseShareOnePicture) {
    writePicture("wood.png", 4, 4, [](int, int) { return 0xFF8B4513; }, false);
    PictureRegistry registry;
    Picture first, second, broken;
    for (Picture* p : {&first, &second, &broken}) preparePicture(*p);

    // The pointer works both ways: it brings in the picture to load and comes back as the one the
    // registry holds for that path.
    Picture* handed = &first;
    ASSERT_TRUE(addTextureByPath(registry, folder.file("wood.png"), &handed));
    EXPECT_EQ(handed, &first);
    ASSERT_NE(first.texture, nullptr);

    // The match is made before loading, so the second picture stays empty and the caller must go
    // on with the returned pointer. On a case-sensitive file system no file has the upper-case
    // name, so opening it would fail.
    handed = &second;
    ASSERT_TRUE(addTextureByPath(registry, folder.file("WOOD.PNG"), &handed));
    EXPECT_EQ(handed, &first);
    EXPECT_EQ(second.texture, nullptr);
    EXPECT_EQ(registry.count, 1);

    // A picture that fails to load must not enter the registry, so the count stays at 1.
    handed = &broken;
    EXPECT_FALSE(addTextureByPath(registry, folder.file("absent.png"), &handed));
    EXPECT_EQ(registry.count, 1);
}

TEST(PictureRegistryTest, LooksUpByNameWithCaseAndByIndex) {
    PictureRegistry registry;
    Picture a, b, c;
    a.name = "logo";
    b.name = "Logo";
    c.name = "logo";
    // Appending keeps duplicates: both pictures named "logo" get an index, and a lookup by name
    // returns the earlier one.
    for (Picture* p : {&a, &b, &c}) registry.append(p);
    EXPECT_EQ(registry.count, 3);
    EXPECT_EQ(registry.findPicture("logo"), &a);
    EXPECT_EQ(registry.findPicture("Logo"), &b);
    EXPECT_EQ(registry.findPicture("LOGO"), nullptr);
    EXPECT_EQ(registry.at(0), &a);
    EXPECT_EQ(registry.at(2), &c);
    // The index equal to the count and a negative index both give null, so callers can probe past
    // either end.
    EXPECT_EQ(registry.at(3), nullptr);
    EXPECT_EQ(registry.at(-1), nullptr);
}

}  // namespace
