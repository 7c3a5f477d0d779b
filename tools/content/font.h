#pragma once
// TrueType text for the pictures and the glyph sheet (FreeType, with the face found by fontconfig).

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace content {

struct GlyphBitmap {
    int width = 0, height = 0;  // bitmap size in pixels
    int left = 0, top = 0;      // offset of the bitmap from the pen, top measured up from the baseline
    int advance = 0;            // pen advance in pixels
    std::vector<unsigned char> coverage;
};

class Font {
public:
    Font() = default;
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Finds the face for a fontconfig pattern such as "Liberation Sans:bold".
    bool open(const std::string& pattern, int pixelHeight);
    GlyphBitmap render(char c) const;
    int ascender() const;
    int descender() const;
    // Width of a line of text in pixels (sum of advances, with kerning left out).
    int measure(const std::string& text) const;

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace content
