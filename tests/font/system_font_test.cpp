// The system font: the glyph sheet, its drawing resources, and drawing that restores every
// state it touches.
#include <gtest/gtest.h>

#include <vector>

#include "overlay/system_font.h"
#include "platform/display/device.h"

namespace {

using display::RenderState;
using display::TextureStageState;

// SetUp skips the test when no Arial face is found, but fails it when the sheet was built and the
// drawing resources cannot be made. A skip there also keeps the test body from running, so the
// tests may take `backBuffer` and `glyphTexture` as set.
class SystemFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (display::failed(font.createGlyphTexture(&device)))
            GTEST_SKIP() << "no TrueType face for Arial";
        ASSERT_EQ(font.createDrawingResources(), display::kOk);
        device.getBackBuffer(&backBuffer);
    }

    // Draws text on a cleared black screen and returns the draw calls it made.
    uint64_t drawOnBlack(float x, float y, const char* text) {
        device.clear(display::kClearTarget, 0xFF000000, 1.0f, 0);
        // The counters are reset after the clear, so the returned count covers what drawText did
        // and nothing before it.
        device.resetStats();
        EXPECT_EQ(font.drawText(x, y, 0xFFFFFFFF, text), display::kOk);
        return device.stats().drawCalls;
    }

    // Collects the picture row by row as 24-bit colour. The top byte is masked off, so two screens
    // compare equal whatever that byte holds.
    std::vector<uint32_t> screen() const {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) pixels.push_back(backBuffer->readPixel(x, y) & 0xFFFFFF);
        return pixels;
    }

    // Counts the pixels that are not black; it gives a meaningful answer only after the screen was
    // cleared to black.
    int lit() const {
        int n = 0;
        for (uint32_t p : screen()) n += p != 0;
        return n;
    }

    // glyphCoords holds left, top, right and bottom as fractions of the sheet, so the height of
    // entry 0 (the space) times the sheet height gives texels: 0.0625 of 256 is 16. At a textScale
    // of 1 that is also the step in screen pixels.
    float lineHeight() const { return (font.glyphCoords[0][3] - font.glyphCoords[0][1]) * font.sheetHeight; }

    // Declared before the font, so that the font is destroyed first, while the device it was built
    // on still exists.
    display::Device device{display::DeviceOptions{}};
    SystemFont font{"Arial", 480 / 40, SystemFont::kBold};
    display::Surface* backBuffer = nullptr;
};

TEST_F(SystemFontTest, TwelvePointsFitA256SquareSheetOfFourBitAlpha) {
    EXPECT_EQ(font.sheetWidth, 256u);
    EXPECT_EQ(font.sheetHeight, 256u);
    EXPECT_EQ(font.textScale, 1.0f);
    ASSERT_NE(font.glyphTexture, nullptr);
    EXPECT_EQ(font.glyphTexture->format(), display::Format::A4R4G4B4);
    EXPECT_EQ(font.glyphTexture->levelCount(), 1);

    // Packed in order from the top-left, every glyph inside the sheet.
    EXPECT_EQ(font.glyphCoords[0][0], 0.0f);
    EXPECT_EQ(font.glyphCoords[0][1], 0.0f);
    // The 95 characters from 32 to 126 take entries 0 to 94 of the table. Even the space must have
    // a width above zero.
    for (int c = 32; c <= 126; ++c) {
        SCOPED_TRACE(c);
        const float* g = font.glyphCoords[c - 32];
        EXPECT_LT(g[0], g[2]);
        EXPECT_LE(g[2], 1.0f);
        EXPECT_LE(g[3], 1.0f);
        // 256 is the sheet height checked above; each glyph must be as tall as the space that
        // lineHeight() measures.
        EXPECT_FLOAT_EQ((g[3] - g[1]) * 256, lineHeight());
    }

    // Texels are transparent black or white with a 4-bit alpha; some are fully opaque.
    const display::Surface* sheet = font.glyphTexture->level(0);
    int opaque = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Rows are pitch bytes apart and each texel takes two bytes, low byte first: the bytes
            // FF 8F make 0x8FFF, white with alpha 8.
            const uint8_t* p = sheet->data() + y * sheet->pitch() + 2 * x;
            const uint16_t texel = static_cast<uint16_t>(p[0] | (p[1] << 8));
            if (texel != 0) {
                EXPECT_EQ(texel & 0x0FFF, 0x0FFF);
            }
            // Rules out white texels with zero alpha: 0x0FFF compares 0 with 0 and fails. An
            // all-zero texel compares 0 with 1 and passes.
            EXPECT_NE(texel & 0xF000, texel == 0 ? 1 : 0);
            opaque += texel == 0xFFFF;
        }
    EXPECT_GT(opaque, 100);
}

