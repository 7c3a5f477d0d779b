// Decoding every PNG layout and JPEG into ARGB words, and refusing broken files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/picture_files.h"
#include "platform/image/image_decoder.h"

namespace {

using testpictures::PngSpec;

// Reads the whole file into memory and hands the bytes to decodeImage, so the tests cover the same
// in-memory path that the broken-file cases call directly. The ok pointer is written
// unconditionally and must not be null; error is passed on as given. The image is returned even
// when decoding fails, so a caller has to look at ok first.
image::Image decodeFile(const std::string& path, bool* ok, std::string* error = nullptr) {
    const std::vector<uint8_t> bytes = testpictures::readBytes(path);
    image::Image decoded;
    *ok = image::decodeImage(bytes.data(), bytes.size(), decoded, error);
    return decoded;
}

// One PNG to write and the result it must decode to: layout goes to the PNG writer, while expected
// and hasAlpha are compared with the decoded image.
struct PngCase {
    const char* label;
    PngSpec layout;
    std::vector<uint32_t> expected;  // 0xAARRGGBB, row after row
    bool hasAlpha;
};

// Builds the table with raw sample bytes on one side and the finished words on the other, so the
// expected values do not depend on the decoder. Each label also becomes the name of the file that
// the test writes.
std::vector<PngCase> pngCases() {
    std::vector<PngCase> cases;
    {
        PngSpec s;
        s.width = 2, s.height = 1, s.colourType = PNG_COLOR_TYPE_RGB;
        // Three bytes per pixel in the order R, G, B: 12 34 56 becomes 0xFF123456, with the
        // missing alpha filled in as FF.
        s.rows = {{0x12, 0x34, 0x56, 0xFF, 0x00, 0x80}};
        cases.push_back({"rgb8", s, {0xFF123456, 0xFFFF0080}, false});
    }
    {
        PngSpec s;
        s.width = 2, s.height = 1, s.colourType = PNG_COLOR_TYPE_RGBA;
        // The first pixel has alpha 0 and still has to keep its colour, giving 0x00123456. Colours
        // are neither cleared nor multiplied by alpha.
        s.rows = {{0x12, 0x34, 0x56, 0x00, 0xAA, 0xBB, 0xCC, 0x80}};
        cases.push_back({"rgba8", s, {0x00123456, 0x80AABBCC}, true});
    }
    {
        PngSpec s;
        s.width = 3, s.height = 1, s.colourType = PNG_COLOR_TYPE_GRAY;
        s.rows = {{0x00, 0x7F, 0xFF}};
        cases.push_back({"grey8", s, {0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF}, false});
    }
    {
        PngSpec s;
        s.width = 2, s.height = 1, s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        // Each pixel is a grey byte followed by an alpha byte: C0 20 repeats the grey in all three
        // channels and gives 0x20C0C0C0.
        s.rows = {{0x40, 0xFF, 0xC0, 0x20}};
        cases.push_back({"grey-alpha8", s, {0xFF404040, 0x20C0C0C0}, true});
    }
    {
        PngSpec s;
        s.width = 4, s.height = 1, s.colourType = PNG_COLOR_TYPE_GRAY, s.bitDepth = 2;
        // 0x1B is 00 01 10 11 in binary, four pixels in one byte with the leftmost in the high
        // bits. Levels 0 to 3 stretch to the full range in steps of 0x55.
        s.rows = {{0x1B}};  // levels 0, 1, 2, 3
        cases.push_back({"grey2", s, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}, false});
    }
    {
        PngSpec s;
        s.width = 3, s.height = 1, s.colourType = PNG_COLOR_TYPE_PALETTE;
        s.palette = {{0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x10, 0x20, 0x30}};
        // The indices are out of order, so a decoder that returned the palette in sequence would
        // not pass.
        s.rows = {{2, 0, 1}};
        cases.push_back({"palette8", s, {0xFF102030, 0xFFFF0000, 0xFF00FF00}, false});
    }
    {
        PngSpec s;
        s.width = 3, s.height = 1, s.colourType = PNG_COLOR_TYPE_PALETTE, s.bitDepth = 4;
        s.palette = {{0xFF, 0x00, 0x00}, {0x00, 0x00, 0xFF}, {0x10, 0x20, 0x30}};
        // Two alpha values for three palette entries: indices 0 and 1 get 00 and 80, and index 2,
        // which has none, must come out opaque.
        s.trns = {0x00, 0x80};
        s.rows = {{0x01, 0x20}};  // indices 0, 1, 2
        cases.push_back({"palette4-trns", s, {0x00FF0000, 0x800000FF, 0xFF102030}, true});
    }
    {
        PngSpec s;
        s.width = 2, s.height = 1, s.colourType = PNG_COLOR_TYPE_RGB, s.bitDepth = 16;
        // Both bytes of each 16-bit sample are equal, so 0x8080 becomes 0x80 whether the decoder
        // drops the low byte or scales by 257.
        s.rows = {{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0x33, 0x33}};
        cases.push_back({"rgb16", s, {0xFFFF0080, 0xFF00FF33}, false});
    }
    {
        PngSpec s;
        s.width = 2, s.height = 1, s.colourType = PNG_COLOR_TYPE_GRAY, s.bitDepth = 16;
        s.rows = {{0x00, 0x00, 0xC0, 0xC0}};
        cases.push_back({"grey16", s, {0xFF000000, 0xFFC0C0C0}, false});
    }
    {
        PngSpec s;
        s.width = 1, s.height = 1, s.colourType = PNG_COLOR_TYPE_RGBA, s.bitDepth = 16;
        // Alpha is FFFF, fully opaque, yet hasAlpha is expected to be true: the flag follows the
        // file's layout and not the values found in it.
        s.rows = {{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}};
        cases.push_back({"rgba16", s, {0xFFFF0000}, true});
    }
    {
        // Adam7 spreads a 9 x 9 picture over all seven passes.
        PngSpec s;
        s.width = 9, s.height = 9, s.colourType = PNG_COLOR_TYPE_RGB, s.interlaced = true;
        std::vector<uint32_t> expected;
        for (int y = 0; y < 9; ++y) {
            std::vector<uint8_t> row;
            for (int x = 0; x < 9; ++x) {
                // The largest value is 8 * 28 = 224, so the products fit a byte. Every position
                // gets its own colour, which exposes a pixel put in the wrong place: (2, 3) gives
                // r 56, g 84, b 21, the word 0xFF385415.
                const uint8_t r = static_cast<uint8_t>(x * 28), g = static_cast<uint8_t>(y * 28);
                const uint8_t b = static_cast<uint8_t>((x * 9 + y) & 0xFF);
                row.insert(row.end(), {r, g, b});
                expected.push_back(0xFF000000u | (r << 16) | (g << 8) | b);
            }
            s.rows.push_back(row);
        }
        cases.push_back({"rgb8-interlaced", s, expected, false});
    }
    return cases;
}

