// The bitmap font: white glyphs on black in a 1024 x 512 sheet (the red channel doubles as the
// glyph's alpha), and the key map that says where each character lies and how wide it is.
#include <algorithm>
#include <cstdio>

#include "bytes.h"
#include "content.h"
#include "font.h"
#include "image.h"

namespace content {

namespace {

const int kSheetWidth = 1024;
const int kSheetHeight = 512;
const int kCellHeight = 92;
const int kGap = 4;  // blank pixels between cells, so point sampling never picks up a neighbour

// The first entry of a key map cannot be a blank (whitespace before it is skipped), so the
// letters come first and the blank later.
const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:;!?-'\"()/+&=*#%@<>_[]";

}  // namespace

bool writeGlyphSheet(const std::string& root) {
    Font font;
    if (!font.open("Liberation Sans:bold", 76)) return false;
    Image sheet(kSheetWidth, kSheetHeight);
    const int baseline = (kCellHeight - (font.ascender() + font.descender())) / 2 + font.ascender();
    std::string keyMap = "width " + std::to_string(kSheetWidth) + " height " + std::to_string(kSheetHeight) +
                         " glyph " + std::to_string(kCellHeight) + "\n";
    int x = 0, y = 0;
    for (const char* p = kCharacters; *p; ++p) {
        GlyphBitmap glyph = font.render(*p);
        // A little air on both sides of every glyph, so words do not run together.
        const int pad = 3;
        int width = glyph.advance + 2 * pad;
        if (x + width > kSheetWidth) {
            x = 0;
            y += kCellHeight + kGap;
        }
        if (y + kCellHeight > kSheetHeight) {
            std::fprintf(stderr, "showreel-content: the glyph sheet is full\n");
            return false;
        }
        for (int gy = 0; gy < glyph.height; ++gy)
            for (int gx = 0; gx < glyph.width; ++gx) {
                int sx = x + pad + glyph.left + gx, sy = y + baseline - glyph.top + gy;
                if (sx < x || sx >= x + width || sy < y || sy >= y + kCellHeight) continue;
                double v = glyph.coverage[size_t(gy) * glyph.width + gx] / 255.0;
                sheet.at(sx, sy) = Rgb{v, v, v};
            }
        char line[64];
        std::snprintf(line, sizeof line, "%c %d %d %d\n", *p, x, y, width);
        keyMap += line;
        x += width + kGap;
    }
    bool ok = savePng(sheet, assetPath(root, "2d\\glyphs.png"));
    ok = writeFile(assetPath(root, "2d\\glyphs.txt"), keyMap) && ok;
    return ok;
}

}  // namespace content