// Each side is a power of two that steps up between 20 and 21 points. At 41 points the font wants
// 1024 texels; a device limited to 512 gets a 512 sheet, and textScale records the ratio 512 /
// 1024 = 0.5.
TEST(SystemFontSheet, SizeFollowsPointsAndTheDeviceLimit) {
    struct Case {
        uint32_t points;
        int maxTextureWidth;
        uint32_t side;
        float scale;
    };
    const Case cases[] = {{12, 4096, 256, 1.0f}, {20, 4096, 256, 1.0f}, {21, 4096, 512, 1.0f},
                          {41, 4096, 1024, 1.0f}, {41, 512, 512, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        display::DeviceOptions options;
        options.maxTextureWidth = c.maxTextureWidth;
        display::Device device(options);
        SystemFont font("Arial", c.points, 0);
        // The skip returns from the whole test, not just from this case.
        if (display::failed(font.createGlyphTexture(&device))) GTEST_SKIP() << "no face";
        EXPECT_EQ(font.sheetWidth, c.side);
        EXPECT_EQ(font.sheetHeight, c.side);
        EXPECT_FLOAT_EQ(font.textScale, c.scale);
        EXPECT_EQ(font.glyphTexture->width(), static_cast<int>(c.side));
    }
}

TEST_F(SystemFontTest, LineFeedsReturnToTheStartOneLineLower) {
    // The hex escape \xE9 ends at the q because q is not a hex digit; a letter from a to f there
    // would be read as part of the number. Where char is signed, \xE9 is a negative value.
    drawOnBlack(100, 100, "Ab\x01\t\x7F\xE9q");
    const std::vector<uint32_t> oneLineSkipping = screen();
    drawOnBlack(100, 100, "Abq");
    EXPECT_EQ(screen(), oneLineSkipping);  // control and unpacked characters take no room
    // Two black screens would be equal as well, so the match above counts only if something was
    // drawn.
    ASSERT_GT(lit(), 0);

    drawOnBlack(100, 100, "Ab\nq");
    const std::vector<uint32_t> twoLines = screen();
    // Cleared once by hand, because drawOnBlack would wipe the first line before the second is
    // drawn.
    device.clear(display::kClearTarget, 0xFF000000, 1.0f, 0);
    font.drawText(100, 100, 0xFFFFFFFF, "Ab");
    font.drawText(100, 100 + lineHeight(), 0xFFFFFFFF, "q");
    EXPECT_EQ(screen(), twoLines);
}

TEST_F(SystemFontTest, DrawsAtMostFiftyGlyphsPerCall) {
    struct Case {
        int glyphs;
        uint64_t drawCalls;
    };
    // The count is the number of glyphs divided by 50, rounded up: 50 fit in one call, 51 need
    // two, 101 need three. Text without glyphs must make no call at all.
    const Case cases[] = {{1, 1}, {50, 1}, {51, 2}, {100, 2}, {101, 3}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyphs);
        // Line feeds between the glyphs keep them on screen and do not count.
        std::string text;
        // Every tenth glyph is followed by a line feed, so 101 glyphs fill ten lines and start an
        // eleventh.
        for (int i = 0; i < c.glyphs; ++i) text += (i % 10 == 9) ? "x\n" : "x";
        EXPECT_EQ(drawOnBlack(10, 10, text.c_str()), c.drawCalls);
        EXPECT_EQ(lit() > 0, c.glyphs > 0);
    }
}

