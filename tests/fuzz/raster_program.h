// The byte program the raster fuzz target runs on every raster path: how its bytes are read,
// and a writer for the seed programs. Each operation starts with one byte (taken modulo
// kOpCount) and reads what it needs after it; bytes past the end of the input read as 0, and
// the program ends where the input ends or after kMaxOps operations.
//
//   RenderState    state (modulo Count + 1, so one past the last), value
//   StageState     stage (modulo 3: one stage past the last), state (modulo Count + 1), value
//   MakeTexture    shape (kTextureShapes), format (kColourFormats), fill, fill data
//   SetTexture     stage (modulo 3), texture (modulo textures + 1: the last one is none)
//   MakeTarget     shape (kTargetShapes), format (kColourFormats), depth (none, D24S8, D16,
//                  D24S8 one pixel larger each way)
//   SetTarget      target (0 the back buffer, k the k-th made), with-depth flag
//   Clear          flags (& 7), colour (4 bytes), z (a float)
//   Draw           type (point, line, triangle list), layout (kLayouts), primitive count,
//                  vertices (x, y, z, rhw, then what the layout holds of diffuse, specular, u, v)
//   ShowDefaults   no operands: the show's default states
//   Copy           source (0 the back buffer, k the k-th target), destination (the same, then
//                  the textures), rect (left, top, right, bottom) and point (x, y), a byte each
//
// A state value: one byte v; v < 0xF0 gives v modulo the state's meaningful range plus two
// (so each state also gets a value just past its range), 0xF0 and above four raw bytes.
// A float: one byte t; t < 0xD0 is fine-grained within the operand's usual range (with the
// next byte), 0xD0..0xDF one of kSpecialFloats, 0xE0 and above four raw bytes (any bits:
// NaN, infinities, denormals). Multi-byte values are little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/display/device.h"

namespace rasterfuzz {

enum Op : uint8_t {
    kRenderState,
    kStageState,
    kMakeTexture,
    kSetTexture,
    kMakeTarget,
    kSetTarget,
    kClear,
    kDraw,
    kShowDefaults,
    kCopy,
    kOpCount
};

constexpr int kMaxOps = 48;
constexpr int kMaxTextures = 6;
constexpr int kMaxTargets = 3;
constexpr int kMaxVertices = 36;  // per draw
constexpr int kBackBufferWidth = 64;
constexpr int kBackBufferHeight = 48;

struct Shape {
    int width, height;
};
constexpr Shape kTextureShapes[] = {{1, 1}, {3, 200}, {13, 7}, {256, 16}, {2, 2},
                                    {8, 8}, {64, 64}, {1, 5},  {16, 1},   {32, 32}};
constexpr Shape kTargetShapes[] = {{64, 48}, {13, 7}, {1, 1}, {32, 32}, {80, 20}, {7, 60}};

constexpr display::Format kColourFormats[] = {display::Format::A8R8G8B8, display::Format::X8R8G8B8,
                                              display::Format::R5G6B5, display::Format::A1R5G5B5,
                                              display::Format::A4R4G4B4};
constexpr int kFormatCount = static_cast<int>(std::size(kColourFormats));

// How a texture's texels are filled: raw bytes from the input repeated over the texture,
// one colour, two colours in a checkerboard of 1 x 1 texels, or clear texels with one inked
// column and row (the shape text and sprites have).
enum Fill : uint8_t { kFillBytes, kFillSolid, kFillChecker, kFillInk, kFillCount };

inline float specialFloat(int index) {
    const float values[16] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1e30f,
                              -1e30f,
                              std::numeric_limits<float>::denorm_min(),
                              -0.0f,
                              std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::lowest(),
                              std::numeric_limits<float>::min(),
                              0.5f,
                              1.0f,
                              8388608.0f,    // 2^23: the last float with a fraction bit
                              16777217.0f,   // rounds to 2^24
                              -1.0f / 65536.0f,
                              0.99999994f};  // largest float below 1
    return values[index & 15];
}

// Reads the input front to back; past the end every read is 0.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return at_ >= size_; }
    uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(u8()) << (8 * i);
        return v;
    }
    // A float whose fine-grained form lies in [low, high].
    float f32(float low, float high) {
        const uint8_t tag = u8();
        if (tag >= 0xE0) {
            const uint32_t bits = u32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        if (tag >= 0xD0) return specialFloat(tag - 0xD0);
        const uint32_t fine = (static_cast<uint32_t>(tag) << 8) | u8();
        return low + (high - low) * static_cast<float>(fine) / static_cast<float>(0xD000 - 1);
    }
    // A state value: modulo range + 2 below 0xF0, else raw.
    uint32_t value(uint32_t range) {
        const uint8_t v = u8();
        return v < 0xF0 ? v % (range + 2) : u32();
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Writes programs in the form ByteReader reads (for the seeds).
class ProgramWriter {
public:
    std::string bytes;

    ProgramWriter& u8(uint32_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    ProgramWriter& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(v >> (8 * i));
        return *this;
    }
    // A value that ByteReader::f32(low, high) reads back (to within its grain).
    ProgramWriter& fine(float value, float low, float high) {
        float t = (value - low) / (high - low);
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const uint32_t fine = static_cast<uint32_t>(t * static_cast<float>(0xD000 - 1) + 0.5f);
        return u8(fine >> 8).u8(fine);
    }
    ProgramWriter& raw(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return u8(0xE0).u32(bits);
    }
    ProgramWriter& special(int index) { return u8(0xD0 + index); }

    ProgramWriter& renderState(display::RenderState state, uint32_t value) {
        return u8(kRenderState).u8(static_cast<uint32_t>(state)).u8(0xF0).u32(value);
    }
    ProgramWriter& stageState(int stage, display::TextureStageState state, uint32_t value) {
        return u8(kStageState).u8(stage).u8(static_cast<uint32_t>(state)).u8(0xF0).u32(value);
    }
};

// Vertex layouts a draw may use: the format it sets and the stride it draws with.
struct Layout {
    uint32_t fvf;
    int stride;
};
constexpr Layout kLayouts[] = {{display::kFvfScreenVertex, 32},
                               {display::kFvfFontVertex, 28},
                               {display::kFvfScreenVertex, 36},
                               {display::kFvfXyzRhw | display::kFvfDiffuse, 20},
                               {display::kFvfXyzRhw | display::kFvfTex1, 24}};
constexpr int kLayoutCount = static_cast<int>(std::size(kLayouts));

// Operand ranges of the fine-grained floats.
constexpr float kXLow = -16.0f, kXHigh = 96.0f;
constexpr float kYLow = -16.0f, kYHigh = 80.0f;
constexpr float kZLow = -0.25f, kZHigh = 1.25f;
constexpr float kRhwLow = 0.0f, kRhwHigh = 4.0f;
constexpr float kUvLow = -2.5f, kUvHigh = 3.5f;

}  // namespace rasterfuzz