TEST(PngDecode, EveryLayoutGivesArgbWords) {
    testpictures::TempFolder folder;
    for (const PngCase& c : pngCases()) {
        SCOPED_TRACE(c.label);
        const std::string path = folder.file(std::string(c.label) + ".png");
        ASSERT_TRUE(testpictures::writePng(path, c.layout));
        bool ok = false;
        std::string error;
        const image::Image decoded = decodeFile(path, &ok, &error);
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(decoded.width, c.layout.width);
        EXPECT_EQ(decoded.height, c.layout.height);
        EXPECT_EQ(decoded.hasAlpha, c.hasAlpha);
        // Has to be an ASSERT, because the loop below indexes both vectors by the expected size.
        ASSERT_EQ(decoded.pixels.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(decoded.pixels[i], c.expected[i]) << "pixel " << i << std::hex << " got "
                                                        << decoded.pixels[i];
    }
}

// JPEG is lossy, so each channel may differ from its source by up to 3, while alpha must be
// exactly FF. One flat colour per picture keeps the compression error small.
TEST(JpegDecode, ColourAndGreyDecodeCloseToTheirSource) {
    struct Case {
        const char* label;
        bool grey;
        uint32_t colour;
    };
    const Case cases[] = {{"colour", false, 0x00C04020}, {"grey", true, 0x00000090}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint32_t> source(16 * 8, c.colour);
        const std::vector<uint8_t> bytes = testpictures::encodeJpeg(16, 8, source, c.grey);
        image::Image decoded;
        std::string error;
        ASSERT_TRUE(image::decodeImage(bytes.data(), bytes.size(), decoded, &error)) << error;
        EXPECT_EQ(decoded.width, 16);
        EXPECT_EQ(decoded.height, 8);
        EXPECT_FALSE(decoded.hasAlpha);
        // A grey source carries its level in the low byte only; the multiplication copies it into
        // all three channels, 0x90 becoming 0x909090.
        const uint32_t want = c.grey ? (c.colour & 0xFF) * 0x010101u : c.colour;
        for (uint32_t pixel : decoded.pixels) {
            EXPECT_EQ(pixel >> 24, 0xFFu);
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF),
                            static_cast<int>((want >> shift) & 0xFF), 3);
        }
    }
}