TEST_F(SystemFontTest, ColourAndPositionOfTheText) {
    drawOnBlack(200, 300, "HHHH");
    // The box starts inside out, so the first lit pixel sets all four sides.
    int minX = 640, minY = 480, maxX = -1, maxY = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if ((backBuffer->readPixel(x, y) & 0xFFFFFF) != 0) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                const uint32_t p = backBuffer->readPixel(x, y);
                EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);  // grey levels of white text
            }
    EXPECT_GE(minX, 200);
    EXPECT_GE(minY, 300);
    // Allows 16 pixels for each of the four letters, which puts the right limit at 264.
    EXPECT_LT(maxX, 200 + 4 * 16);
    EXPECT_LT(maxY, 300 + static_cast<int>(lineHeight()) + 1);

    // Red text draws red.
    device.clear(display::kClearTarget, 0xFF000000, 1.0f, 0);
    font.drawText(200, 300, 0xFFFF0000, "HHHH");
    int red = 0;
    for (int y = 300; y < 330; ++y)
        for (int x = 200; x < 270; ++x) {
            const uint32_t p = backBuffer->readPixel(x, y) & 0xFFFFFF;
            // Black background passes too, so a nonzero p counted below can only be a shade of
            // red.
            EXPECT_EQ(p & 0x00FFFF, 0u);
            red += p != 0;
        }
    EXPECT_GT(red, 20);
}

TEST_F(SystemFontTest, EveryStateIsRestoredAfterDrawing) {
    // Unusual values everywhere the font draws differently.
    display::Texture* other = nullptr;
    // A texture of the test's own is bound to stage 0, so a font that merely unbinds its sheet
    // would fail the check at the end.
    ASSERT_EQ(device.createTexture(4, 4, 1, 0, display::Format::A8R8G8B8, display::Pool::Managed, &other),
              display::kOk);
    device.setTexture(0, other);
    device.setRenderState(RenderState::AlphaBlendEnable, 0);
    device.setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(display::Blend::One));
    device.setRenderState(RenderState::AlphaRef, 77);
    device.setRenderState(RenderState::CullMode, static_cast<uint32_t>(display::Cull::None));
    device.setRenderState(RenderState::FogEnable, 1);
    device.setRenderState(RenderState::ZEnable, 1);
    device.setTextureStageState(0, TextureStageState::MinFilter,
                                static_cast<uint32_t>(display::TextureFilter::Linear));
    device.setTextureStageState(0, TextureStageState::AlphaOp,
                                static_cast<uint32_t>(display::TextureOp::SelectArg1));
    device.setTextureStageState(1, TextureStageState::ColorOp,
                                static_cast<uint32_t>(display::TextureOp::Modulate));

    // Walks both enums up to their Count, so a state added later is covered without a change here.
    // The bound texture is not among these values and is compared separately below.
    auto snapshot = [&] {
        std::vector<uint32_t> values;
        for (uint32_t s = 0; s < static_cast<uint32_t>(RenderState::Count); ++s)
            values.push_back(device.renderState(static_cast<RenderState>(s)));
        for (int stage = 0; stage < display::kStageCount; ++stage)
            for (uint32_t s = 0; s < static_cast<uint32_t>(TextureStageState::Count); ++s)
                values.push_back(device.textureStageState(stage, static_cast<TextureStageState>(s)));
        return values;
    };
    const std::vector<uint32_t> before = snapshot();
    // Both filter choices run against the same `before`, so anything the first draw leaves changed
    // would also show in the second.
    for (uint32_t options : {0u, SystemFont::kFilterLinear}) {
        SCOPED_TRACE(options);
        ASSERT_EQ(font.drawText(5, 5, 0xFFFFFFFF, "restore me\nplease", options), display::kOk);
        EXPECT_EQ(snapshot(), before);
        display::Texture* bound = nullptr;
        device.getTexture(0, &bound);
        EXPECT_EQ(bound, other);
    }
}

TEST(SystemFontWithoutResources, DrawsNothingAndSaysSo) {
    display::Device device{display::DeviceOptions{}};
    SystemFont font("Arial", 12, SystemFont::kBold);
    device.resetStats();
    // The font is given its device through createGlyphTexture, which this test leaves out, so both
    // calls must report failure.
    EXPECT_TRUE(display::failed(font.drawText(0, 0, 0xFFFFFFFF, "123")));  // no device yet
    EXPECT_TRUE(display::failed(font.createDrawingResources()));
    EXPECT_EQ(device.stats().drawCalls, 0u);
}

}  // namespace
