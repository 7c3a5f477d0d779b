// The TrueType glyph layer: face lookup by family, extents and white-on-black rendering.
#include <gtest/gtest.h>

#include <vector>

#include "platform/font/glyph_renderer.h"

namespace {

TEST(GlyphRenderer, ArialBoldResolvesAndRendersAntialiasedWhiteOnBlack) {
    font::GlyphRenderer renderer;
    std::string error;
    if (!renderer.open("Arial", 16, true, false, &error)) GTEST_SKIP() << error;
    EXPECT_FALSE(renderer.facePath().empty());

    const font::GlyphExtent blank = renderer.measure(U' ');
    const font::GlyphExtent wide = renderer.measure(U'W');
    const font::GlyphExtent narrow = renderer.measure(U'i');
    EXPECT_GT(blank.width, 0);
    EXPECT_GT(wide.width, narrow.width);
    EXPECT_EQ(wide.height, blank.height);  // one line height for every character
    EXPECT_GE(blank.height, 16);
    EXPECT_LE(blank.height, 22);

    // The cell is cleared, the glyph drawn inside it, nothing outside it touched.
    const int size = 48;
    std::vector<uint32_t> pixels(size * size, 0x00777777);
    renderer.render(U'W', pixels.data(), size, size, size, 4, 4);
    int full = 0, partial = 0, greyOnly = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y * size + x)];
            const bool inCell = x >= 4 && x < 4 + wide.width && y >= 4 && y < 4 + wide.height;
            if (!inCell) {
                EXPECT_EQ(p, 0x00777777u) << x << "," << y;
                continue;
            }
            const uint32_t level = p & 0xFF;
            greyOnly += p == level * 0x010101u;
            full += level == 0xFF;
            partial += level > 0 && level < 0xFF;
        }
    EXPECT_EQ(greyOnly, wide.width * wide.height);
    EXPECT_GT(full, 10);
    EXPECT_GT(partial, 0);  // antialiased edges

    // Drawing at the buffer's edge clips instead of writing outside.
    std::vector<uint32_t> tiny(8 * 8, 0);
    renderer.render(U'W', tiny.data(), 8, 8, 8, 4, -6);
}

TEST(GlyphRenderer, RefusesAZeroHeight) {
    font::GlyphRenderer renderer;
    EXPECT_FALSE(renderer.open("Arial", 0, false, false));
    EXPECT_FALSE(renderer.isOpen());
    EXPECT_EQ(renderer.measure(U'A').width, 0);
}

}  // namespace
