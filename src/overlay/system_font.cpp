/*
 * Draws text as textured quads from a sheet of glyphs that is rasterised once. createGlyphTexture
 * has to succeed first, because it supplies the device, the sheet and the texture coordinates that
 * the other steps use. createDrawingResources then makes the vertex buffer and two state blocks,
 * and drawText fails without them. A drawText call captures the current states, applies its own,
 * streams six vertices per glyph through the buffer in batches and puts the captured states back.
 */
#include "overlay/system_font.h"

#include <cstring>
#include <vector>

#include "platform/font/glyph_renderer.h"

namespace {

using display::RenderState;
using display::TextureStageState;

// The table has one more slot, for character 127; it stays zero and drawText skips that character.
constexpr int kLastPacked = 126;
constexpr int kScreenDotsPerInch = 96;
constexpr int kPointsPerInch = 72;
// The drawing states switch depth testing off, so this value does not sort text against the scene.
constexpr float kTextDepth = 0.9f;
// Six vertices per glyph; the buffer is drawn once it holds more than this many.
constexpr int kFlushAfterVertices = 294;

// The device reads this layout directly, so field order and types must agree with kFvfFontVertex.
// Positions are already in screen pixels, with rhw at 1.
struct FontVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
// kVertexBytes is both the stream stride and the unit of the buffer size; another struct size
// would make the device read vertices at wrong offsets.
static_assert(sizeof(FontVertex) == SystemFont::kVertexBytes, "font vertices are 28 bytes");

uint32_t value(display::Blend v) { return static_cast<uint32_t>(v); }
uint32_t value(display::Cmp v) { return static_cast<uint32_t>(v); }
uint32_t value(display::TextureOp v) { return static_cast<uint32_t>(v); }
uint32_t value(display::TextureFilter v) { return static_cast<uint32_t>(v); }

// a * b / c rounded to the nearest integer.
int mulDivRounded(int a, int b, int c) {
    // The product is taken in 64 bits so it cannot overflow an int. Adding half of c rounds
    // correctly for non-negative values: 11 * 96 / 72 is (1056 + 36) / 72, which gives 15. c must
    // not be zero.
    return static_cast<int>((static_cast<int64_t>(a) * b + c / 2) / c);
}

// Larger type needs a larger sheet: 20 points gives 256, 21 gives 512 and 41 gives 1024.
// createGlyphTexture lowers the result when the device has a smaller limit.
uint32_t plannedSheetSide(uint32_t points) {
    if (points > 40) return 1024;
    if (points > 20) return 512;
    return 256;
}

// White glyph coverage (low byte of each rendered pixel) to A4R4G4B4: 4-bit alpha over white,
// fully transparent black where there is no coverage.
void convertSheet(const std::vector<uint32_t>& rendered, int side, const display::LockedRect& locked) {
    for (int y = 0; y < side; ++y) {
        // Rows are stepped by the pitch, which may be larger than side * 2 bytes.
        auto* row = static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
        for (int x = 0; x < side; ++x) {
            // Keeps the top four bits of coverage: 0x80 becomes 8 and the texel 0x8FFF, while
            // anything below 0x10 becomes 0 and fully transparent.
            const uint32_t alpha = (rendered[static_cast<size_t>(y) * side + x] & 0xFF) >> 4;
            const uint16_t texel = alpha == 0 ? 0 : static_cast<uint16_t>((alpha << 12) | 0x0FFF);
            std::memcpy(row + 2 * x, &texel, 2);
        }
    }
}

// Writes two triangles, six vertices, so the caller must have that much room left at vertices.
void appendGlyph(FontVertex* vertices, float x, float y, float w, float h, const float* coords,
                 uint32_t colour) {
    const float l = coords[0], t = coords[1], r = coords[2], b = coords[3];
    // The half-pixel shift puts texel centres on pixel centres, as Direct3D-style pretransformed
    // vertices need; without it glyphs could blur or pick neighbouring texels.
    const float left = x - 0.5f, right = x + w - 0.5f, top = y - 0.5f, bottom = y + h - 0.5f;
    // Both triangles run clockwise on screen, so they survive the counter-clockwise culling set in
    // recordDrawingStates.
    const FontVertex quad[6] = {
        {left, bottom, kTextDepth, 1.0f, colour, l, b},
        {left, top, kTextDepth, 1.0f, colour, l, t},
        {right, bottom, kTextDepth, 1.0f, colour, r, b},
        {right, top, kTextDepth, 1.0f, colour, r, t},
        {right, bottom, kTextDepth, 1.0f, colour, r, b},
        {left, top, kTextDepth, 1.0f, colour, l, t},
    };
    std::memcpy(vertices, quad, sizeof(quad));
}

}  // namespace

SystemFont::SystemFont(const std::string& face, uint32_t points, uint32_t fontOptions)
    : faceName(face), pointSize(points), options(fontOptions) {}

