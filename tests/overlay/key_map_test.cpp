// Key maps: the file format, and drawing texts glyph by glyph with point sampling.
#include <gtest/gtest.h>

#include <fstream>

#include "support/picture_files.h"
#include "overlay/key_map.h"
#include "overlay_fixture.h"

namespace {

// Covers the whole format in one text: a header whose words are skipped for their numbers, a blank
// line, trailing words, both line endings, a repeated character and a last line without an ending.
// Positions and advances are stored as fractions of the sheet, u and advance by its width, v and
// line height by its height.
TEST(KeyMapParse, ReadsHeaderAndOneEntryPerLine) {
    KeyMap map("font");
    // In the \xC3 entry the blank after the escape also ends it; a hex digit directly behind would
    // be read as part of the same character code.
    map.parse(
        "width 256 height 128 glyph 32\n\n"
        "A 0 0 16\n"
        "  8 32 24 comment after the numbers\r\n"
        "7 100 64 10\n"
        "A 16 32 20\n"
        "\xC3 50 50 50\n"
        "z 128 96 12");
    EXPECT_STREQ(map.name(), "font");
    EXPECT_EQ(map.sheetWidth, 256);
    EXPECT_EQ(map.sheetHeight, 128);
    EXPECT_DOUBLE_EQ(map.lineHeight, 32.0 / 128);
    // The character is unsigned so that it can index the map's tables directly.
    struct Entry {
        unsigned char c;
        double u, v, advance;
    };
    const Entry entries[] = {
        {'A', 16.0 / 256, 32.0 / 128, 20.0 / 256},  // the later line wins
        {' ', 8.0 / 256, 32.0 / 128, 24.0 / 256},   // a blank is a character too
        {'7', 100.0 / 256, 64.0 / 128, 10.0 / 256},
        {'z', 128.0 / 256, 96.0 / 128, 12.0 / 256},  // last line without a line feed
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.c);
        EXPECT_DOUBLE_EQ(map.cells[e.c].u, e.u);
        EXPECT_DOUBLE_EQ(map.cells[e.c].v, e.v);
        EXPECT_DOUBLE_EQ(map.advance[e.c], e.advance);
    }
    // An advance of 0 is what a character without an entry has.
    EXPECT_EQ(map.advance[static_cast<unsigned char>('B')], 0.0);
    EXPECT_EQ(map.advance[0xC3], 0.0);  // codes above 127 are ignored
}

