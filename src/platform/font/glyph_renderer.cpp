/*
 * Turns a family name and style into a loaded FreeType face, then measures or draws single
 * characters with it. Opening asks fontconfig for a face file, loads and sizes it, and keeps the
 * rounded line metrics for later calls. Measuring and drawing both go through one loader that
 * fills the face's single glyph slot, so each load overwrites the last and its values must be read
 * before the next. Until an open succeeds, measuring gives a zero extent and drawing does nothing.
 */
#include "platform/font/glyph_renderer.h"

#include <algorithm>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

namespace font {
namespace {

void setError(std::string* error, const std::string& reason) {
    if (error) *error = reason;
}

// Asks the font configuration for the best face of family with the wanted style. Returns
// the face file, its index in the file and whether the face must be emboldened by us.
bool matchFace(const std::string& family, bool bold, bool italic, std::string& file, int& index,
               bool& embolden) {
    // Repeated calls are harmless: fontconfig returns at once when it is already initialised.
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before the match: the first applies the configured aliases and
    // rules, the second fills in properties still unset. The match is the closest face, so its
    // family may differ from the one asked for.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        // The string belongs to the match pattern, so it is copied before that pattern is
        // destroyed below.
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        FcBool synthetic = FcFalse;
        embolden = FcPatternGetBool(match, FC_EMBOLDEN, 0, &synthetic) == FcResultMatch &&
                   synthetic == FcTrue;
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace

// Owns the FreeType handles. The face is released before the library that created it, and either
// may be null after an open that stopped early.
struct GlyphRenderer::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string path;
    bool embolden = false;
    int ascent = 0;
    int descent = 0;

    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    // Loads the character's glyph into the face's slot; rendered to coverage when asked.
    bool load(char32_t character, bool renderCoverage) const {
        // A character the face lacks gives index 0, so the face's missing-glyph shape is loaded
        // instead of failing.
        const FT_UInt index = FT_Get_Char_Index(face, character);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
        // Emboldening has to come before rasterising, as it thickens the outline; it can also
        // widen the advance, which is why measuring loads through here too.
        if (embolden) FT_GlyphSlot_Embolden(face->glyph);
        if (renderCoverage && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return false;
        return true;
    }
};

GlyphRenderer::GlyphRenderer() : impl_(std::make_unique<Impl>()) {}
GlyphRenderer::~GlyphRenderer() = default;

bool GlyphRenderer::open(const std::string& family, int pixelHeight, bool bold, bool italic,
                         std::string* error) {
    // Starting from a fresh state drops the earlier face even when this open then fails, so a
    // failed reopen leaves nothing open.
    impl_ = std::make_unique<Impl>();
    if (pixelHeight <= 0) {
        setError(error, "font height must be positive");
        return false;
    }
    std::string file;
    int index = 0;
    bool embolden = false;
    if (!matchFace(family, bold, italic, file, index, embolden)) {
        setError(error, "no font face found for " + family);
        return false;
    }
    if (FT_Init_FreeType(&impl_->library) != 0) {
        setError(error, "the font library could not start");
        return false;
    }
    if (FT_New_Face(impl_->library, file.c_str(), index, &impl_->face) != 0) {
        impl_->face = nullptr;
        setError(error, "the font face " + file + " could not be loaded");
        return false;
    }
    if (FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        setError(error, "the font face " + file + " cannot be sized");
        FT_Done_Face(impl_->face);
        // Cleared so that the destructor does not release the face a second time and isOpen()
        // reports false.
        impl_->face = nullptr;
        return false;
    }
    impl_->path = file;
    impl_->embolden = embolden;
    const FT_Size_Metrics& metrics = impl_->face->size->metrics;
    // Metrics are in 1/64 pixel and round up so the cell holds the full line: an ascender of 912
    // (14.25 pixels) gives 15. The descender is negative below the baseline, so it is negated
    // first: -224 gives 4.
    impl_->ascent = static_cast<int>((metrics.ascender + 63) >> 6);
    impl_->descent = static_cast<int>((-metrics.descender + 63) >> 6);
    return true;
}

bool GlyphRenderer::isOpen() const { return impl_->face != nullptr; }

const std::string& GlyphRenderer::facePath() const { return impl_->path; }

GlyphExtent GlyphRenderer::measure(char32_t character) const {
    GlyphExtent extent;
    if (!impl_->face) return extent;
    extent.height = impl_->ascent + impl_->descent;
    // The advance rounds to the nearest pixel: 480 (7.5 pixels) gives 8. If the glyph cannot be
    // loaded, the width stays 0 but the line height is still returned.
    if (impl_->load(character, false))
        extent.width = static_cast<int>((impl_->face->glyph->advance.x + 32) >> 6);
    return extent;
}

void GlyphRenderer::render(char32_t character, uint32_t* pixels, int bufferWidth,
                           int bufferHeight, int pitch, int x, int y) const {
    if (!impl_->face || !pixels) return;
    // Measuring fills the glyph slot without rendering it, so the glyph is loaded again below for
    // its coverage.
    const GlyphExtent cell = measure(character);
    for (int row = std::max(0, y); row < std::min(bufferHeight, y + cell.height); ++row)
        for (int column = std::max(0, x); column < std::min(bufferWidth, x + cell.width); ++column)
            pixels[static_cast<size_t>(row) * pitch + column] = 0;
    if (!impl_->load(character, true)) return;
    const FT_GlyphSlot slot = impl_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int left = x + slot->bitmap_left;
    // bitmap_top counts upwards from the baseline, which lies ascent rows below y. With y 10,
    // ascent 15 and bitmap_top 11, the first bitmap row lands on row 14.
    const int top = y + impl_->ascent - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int targetY = top + static_cast<int>(row);
        if (targetY < 0 || targetY >= bufferHeight) continue;
        const unsigned char* source = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int targetX = left + static_cast<int>(column);
            if (targetX < 0 || targetX >= bufferWidth) continue;
            uint32_t& target = pixels[static_cast<size_t>(targetY) * pitch + targetX];
            // Overhangs into a neighbour's cell keep the brighter of the two.
            const uint32_t level = std::max<uint32_t>(source[column], target & 0xFF);
            // Copies the level into the three colour bytes and leaves the top byte 0: 0x80 becomes
            // 0x00808080.
            target = level * 0x010101u;
        }
    }
}

}  // namespace font