// The glyphTexture member is assigned last, so a new font that fails here keeps it null and
// createDrawingResources then fails too.
int SystemFont::createGlyphTexture(display::Device* targetDevice) {
    device = targetDevice;
    textScale = 1.0f;
    if (!device) return display::kInvalidCall;

    uint32_t side = plannedSheetSide(pointSize);
    display::DeviceCaps caps;
    device->getDeviceCaps(&caps);
    // A device limit below the planned side shrinks the sheet and the type together. With 512
    // planned and a limit of 256, textScale is 0.5, and drawText divides by it to get the
    // requested size back.
    if (caps.maxTextureWidth > 0 && static_cast<uint32_t>(caps.maxTextureWidth) < side) {
        textScale = static_cast<float>(caps.maxTextureWidth) / static_cast<float>(side);
        side = static_cast<uint32_t>(caps.maxTextureWidth);
    }
    sheetWidth = sheetHeight = side;

    display::Texture* texture = nullptr;
    const int created = device->createTexture(static_cast<int>(side), static_cast<int>(side), 1, 0,
                                              display::Format::A4R4G4B4, display::Pool::Managed,
                                              &texture);
    if (display::failed(created)) return created;

    // The scale goes into the dots per inch: 24 points at scale 0.5 uses 48 dots and renders 16
    // pixels high instead of 32.
    const int dots = static_cast<int>(kScreenDotsPerInch * textScale);
    const int pixelHeight = mulDivRounded(static_cast<int>(pointSize), dots, kPointsPerInch);
    font::GlyphRenderer renderer;
    if (!renderer.open(faceName, pixelHeight, (options & kBold) != 0, (options & kItalic) != 0))
        return display::kFail;

    const int sideInt = static_cast<int>(side);
    std::vector<uint32_t> rendered(static_cast<size_t>(side) * side, 0);
    int x = 0, y = 0;
    for (int c = kFirstChar; c <= kLastPacked; ++c) {
        const font::GlyphExtent extent = renderer.measure(static_cast<char32_t>(c));
        // Starts a new row when the glyph and its one-texel gap do not fit: on a 256 sheet, x =
        // 250 with width 8 needs 259 and wraps. The gap keeps linear filtering from picking up the
        // neighbouring glyph.
        if (x + extent.width + 1 > sideInt) {
            x = 0;
            y += extent.height + 1;
        }
        renderer.render(static_cast<char32_t>(c), rendered.data(), sideInt, sideInt, sideInt, x, y);
        // Stored as fractions of the sheet: x = 64 and width 16 on a 256 sheet give 0.25 and
        // 0.3125. drawText multiplies by the sheet size to recover texels.
        float* coords = glyphCoords[c - kFirstChar];
        coords[0] = static_cast<float>(x) / side;
        coords[1] = static_cast<float>(y) / side;
        coords[2] = static_cast<float>(x + extent.width) / side;
        coords[3] = static_cast<float>(y + extent.height) / side;
        x += extent.width + 1;
    }

    display::LockedRect locked;
    if (display::failed(texture->lockRect(0, &locked, nullptr, 0))) return display::kFail;
    convertSheet(rendered, sideInt, locked);
    texture->unlockRect(0);
    glyphTexture = texture;
    return display::kOk;
}

// Runs between beginStateBlock and endStateBlock, so the calls are recorded rather than applied.
// The list also decides which states savedStates can put back, so a state added to the drawing
// belongs here as well.
void SystemFont::recordDrawingStates() {
    device->setTexture(0, glyphTexture);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, value(display::Blend::SrcAlpha));
    device->setRenderState(RenderState::DestBlend, value(display::Blend::InvSrcAlpha));
    // Drops pixels with alpha below 8 of 255. The faintest non-zero sheet alpha, 1 of 15, expands
    // to 17 and passes when the text colour is opaque.
    device->setRenderState(RenderState::AlphaTestEnable, 1);
    device->setRenderState(RenderState::AlphaRef, 0x08);
    device->setRenderState(RenderState::AlphaFunc, value(display::Cmp::GreaterEqual));
    device->setRenderState(RenderState::FillMode, static_cast<uint32_t>(display::FillMode::Solid));
    device->setRenderState(RenderState::CullMode, static_cast<uint32_t>(display::Cull::CCW));
    device->setRenderState(RenderState::ZEnable, 0);
    device->setRenderState(RenderState::StencilEnable, 0);
    device->setRenderState(RenderState::Clipping, 1);
    device->setRenderState(RenderState::EdgeAntialias, 0);
    device->setRenderState(RenderState::ClipPlaneEnable, 0);
    device->setRenderState(RenderState::VertexBlend, 0);
    device->setRenderState(RenderState::IndexedVertexBlendEnable, 0);
    device->setRenderState(RenderState::FogEnable, 0);
    // The sheet is white, so multiplying by the vertex colour tints the glyph, and the alphas
    // multiply likewise.
    device->setTextureStageState(0, TextureStageState::ColorOp, value(display::TextureOp::Modulate));
    device->setTextureStageState(0, TextureStageState::ColorArg1, display::kTaTexture);
    device->setTextureStageState(0, TextureStageState::ColorArg2, display::kTaDiffuse);
    device->setTextureStageState(0, TextureStageState::AlphaOp, value(display::TextureOp::Modulate));
    device->setTextureStageState(0, TextureStageState::AlphaArg1, display::kTaTexture);
    device->setTextureStageState(0, TextureStageState::AlphaArg2, display::kTaDiffuse);
    device->setTextureStageState(0, TextureStageState::MinFilter, value(display::TextureFilter::Point));
    device->setTextureStageState(0, TextureStageState::MagFilter, value(display::TextureFilter::Point));
    device->setTextureStageState(0, TextureStageState::MipFilter, value(display::TextureFilter::None));
    device->setTextureStageState(0, TextureStageState::TexCoordIndex, 0);
    device->setTextureStageState(0, TextureStageState::TextureTransformFlags, 0);
    device->setTextureStageState(1, TextureStageState::ColorOp, value(display::TextureOp::Disable));
    device->setTextureStageState(1, TextureStageState::AlphaOp, value(display::TextureOp::Disable));
}

