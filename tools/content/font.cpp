/*
 * Finds a font file through fontconfig and renders single characters from it with FreeType. A
 * successful open comes first: it sets the face and pixel size that the rendering and metric
 * methods share. Without a face they return an empty glyph or zero.
 */
#include "font.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>

namespace content {

namespace {

std::string findFontFile(const std::string& pattern) {
    std::string path;
    FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!query) return path;
    FcConfigSubstitute(nullptr, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, query, &result);
    FcChar8* file = nullptr;
    // The string belongs to the matched pattern, so it is copied into path before the pattern is
    // destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(query);
    return path;
}

}  // namespace

Font::~Font() {
    // The face goes first, because FT_Done_FreeType also frees the faces of its library.
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

bool Font::open(const std::string& pattern, int pixelHeight) {
    std::string file = findFontFile(pattern);
    if (file.empty() || FT_Init_FreeType(&library_) != 0 || FT_New_Face(library_, file.c_str(), 0, &face_) != 0) {
        std::fprintf(stderr, "showreel-content: no font for \"%s\"\n", pattern.c_str());
        return false;
    }
    return FT_Set_Pixel_Sizes(face_, 0, pixelHeight) == 0;
}

GlyphBitmap Font::render(char c) const {
    GlyphBitmap glyph;
    // The cast keeps characters above 127 from turning into huge codes where char is signed.
    if (!face_ || FT_Load_Char(face_, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0) return glyph;
    const FT_GlyphSlot slot = face_->glyph;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.height = static_cast<int>(slot->bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // Advances are in 1/64 pixel, so 704 becomes 11.
    glyph.advance = static_cast<int>(slot->advance.x >> 6);
    glyph.coverage.resize(size_t(glyph.width) * glyph.height);
    // Source rows are pitch bytes apart, which can exceed the width; the copy packs them tightly.
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
            glyph.coverage[size_t(y) * glyph.width + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return glyph;
}

int Font::ascender() const { return face_ ? static_cast<int>(face_->size->metrics.ascender >> 6) : 0; }
// FreeType gives the descender as negative below the baseline; -320 becomes 5 here.
int Font::descender() const { return face_ ? static_cast<int>(-(face_->size->metrics.descender >> 6)) : 0; }

int Font::measure(const std::string& text) const {
    int width = 0;
    for (char c : text) width += render(c).advance;
    return width;
}

}  // namespace content
