// The back buffer of `play --size native`: the largest exact 4:3 area of the display.
#include <gtest/gtest.h>

#include "native_size.h"

namespace {

TEST(NativeSize, TheLargestFourByThreeAreaOfTheDisplay) {
    const struct {
        int displayWidth, displayHeight;
        int width, height;
    } cases[] = {
        {1280, 1024, 1280, 960},   // taller than 4:3: the width is kept
        {1920, 1080, 1440, 1080},  // wider: the height is kept
        {3840, 2160, 2880, 2160},
        {1024, 768, 1024, 768},    // 4:3 already
        {1366, 768, 1024, 768},
        {2560, 1600, 2132, 1599},  // a height that is no multiple of 3: the shape stays exact
        {3, 3, 0, 0},              // too small for one 4 x 3 block
        {0, 768, 0, 0},
    };
    for (const auto& c : cases) {
        const PixelSize size = largestFourByThree(c.displayWidth, c.displayHeight);
        EXPECT_EQ(size.width, c.width) << c.displayWidth << "x" << c.displayHeight;
        EXPECT_EQ(size.height, c.height) << c.displayWidth << "x" << c.displayHeight;
    }
}

}  // namespace