int SystemFont::createDrawingResources() {
    if (!device || !glyphTexture) return display::kFail;
    const int created = device->createVertexBuffer(
        kBufferVertices * kVertexBytes, display::kUsageWriteOnly | display::kUsageDynamic, 0,
        display::Pool::Default, &vertexBuffer);
    if (display::failed(created)) return created;
    // Both blocks record the same list. savedStates is captured afresh in each drawText, while
    // drawStates keeps the recorded values, including the sheet's pointer, so the sheet must exist
    // by now.
    for (display::StateBlock** block : {&savedStates, &drawStates}) {
        int result = device->beginStateBlock();
        if (display::failed(result)) return result;
        recordDrawingStates();
        result = device->endStateBlock(block);
        if (display::failed(result)) return result;
    }
    return display::kOk;
}

int SystemFont::drawText(float x, float y, uint32_t colour, const char* text,
                         uint32_t drawOptions) {
    if (!device) return display::kFail;
    if (!vertexBuffer || !savedStates || !drawStates || !text) return display::kFail;

    // The capture must come before the apply, or the text's own states would be saved as the
    // caller's.
    device->captureStateBlock(savedStates);
    device->applyStateBlock(drawStates);
    device->setVertexShader(display::kFvfFontVertex);
    device->setStreamSource(0, vertexBuffer, kVertexBytes);
    // Set after the block, which selects point sampling. Both filters are in the recorded list, so
    // the final restore undoes this too.
    if (drawOptions & kFilterLinear) {
        device->setTextureStageState(0, TextureStageState::MinFilter, value(display::TextureFilter::Linear));
        device->setTextureStageState(0, TextureStageState::MagFilter, value(display::TextureFilter::Linear));
    }

    void* memory = nullptr;
    // Discarding hands out fresh memory, so vertices of a batch still being drawn are not
    // overwritten.
    if (display::failed(vertexBuffer->lock(0, 0, &memory, display::kLockDiscard))) {
        device->applyStateBlock(savedStates);
        return display::kFail;
    }
    auto* vertices = static_cast<FontVertex*>(memory);
    const float startX = x;
    const float lineAdvance = (glyphCoords[0][3] - glyphCoords[0][1]) * static_cast<float>(sheetHeight);
    int triangles = 0;
    for (const char* c = text; *c; ++c) {
        const int code = static_cast<unsigned char>(*c);
        if (code == '\n') {
            x = startX;
            y += lineAdvance;
            continue;
        }
        // A skipped character does not move x, so it leaves no gap.
        if (code < kFirstChar || code > kLastPacked) continue;  // no glyph on the sheet
        const float* coords = glyphCoords[code - kFirstChar];
        const float w = (coords[2] - coords[0]) * static_cast<float>(sheetWidth) / textScale;
        const float h = (coords[3] - coords[1]) * static_cast<float>(sheetHeight) / textScale;
        appendGlyph(vertices + triangles * 3, x, y, w, h, coords, colour);
        triangles += 2;
        // 49 glyphs make 294 vertices and stay; the 50th makes 300, which fills the buffer
        // exactly, so it is drawn and locked again before another glyph is added.
        if (triangles * 3 > kFlushAfterVertices) {
            vertexBuffer->unlock();
            device->drawPrimitive(display::PrimitiveType::TriangleList, 0, triangles);
            if (display::failed(vertexBuffer->lock(0, 0, &memory, display::kLockDiscard))) {
                device->applyStateBlock(savedStates);
                return display::kFail;
            }
            vertices = static_cast<FontVertex*>(memory);
            triangles = 0;
        }
        x += w;
    }
    // The loop leaves the buffer locked on every normal exit, even for empty text. The count is
    // zero then, or after exactly 50 glyphs, and no draw is issued.
    vertexBuffer->unlock();
    if (triangles > 0) device->drawPrimitive(display::PrimitiveType::TriangleList, 0, triangles);

    device->applyStateBlock(savedStates);
    return display::kOk;
}
