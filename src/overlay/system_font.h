// The system font: plain text in pixel coordinates from a TrueType face rendered once into a
// glyph sheet. It needs no asset files, so it can show the loading progress while assets
// load. It keeps its own vertex buffer and restores every device state it changes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display/device.h"

class SystemFont {
public:
    static constexpr uint32_t kBold = 0x1;
    static constexpr uint32_t kItalic = 0x2;
    // drawText option: sample the sheet with linear filtering.
    static constexpr uint32_t kFilterLinear = 0x4;
    static constexpr int kFirstChar = 32;
    static constexpr int kGlyphSlots = 96;        // characters 32..127
    static constexpr int kBufferVertices = 300;   // 50 glyphs
    static constexpr int kVertexBytes = 28;

    SystemFont(const std::string& face, uint32_t points, uint32_t fontOptions);
    ~SystemFont() = default;
    SystemFont(const SystemFont&) = delete;
    SystemFont& operator=(const SystemFont&) = delete;

    // Renders characters 32..126 into an A4R4G4B4 sheet. Negative on failure (no texture,
    // no face found); the font then draws nothing.
    int createGlyphTexture(display::Device* targetDevice);
    // Creates the vertex buffer and records the saved and drawing state blocks.
    int createDrawingResources();
    // Draws text with its top-left corner at pixel (x, y) in colour (ARGB). Line feeds go
    // back to x one line lower; other control characters are skipped.
    int drawText(float x, float y, uint32_t colour, const char* text, uint32_t drawOptions = 0);

    std::string faceName;
    uint32_t pointSize = 0;
    uint32_t options = 0;
    display::Device* device = nullptr;
    display::Texture* glyphTexture = nullptr;
    display::VertexBuffer* vertexBuffer = nullptr;
    uint32_t sheetWidth = 0;
    uint32_t sheetHeight = 0;
    float textScale = 1.0f;
    float glyphCoords[kGlyphSlots][4] = {};  // left, top, right, bottom texture coordinates
    display::StateBlock* savedStates = nullptr;
    display::StateBlock* drawStates = nullptr;

private:
    void recordDrawingStates();
};
