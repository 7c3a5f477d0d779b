// The bitmap font: a key map tells, for each character, where its glyph lies on a glyph sheet
// (an ordinary picture attached by "setfont") and how wide it is. Texts are drawn as a row of
// blended quads, one per character, from a pen position; glyphs off screen cost nothing.
//
// Key-map file: a header of six words (label, sheet width, label, sheet height, label, glyph
// height, all in pixels), then one line per character: the character itself as the line's
// first byte, then the glyph's x, y and width in sheet pixels; the rest of the line is ignored.
// Only character codes 1 to 127 are used; other codes are ignored in the file and in texts.
#pragma once

#include <string>

#include "util/event_list.h"

class Picture;

struct GlyphCell {
    double u = 0.0;
    double v = 0.0;
};

class KeyMap : public TimelineEvent {
public:
    static constexpr int kTableSize = 256;

    KeyMap() = default;
    explicit KeyMap(std::string keyMapName) : registryName(std::move(keyMapName)) {}

    const char* name() const override { return registryName.c_str(); }

    // Reads the file and parses it; false only when the file cannot be read.
    bool load(const std::string& filePath);
    // Parses key-map text (the whole file) into the tables; nothing in it is validated.
    void parse(const std::string& text);

    // Draws text with its pen's top-left corner at (x, y) and glyph height h, all fractions of
    // the screen (x of its width, y and h of its height), at intensity 0..1. A key map without
    // a sheet draws nothing.
    void drawText(double x, double y, double h, double intensity, const char* text);

    std::string source;                // the whole key-map file
    GlyphCell cells[kTableSize];       // top-left corner of each glyph, fractions of the sheet
    double advance[kTableSize] = {};   // glyph width, fraction of the sheet width; 0 = absent
    double lineHeight = 0.0;           // glyph height, fraction of the sheet height; never 1.0
    Picture* picture = nullptr;        // the glyph sheet, set by "setfont"
    int sheetWidth = 0;
    int sheetHeight = 0;
    std::string registryName;
};
