// The texture-from-file loader: sizes, level chains, formats, colour keys and failures.
#include <gtest/gtest.h>

#include "support/picture_files.h"
#include "platform/display/device.h"
#include "platform/image/texture_loader.h"

namespace {

using display::Format;

// Reads the stored word of a 16-bit texel on level 0, low byte first, so bytes 00 F8 give 0xF800.
// Rows are found through the pitch, as they may be longer than the texels need. Coordinates are
// not checked.
uint16_t raw16(display::Texture* texture, int x, int y) {
    const display::Surface* level = texture->level(0);
    const uint8_t* p = level->data() + static_cast<size_t>(y) * level->pitch() + 2 * x;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The 32-bit counterpart of raw16, for formats with four bytes per texel. The top byte is made
// unsigned before its shift, since 0x80 or more moved up by 24 would reach the sign bit of an int.
uint32_t raw32(display::Texture* texture, int x, int y) {
    const display::Surface* level = texture->level(0);
    const uint8_t* p = level->data() + static_cast<size_t>(y) * level->pitch() + 4 * x;
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}

// googletest builds a new fixture for each test, so every test starts with its own device and its
// own folder.
class TextureLoaderTest : public ::testing::Test {
protected:
    display::Device device{display::DeviceOptions{}};
    testpictures::TempFolder folder;

    // Returns the path even if writing failed: ASSERT_TRUE cannot be used in a function that
    // returns a value, so the failure is recorded and the test goes on. The vector must hold w * h
    // words, row after row.
    std::string writePng(const std::string& name, int w, int h, const std::vector<uint32_t>& argb,
                         bool alpha) {
        const std::string path = folder.file(name);
        EXPECT_TRUE(testpictures::writeArgbPng(path, w, h, argb, alpha));
        return path;
    }
};

TEST_F(TextureLoaderTest, PointResizeOfThreeByTwoToFourByFour) {
    // Columns a b c, rows 1 2: destination (x, y) takes source (3x/4, 2y/4), floored.
    const std::vector<uint32_t> source = {0xFF000001, 0xFF000002, 0xFF000003,
                                          0xFF000011, 0xFF000012, 0xFF000013};
    const std::string path = writePng("small.png", 3, 2, source, false);
    image::TextureRequest request;
    request.width = 4;
    request.height = 4;
    // One level keeps the check to the resize itself, without smaller levels made from it.
    request.levels = 1;
    request.format = Format::A8R8G8B8;
    display::Texture* texture = nullptr;
    ASSERT_EQ(image::loadTextureFromFile(&device, path, request, &texture), display::kOk);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 4);
    EXPECT_EQ(texture->height(), 4);
    // Columns 0 to 3 give 0, 0.75, 1.5 and 2.25, hence source columns 0, 0, 1, 2; rows give 0, 0,
    // 1, 1. Rounding to the nearest column instead would pick column 1 for x = 1.
    const uint32_t expected[4][4] = {
        {0xFF000001, 0xFF000001, 0xFF000002, 0xFF000003},
        {0xFF000001, 0xFF000001, 0xFF000002, 0xFF000003},
        {0xFF000011, 0xFF000011, 0xFF000012, 0xFF000013},
        {0xFF000011, 0xFF000011, 0xFF000012, 0xFF000013},
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(raw32(texture, x, y), expected[y][x]) << "at " << x << "," << y;
}

// A request without a size takes the picture's own, and 5 x 3 shows that it is not rounded to
// powers of two. The default level count runs down to 1 x 1, while an explicit count is kept.
TEST_F(TextureLoaderTest, DefaultSizeAndLevelChain) {
    struct Case {
        int width, height, requestedLevels, expectedLevels;
    };
    // A full chain halves the larger side, rounding down: 640, 320, 160, 80, 40, 20, 10, 5, 2, 1
    // makes 10 levels, and 5, 2, 1 makes 3.
    const Case cases[] = {{640, 480, image::kDefault, 10}, {5, 3, image::kDefault, 3},
                          {1, 1, image::kDefault, 1}, {640, 480, 1, 1}, {16, 16, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " levels "
                                        << c.requestedLevels);
        const std::string path = writePng("chain.png", c.width, c.height,
                                          std::vector<uint32_t>(c.width * c.height, 0xFF336699), false);
        image::TextureRequest request;
        request.levels = c.requestedLevels;
        display::Texture* texture = nullptr;
        ASSERT_EQ(image::loadTextureFromFile(&device, path, request, &texture), display::kOk);
        EXPECT_EQ(texture->width(), c.width);
        EXPECT_EQ(texture->height(), c.height);
        EXPECT_EQ(texture->levelCount(), c.expectedLevels);
        EXPECT_EQ(texture->format(), Format::A8R8G8B8);  // unknown format gives 32-bit ARGB
        // The picture has a single colour, which shrinking must preserve, so the last level shows
        // that the chain was filled and not just allocated.
        EXPECT_EQ(texture->level(texture->levelCount() - 1)->readPixel(0, 0), 0xFF336699u);
    }
}

// Loads one four-pixel picture under different formats and keys, then compares the stored words. A
// key of 0 means no key. A matching pixel becomes all zeros, and a keyed format without alpha is
// replaced by one that has it, such as R5G6B5 by A1R5G5B5.
TEST_F(TextureLoaderTest, FormatsAndColourKey) {
    // Opaque black is the key; (0, 0, 1) is not; pure red and a half-transparent grey.
    const std::vector<uint32_t> source = {0xFF000000, 0xFF000001, 0xFFFF0000, 0x80808080};
    // Written with alpha, so that 0x80808080 reaches the loader still half transparent.
    const std::string path = writePng("key.png", 4, 1, source, true);
    struct Case {
        const char* label;
        Format requested;
        uint32_t key;
        Format produced;
        uint32_t expected[4];  // raw stored words
    };
    // The grey 0x80808080 shows the packing: in R5G6B5 the channels become 16, 32 and 16, which is
    // 0x8410; in A1R5G5B5 the alpha bit is set and the channels are 16 each, which is 0xC210. Blue
    // 1 is too small for the 16-bit formats, so (0, 0, 1) is stored as black there, but with a key
    // it stays opaque at 0x8000 because it did not match.
    const Case cases[] = {
        {"argb no key", Format::A8R8G8B8, 0, Format::A8R8G8B8,
         {0xFF000000, 0xFF000001, 0xFFFF0000, 0x80808080}},
        {"unknown keyed", Format::Unknown, 0xFF000000, Format::A8R8G8B8,
         {0x00000000, 0xFF000001, 0xFFFF0000, 0x80808080}},
        {"xrgb keyed gains alpha", Format::X8R8G8B8, 0xFF000000, Format::A8R8G8B8,
         {0x00000000, 0xFF000001, 0xFFFF0000, 0x80808080}},
        {"xrgb", Format::X8R8G8B8, 0, Format::X8R8G8B8,
         {0x00000000, 0x00000001, 0x00FF0000, 0x00808080}},
        {"r5g6b5", Format::R5G6B5, 0, Format::R5G6B5, {0x0000, 0x0000, 0xF800, 0x8410}},
        {"a1r5g5b5 keyed", Format::A1R5G5B5, 0xFF000000, Format::A1R5G5B5,
         {0x0000, 0x8000, 0xFC00, 0xC210}},
        {"r5g6b5 keyed gains alpha", Format::R5G6B5, 0xFF000000, Format::A1R5G5B5,
         {0x0000, 0x8000, 0xFC00, 0xC210}},
        {"a4r4g4b4", Format::A4R4G4B4, 0, Format::A4R4G4B4, {0xF000, 0xF000, 0xFF00, 0x8888}},
        {"key absent from picture", Format::A8R8G8B8, 0xFF123456, Format::A8R8G8B8,
         {0xFF000000, 0xFF000001, 0xFFFF0000, 0x80808080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        image::TextureRequest request;
        request.levels = 1;
        request.format = c.requested;
        request.colorKey = c.key;
        display::Texture* texture = nullptr;
        ASSERT_EQ(image::loadTextureFromFile(&device, path, request, &texture), display::kOk);
        // Stops the test on a wrong format, since the word size below is chosen from the expected
        // one; reading 4 bytes per texel from a 16-bit row would run past its end.
        ASSERT_EQ(texture->format(), c.produced);
        const bool wide = display::bytesPerPixel(c.produced) == 4;
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(wide ? raw32(texture, x, 0) : raw16(texture, x, 0), c.expected[x])
                << std::hex << "pixel " << x;
    }
}

// Checks that shrinking a JPEG still picks the texels that the point rule names, however the
// loader gets there.
TEST_F(TextureLoaderTest, SmallTextureOfALargeJpegSamplesByThePointRule) {
    // 640 x 480 into 256 x 256: texel (x, y) takes source (2.5x, 1.875y) floored. The
    // source is red in columns below 320 and blue beyond, black in rows below 240.
    std::vector<uint32_t> source(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            source[static_cast<size_t>(y * 640 + x)] = y < 240 ? 0 : (x < 320 ? 0xFF0000 : 0x0000FF);
    const std::string path = folder.file("big.jpg");
    ASSERT_TRUE(testpictures::writeBytes(path, testpictures::encodeJpeg(640, 480, source)));
    image::TextureRequest request;
    request.width = 256;
    request.height = 256;
    request.levels = 1;
    // Five or six bits per channel leave room for small JPEG errors, which lets the checks compare
    // exact words.
    request.format = Format::R5G6B5;
    display::Texture* texture = nullptr;
    ASSERT_EQ(image::loadTextureFromFile(&device, path, request, &texture), display::kOk);
    // Texel 100 samples column 250 (red), texel 140 column 350 (blue), row 200 source row 375.
    EXPECT_EQ(raw16(texture, 100, 200), 0xF800);
    EXPECT_EQ(raw16(texture, 140, 200), 0x001F);
    // Row 100 samples source row 187, from 187.5 floored, which lies in the black upper part. The
    // sampled points stay well away from the colour borders, where JPEG blurs most.
    EXPECT_EQ(raw16(texture, 100, 100), 0x0000);
}

// Three ways to fail: a file that does not exist, a JPEG cut to two thirds, and plain text under a
// .png name. Each must leave the texture pointer null and give a message.
TEST_F(TextureLoaderTest, FailuresCreateNoTextureAndSayWhy) {
    std::vector<uint32_t> pixels(32 * 32, 0x00808080);
    const std::vector<uint8_t> jpeg = testpictures::encodeJpeg(32, 32, pixels, false, 90);
    const std::string truncated = folder.file("cut.jpg");
    ASSERT_TRUE(testpictures::writeBytes(
        truncated, std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3)));
    const std::string text = folder.file("notes.png");
    ASSERT_TRUE(testpictures::writeBytes(text, {'h', 'e', 'l', 'l', 'o'}));

    for (const std::string& path : {folder.file("missing.png"), truncated, text}) {
        SCOPED_TRACE(path);
        display::Texture* texture = nullptr;
        std::string error;
        // Accepts any failing code, so the test does not tie the loader to a particular one.
        EXPECT_TRUE(display::failed(
            image::loadTextureFromFile(&device, path, image::TextureRequest{}, &texture, &error)));
        EXPECT_EQ(texture, nullptr);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
