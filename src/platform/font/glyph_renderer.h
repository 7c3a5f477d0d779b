// TrueType glyph rendering for the system font: a face found by family name, rendered white
// on black with antialiasing at a pixel height, one character at a time, into a caller's
// 32-bit buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace font {

// The size a character takes as one piece of text: its advance and the face's line height.
struct GlyphExtent {
    int width = 0;
    int height = 0;
};

class GlyphRenderer {
public:
    GlyphRenderer();
    ~GlyphRenderer();
    GlyphRenderer(const GlyphRenderer&) = delete;
    GlyphRenderer& operator=(const GlyphRenderer&) = delete;

    // Finds the face of family (through the system's font configuration, so a family that is
    // not installed resolves to a metric-compatible one) and sizes it so that its em square
    // is pixelHeight pixels high. False, with a reason, when no face can be loaded.
    bool open(const std::string& family, int pixelHeight, bool bold, bool italic,
              std::string* error = nullptr);
    bool isOpen() const;
    // The file of the face in use (empty before open).
    const std::string& facePath() const;

    GlyphExtent measure(char32_t character) const;
    // Fills the character's cell (its extent) at (x, y) with black and draws the character
    // white on it: each pixel becomes 0x00GGGGGG with G the glyph coverage. Pixels outside
    // the buffer are left alone. pitch is in pixels.
    void render(char32_t character, uint32_t* pixels, int bufferWidth, int bufferHeight,
                int pitch, int x, int y) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace font
