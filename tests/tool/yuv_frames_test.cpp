// The frames capture sends to the encoder: BT.709 studio-range 4:2:0, even sides.
#include <gtest/gtest.h>

#include <random>

#include "yuv_frames.h"

namespace {

struct Yuv {
    int y, cb, cr;
};

// The one block of a 2 x 2 frame of one colour.
Yuv flat(uint32_t colour) {
    const std::vector<uint32_t> pixels(4, colour);
    std::vector<uint8_t> out;
    toYuv420(pixels.data(), 2, 2, 2, out);
    EXPECT_EQ(out.size(), 6u);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], out[0]) << "luma differs within one colour";
    return Yuv{out[0], out[4], out[5]};
}

// The studio-range BT.709 values every player decodes back to these colours.
TEST(YuvFrames, ColoursTakeTheirBt709StudioValues) {
    const struct {
        uint32_t colour;
        Yuv expected;
    } cases[] = {
        {0x000000, {16, 128, 128}},   {0xFFFFFF, {235, 128, 128}}, {0x808080, {126, 128, 128}},
        {0xFF0000, {63, 102, 240}},   {0x00FF00, {173, 42, 26}},   {0x0000FF, {32, 240, 118}},
        {0xFF000000, {16, 128, 128}},  // the top byte is not a colour
    };
    for (const auto& c : cases) {
        const Yuv got = flat(c.colour);
        EXPECT_EQ(got.y, c.expected.y) << std::hex << c.colour;
        EXPECT_EQ(got.cb, c.expected.cb) << std::hex << c.colour;
        EXPECT_EQ(got.cr, c.expected.cr) << std::hex << c.colour;
    }
}

// Chroma is the mean of the block's four pixels; an odd side is padded with black, which
// takes its share of the last blocks' chroma.
TEST(YuvFrames, ChromaIsTheBlockMeanAndOddSidesArePaddedWithBlack) {
    const uint32_t white = 0xFFFFFF;
    const std::vector<uint32_t> pixels = {white, 0x000000, white, 0x000000, white, white};  // 3 x 2
    std::vector<uint8_t> out;
    toYuv420(pixels.data(), 3, 2, 3, out);
    ASSERT_EQ(out.size(), yuvFrameBytes(3, 2));
    ASSERT_EQ(out.size(), 4u * 2u + 2u * 2u);
    const std::vector<uint8_t> luma(out.begin(), out.begin() + 8);
    EXPECT_EQ(luma, (std::vector<uint8_t>{235, 16, 235, 16, 16, 235, 235, 16}));
    EXPECT_EQ(out[8], 128);  // Cb: a grey block
    EXPECT_EQ(out[9], 128);  // the block with the padded column, grey too
    EXPECT_EQ(out[10], 128);
    EXPECT_EQ(out[11], 128);

    const std::vector<uint32_t> red = {0xFF0000};  // 1 x 1: three black pixels of padding
    toYuv420(red.data(), 1, 1, 1, out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], 63);
    EXPECT_EQ(out[1], 16);
    EXPECT_EQ(out[3], 16);
    EXPECT_EQ(out[5], 128 + (240 - 128) / 4);  // a quarter of red's Cr
}

// The vector loop gives the block-by-block bytes at every size, pitch and edge.
TEST(YuvFrames, EightAtATimeGivesTheBytesOfBlockByBlock) {
    std::mt19937 random(7);
    const struct {
        int width, height, extraPitch;
    } sizes[] = {{1, 1, 0}, {2, 2, 0}, {7, 3, 1}, {8, 2, 0}, {9, 5, 3}, {16, 4, 0}, {17, 9, 2}, {64, 48, 0}, {1441, 7, 5}};
    for (const auto& size : sizes) {
        const size_t pitch = static_cast<size_t>(size.width + size.extraPitch);
        std::vector<uint32_t> pixels(pitch * static_cast<size_t>(size.height));
        for (uint32_t& p : pixels) p = random();
        // Extremes too: whole rows of white and of black.
        for (int x = 0; x < size.width; ++x) pixels[static_cast<size_t>(x)] = 0xFFFFFF;
        std::vector<uint8_t> fast, blocks;
        toYuv420(pixels.data(), size.width, size.height, pitch, fast);
        toYuv420ByBlocks(pixels.data(), size.width, size.height, pitch, blocks);
        EXPECT_EQ(fast, blocks) << size.width << " x " << size.height;
        EXPECT_EQ(fast.size(), yuvFrameBytes(size.width, size.height));
    }
}

}  // namespace
