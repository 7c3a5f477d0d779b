/*
 * Loads a bitmap font description and draws text with it, one quad per character. Parsing turns
 * pixel measures into fractions of the sheet, kept in tables indexed by character code, and
 * drawText turns those into fractions of the screen. The picture must be attached before drawText
 * has any effect, and an advance of 0 marks a character as absent.
 */
#include "overlay/key_map.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "pictures/picture.h"
#include "platform/files/files.h"

namespace {

// The bitmap font's glyph widths are given for a 4:3 screen (height / width = 0.75).
constexpr double kScreenAspect = 0.75;
constexpr int kFirstUsable = 1;
constexpr int kLastUsable = 127;

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A cursor over NUL-terminated text that never reads past its end.
struct TextCursor {
    // end points at the terminating NUL, which must stay readable: strtod in number relies on it
    // to stop.
    const char* at;
    const char* end;

    bool done() const { return at >= end; }
    void skipBlanks() {
        while (!done() && isBlank(*at)) ++at;
    }
    std::string word() {
        skipBlanks();
        const char* start = at;
        while (!done() && !isBlank(*at)) ++at;
        return std::string(start, at);
    }
    // A number after optional whitespace; 0 when none can be read (the cursor stays).
    double number() {
        skipBlanks();
        char* stop = nullptr;
        const double value = std::strtod(at, &stop);
        if (stop == at) return 0.0;
        at = stop > end ? end : stop;
        return value;
    }
    void skipLine() {
        while (!done() && *at != '\n') ++at;
        if (!done()) ++at;
    }
};

}  // namespace

bool KeyMap::load(const std::string& filePath) {
    std::vector<uint8_t> bytes;
    if (!files::readWholeFile(filePath, bytes)) return false;
    parse(std::string(bytes.begin(), bytes.end()));
    return true;
}

// Table entries are only added or overwritten: a later line for the same character wins, and codes
// the text does not mention keep their earlier values.
void KeyMap::parse(const std::string& text) {
    source = text;
    // The text ends at its first NUL, as a NUL-terminated file does.
    TextCursor cursor{source.c_str(), source.c_str() + std::strlen(source.c_str())};

    cursor.word();
    sheetWidth = std::atoi(cursor.word().c_str());
    cursor.word();
    sheetHeight = std::atoi(cursor.word().c_str());
    cursor.word();
    const double glyphHeight = std::atof(cursor.word().c_str());
    lineHeight = glyphHeight / sheetHeight;
    if (lineHeight == 1.0) lineHeight = 0.999;

    // Without this the newline after the header would be taken as the first character. The loop
    // itself skips no blanks before a character, so a space can have its own line, though not the
    // first one, and an empty line would take the next line as its data.
    cursor.skipBlanks();
    while (!cursor.done()) {
        const int code = static_cast<unsigned char>(*cursor.at);
        ++cursor.at;
        const double x = cursor.number();
        const double y = cursor.number();
        const double width = cursor.number();
        cursor.skipLine();
        if (code < kFirstUsable || code > kLastUsable) continue;
        cells[code] = {x / sheetWidth, y / sheetHeight};
        advance[code] = width / sheetWidth;
    }
}

void KeyMap::drawText(double x, double y, double h, double intensity, const char* text) {
    if (!picture || !picture->device || !text) return;
    display::Device& device = *picture->device;
    device.setTextureStageState(0, display::TextureStageState::MinFilter,
                                static_cast<uint32_t>(display::TextureFilter::Point));
    device.setTextureStageState(0, display::TextureStageState::MagFilter,
                                static_cast<uint32_t>(display::TextureFilter::Point));

    // Keeps each glyph's width in proportion to its height. With a 256 x 256 sheet, glyphs 32 high
    // (lineHeight 0.125) and h = 0.1, scale is 0.6; a glyph 16 wide (advance 0.0625) gets w =
    // 0.0375, which on 640 x 480 is 24 x 48 pixels.
    const double scale = sheetWidth * h / (sheetHeight * lineHeight) * kScreenAspect;
    for (const char* c = text; *c && x <= 1.0; ++c) {
        const int code = static_cast<unsigned char>(*c);
        if (code > kLastUsable || advance[code] == 0.0) continue;  // no glyph, no advance
        const double w = scale * advance[code];
        const double next = x + w;
        // A glyph wholly left of the screen is not drawn but still moves the pen.
        if (next >= 0.0) {
            const GlyphCell& cell = cells[code];
            picture->setUVWindow(cell.u, cell.v, cell.u + advance[code], cell.v + lineHeight);
            picture->drawQuad(x + w / 2, y + h / 2, w, h, intensity);
        }
        x = next;
    }

    device.setTextureStageState(0, display::TextureStageState::MinFilter,
                                static_cast<uint32_t>(display::TextureFilter::Linear));
    device.setTextureStageState(0, display::TextureStageState::MagFilter,
                                static_cast<uint32_t>(display::TextureFilter::Linear));
}