// Each kind of damage must give a false result, a message and no pixels. The damaged inputs are
// cut from files that were encoded whole.
TEST(PictureDecode, BrokenFilesFailWithAReason) {
    std::vector<uint32_t> gradient(64 * 64);
    for (size_t i = 0; i < gradient.size(); ++i)
        gradient[i] = static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFF);
    const std::vector<uint8_t> jpeg = testpictures::encodeJpeg(64, 64, gradient, false, 90);

    testpictures::TempFolder folder;
    const std::string pngPath = folder.file("whole.png");
    ASSERT_TRUE(testpictures::writeArgbPng(pngPath, 64, 64, gradient, false));
    const std::vector<uint8_t> png = testpictures::readBytes(pngPath);

    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    // The cuts stop at different depths: inside the data, right after the first bytes, and after
    // the 8-byte PNG signature with no chunk following. The last two entries match neither format,
    // and the empty one passes a size of 0.
    const Case cases[] = {
        {"truncated JPEG", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"JPEG header only", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 4)},
        {"truncated PNG", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"not a picture", {'B', 'M', 0, 0, 1, 2, 3}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        image::Image decoded;
        std::string error;
        EXPECT_FALSE(image::decodeImage(c.bytes.data(), c.bytes.size(), decoded, &error));
        EXPECT_FALSE(error.empty());
        // A failed decode must not hand back the part of the picture it had already read.
        EXPECT_TRUE(decoded.pixels.empty());
    }
}

}  // namespace

namespace {

// The CRC-32 that PNG chunks carry, worked out bit by bit over the bytes from index from to the
// end. An empty range gives 0.
uint32_t crc32Of(const std::vector<uint8_t>& bytes, size_t from) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        // The subtraction turns the low bit into a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// PNG stores its numbers with the highest byte first: 30000 is 0x7530 and is appended as 00 00 75
// 30.
void appendBigEndian(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

TEST(PictureDecode, OversizedHeadersAreRefusedBeforeDecoding) {
    // A valid PNG header announcing 30000 x 30000 RGBA pixels, then the start of the data.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendBigEndian(png, 13);
    // Taken after the length field, because a chunk's CRC covers its type and data but not its
    // length.
    const size_t chunkStart = png.size();
    png.insert(png.end(), {'I', 'H', 'D', 'R'});
    appendBigEndian(png, 30000);
    appendBigEndian(png, 30000);
    // Bit depth 8, colour type 6 for RGBA, then compression, filter and interlace methods, all 0.
    // With the two sizes this makes the 13 bytes announced above.
    png.insert(png.end(), {8, 6, 0, 0, 0});
    appendBigEndian(png, crc32Of(std::vector<uint8_t>(png.begin() + chunkStart, png.end()), 0));
    appendBigEndian(png, 2);
    const size_t dataStart = png.size();
    png.insert(png.end(), {'I', 'D', 'A', 'T', 0x78, 0x9C});
    appendBigEndian(png, crc32Of(std::vector<uint8_t>(png.begin() + dataStart, png.end()), 0));

    // A JPEG whose frame header announces 30000 x 30000.
    std::vector<uint32_t> pixels(8 * 8, 0x00102030);
    std::vector<uint8_t> jpeg = testpictures::encodeJpeg(8, 8, pixels);
    // Testing i + 8 keeps the furthest byte written below inside the vector. If no marker were
    // found the file would stay a normal 8 x 8 JPEG, and the refusal expected below would fail.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // start of frame: length, precision, h, w
            jpeg[i + 5] = 30000 >> 8, jpeg[i + 6] = 30000 & 0xFF;
            jpeg[i + 7] = 30000 >> 8, jpeg[i + 8] = 30000 & 0xFF;
            break;
        }
    }

    for (const std::vector<uint8_t>* bytes : {&png, &jpeg}) {
        image::Image decoded;
        std::string error;
        EXPECT_FALSE(image::decodeImage(bytes->data(), bytes->size(), decoded, &error));
        // Both files also lack the pixel data for their announced size, so a mere failure would
        // prove little. The wording shows that the size itself was the reason.
        EXPECT_NE(error.find("too large"), std::string::npos) << error;
    }
}

}  // namespace