// A glyph as tall as its sheet would give 256 / 256 = 1, which is stored as 0.999 instead; other
// heights stay exact.
TEST(KeyMapParse, LineHeightIsNeverExactlyOne) {
    struct Case {
        const char* text;
        double lineHeight;
    };
    // The other rows show that a glyph height may have a fraction, and that tabs and line feeds
    // separate header fields as well as blanks do.
    const Case cases[] = {{"w 256 h 256 g 256\nA 0 0 1\n", 0.999},
                          {"w 256 h 256 g 64.5\nA 0 0 1\n", 64.5 / 256},
                          {"w\t64\nh 32\ng 31\n", 31.0 / 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KeyMap map;
        map.parse(c.text);
        EXPECT_DOUBLE_EQ(map.lineHeight, c.lineHeight);
    }
}

TEST(KeyMapLoad, ReadsTheFileOrFails) {
    testpictures::TempFolder folder;
    const std::string path = folder.file("font.txt");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before load reads it.
    std::ofstream(path) << "w 256 h 256 g 32\nQ 32 64 16\n";
    KeyMap map;
    ASSERT_TRUE(map.load(path));
    EXPECT_EQ(map.source, "w 256 h 256 g 32\nQ 32 64 16\n");
    EXPECT_DOUBLE_EQ(map.advance[static_cast<unsigned char>('Q')], 16.0 / 256);
    // A fresh map, so that nothing from the successful load can hide the failure.
    KeyMap missing;
    EXPECT_FALSE(missing.load(folder.file("absent.txt")));
}

// A 256 x 256 sheet of opaque glyph blocks: 'A' at (0, 0), 'B' at (16, 0), 16 x 32 pixels,
// coloured by column so the texture window can be told apart.
class KeyMapDrawTest : public OverlayTest {
protected:
    KeyMapDrawTest() {
        sheetTexture = makeTexture(256, 256, [](int x, int y) {
            if (y >= 32) return 0x00000000u;
            if (x < 16) return 0xFFFF0000u;
            if (x < 32) return 0xFF00FF00u;
            return 0x00000000u;
        });
        preparePicture(sheet, sheetTexture);
        // Gives a line height of 32 / 256 = 0.125 and an advance of 16 / 256 = 0.0625 for both
        // glyphs.
        map.parse("w 256 h 256 g 32\nA 0 0 16\nB 16 0 16\n");
        // The map holds only a pointer, so sheet has to exist for as long as the map draws.
        map.picture = &sheet;
    }

    // Draws text and returns the number of draw calls it made.
    uint64_t draw(double x, double y, double h, const char* text) {
        // Without the reset, draws made earlier in the test would be counted too.
        device.resetStats();
        map.drawText(x, y, h, 1.0, text);
        return device.stats().drawCalls;
    }

    display::Texture* sheetTexture = nullptr;
    Picture sheet;
    KeyMap map;
};

TEST_F(KeyMapDrawTest, GlyphWidthKeepsItsAspectOnAFourThreeScreen) {
    // Height 0.1 of 480 = 48 pixels; width 0.1 x 0.75 x 16 / 32 = 0.0375 of 640 = 24 pixels.
    clear(0xFF000000);
    EXPECT_EQ(draw(0.0, 0.0, 0.1, "A"), 1u);
    EXPECT_EQ(pixel(0, 0), 0xFF0000u);
    // The last pixel inside the glyph; the next two checks lie just outside its right and lower
    // edges, and the count rules out stray pixels elsewhere.
    EXPECT_EQ(pixel(23, 47), 0xFF0000u);
    EXPECT_EQ(pixel(24, 10), 0u);
    EXPECT_EQ(pixel(10, 48), 0u);
    EXPECT_EQ(countNot(0), 24 * 48);
    // The point filter was used and linear filtering is back afterwards.
    EXPECT_EQ(device.textureStageState(0, display::TextureStageState::MinFilter),
              static_cast<uint32_t>(display::TextureFilter::Linear));
    EXPECT_EQ(device.textureStageState(0, display::TextureStageState::MagFilter),
              static_cast<uint32_t>(display::TextureFilter::Linear));
}

// Draws "AB" as the reference, then the same two glyphs with unmapped characters between them, and
// expects identical screens. The line feed starts no new line, and the blank adds no gap because
// this map has no entry for it.
TEST_F(KeyMapDrawTest, CharactersWithoutGlyphsNeitherDrawNorAdvance) {
    clear(0xFF000000);
    draw(0.1, 0.2, 0.1, "AB");
    std::vector<uint32_t> plain;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) plain.push_back(pixel(x, y));
    // Proves the reference itself first: the text starts at pixel (64, 96), and B follows 24
    // pixels after A.
    ASSERT_EQ(pixel(64 + 12, 96 + 10), 0xFF0000u);
    ASSERT_EQ(pixel(64 + 24 + 12, 96 + 10), 0x00FF00u);

    clear(0xFF000000);
    EXPECT_EQ(draw(0.1, 0.2, 0.1, "A\r\n?\xC3\x80 B"), 2u);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) differing += pixel(x, y) != plain[static_cast<size_t>(y * kWidth + x)];
    EXPECT_EQ(differing, 0);
}

TEST_F(KeyMapDrawTest, OnlyGlyphsReachingTheScreenAreDrawn) {
    // Each glyph is 0.0375 wide at height 0.1.
    struct Case {
        const char* label;
        double x;
        const char* text;
        uint64_t drawCalls;
        char lastDrawn;  // the glyph whose texture window the sheet keeps; 0 = none drawn
    };
    // Kept in a named string because the table stores only its c_str pointer.
    const std::string longLine(200, 'A');
    // From -0.09375 the first two glyphs end at -0.05625 and -0.01875 and are skipped, while the
    // third reaches 0.01875 and is drawn. The long line fits 1 / 0.0375 = 26.7 glyphs, so 27 start
    // on the screen.
    const Case cases[] = {
        {"starting at the right edge draws the first glyph", 1.0, "BAAA", 1, 'B'},
        {"beyond the right edge draws nothing", 1.01, "BAAA", 0, 0},
        {"wholly left glyphs are skipped", -0.09375, "BBAB", 2, 'B'},
        {"far left text never reaches the screen", -60.0, "ABABABAB", 0, 0},
        {"a long line stops at the right edge", 0.0, longLine.c_str(), 27, 'A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No glyph has a window at 9, so finding 9 afterwards means that no glyph set it.
        sheet.setUVWindow(9, 9, 9, 9);
        EXPECT_EQ(draw(c.x, 0.5, 0.1, c.text), c.drawCalls);
        const double expectedU = c.lastDrawn == 'B' ? 16.0 / 256 : c.lastDrawn == 'A' ? 0.0 : 9.0;
        EXPECT_DOUBLE_EQ(sheet.uvWindow[0], expectedU);
    }
}

// A map without a picture must return quietly, with no draw call and an untouched screen.
TEST_F(KeyMapDrawTest, WithoutASheetNothingIsDrawn) {
    map.picture = nullptr;
    clear(0xFF000000);
    EXPECT_EQ(draw(0.0, 0.0, 0.1, "ABAB"), 0u);
    EXPECT_EQ(countNot(0), 0);
}

}  // namespace
