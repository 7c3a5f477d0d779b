// The fast loops against the reference path: the same drawing on a device of
// each path must give the same pixels, bit for bit.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "display_fixture.h"

using namespace display;

namespace {

// A random colour for each vertex (or each triangle, see randomTriangles) in place of one
// diffuse colour for all.
constexpr uint32_t kRandomColours = 0;

// One way of drawing; a row names only what differs from an opaque, point-sampled,
// untextured white draw with no fog and no depth test.
struct FastCase {
    const char *name;
    TextureFilter filter = TextureFilter::Point;
    TextureAddress address = TextureAddress::Wrap;
    bool blend = false;              // by srcBlend and destBlend
    bool fog = false;
    bool depth = false;              // LESS test with write
    bool perspective = false;        // rhw differs per vertex
    uint32_t diffuse = 0xFFFFFFFFu;  // or kRandomColours
    int textureSize = 0;             // square; not a power of two exercises the modulo
                                     // wrap; 0: no texture
    bool alphaFromTexture = false;
    bool aligned = false;            // screen-aligned quads, v constant along each row
    Blend srcBlend = Blend::SrcAlpha;
    Blend destBlend = Blend::InvSrcAlpha;
    bool perVertexColours = false;   // with kRandomColours and no texture: Gouraud, not flat
    bool sparse = false;             // texels mostly of alpha 0, in runs, like a glyph sheet
    bool pixelSized = false;         // aligned quads showing one texel per pixel
    bool glyph = false;              // a glyph-like texture (ink amid clear margins and
                                     // rows), magnified from inside its edges
    bool tilted = false;             // v slightly different at the right corners, as on a
                                     // clipped quad: some rows cross a texel row
};

class FastPathTest : public DisplayTest {
protected:
    uint32_t next() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    }
    float uniform(float a, float b) { return a + (b - a) * static_cast<float>(next() % 100000u) / 100000.0f; }

    // Screen-aligned quads with u along x and v along y, scaled and offset so
    // that some wrap past the texture's edge.
    std::vector<Vtx> alignedQuads(const FastCase &c, int count) {
        std::vector<Vtx> v;
        for (int i = 0; i < count; ++i) {
            const float x0 = uniform(-20, 100), y0 = uniform(-20, 80), x1 = x0 + uniform(5, 60), y1 = y0 + uniform(3, 40);
            float u0 = uniform(-1, 1), u1 = u0 + uniform(0.1f, 2), v0 = uniform(-1, 1), v1 = v0 + uniform(0.1f, 2);
            if (c.glyph) {
                u0 = uniform(0, 0.3f), u1 = uniform(0.7f, 1), v0 = uniform(0, 0.3f), v1 = uniform(0.7f, 1);
                // Every other glyph magnified more down than across: its texel rows
                // repeat.
                if (i % 2) v1 = v0 + uniform(0.02f, 0.2f);
            }
            if (c.pixelSized) {
                // Whole-pixel corners and a texel per pixel, from texel corners or
                // centres.
                const float size = static_cast<float>(c.textureSize), shift = (next() % 2) * 0.5f;
                const float px0 = std::floor(x0), py0 = std::floor(y0);
                const Vtx corners[4] = {vtx(px0, py0, c.diffuse, shift / size, shift / size),
                                        vtx(px0 + 40, py0, c.diffuse, (shift + 40) / size, shift / size),
                                        vtx(px0 + 40, py0 + 30, c.diffuse, (shift + 40) / size, (shift + 30) / size),
                                        vtx(px0, py0 + 30, c.diffuse, shift / size, (shift + 30) / size)};
                for (int k : {0, 1, 2, 0, 2, 3}) v.push_back(corners[k]);
                continue;
            }
            // Up to half a texel more or less at the right corners (a bilinear filter
            // tells a 1/256 texel apart: up to 1/128 there).
            const float most = c.filter == TextureFilter::Point ? 0.5f : 1.0f / 128.0f;
            const float tilt = c.tilted ? uniform(-most, most) / static_cast<float>(c.textureSize) : 0.0f;
            const Vtx corners[4] = {vtx(x0, y0, c.diffuse, u0, v0), vtx(x1, y0, c.diffuse, u1, v0 + tilt),
                                    vtx(x1, y1, c.diffuse, u1, v1 + tilt), vtx(x0, y1, c.diffuse, u0, v1)};
            // Every third quad's halves start from different corners, so they are
            // drawn as two triangles, whose rows change in length.
            if (i % 3 == 2) {
                for (int k : {0, 1, 2, 2, 3, 0}) v.push_back(corners[k]);
                continue;
            }
            for (int k : {0, 1, 2, 0, 2, 3}) v.push_back(corners[k]);
        }
        return v;
    }

    std::vector<Vtx> randomTriangles(const FastCase &c, int count) {
        if (c.aligned) return alignedQuads(c, count / 2);
        std::vector<Vtx> v;
        for (int i = 0; i < count; ++i) {
            const float cx = uniform(-20, 100), cy = uniform(-20, 80), z = uniform(0.1f, 0.9f);
            const uint32_t triangleColour = next();
            for (int k = 0; k < 3; ++k) {
                const uint32_t colour = c.diffuse ? c.diffuse : (c.textureSize || c.perVertexColours) ? next() : triangleColour;
                Vtx p = vtx(cx + uniform(-30, 30), cy + uniform(-30, 30), colour, uniform(-1.5f, 2.5f), uniform(-1.5f, 2.5f));
                p.z = z;
                if (c.perspective) p.rhw = uniform(0.02f, 1.0f);
                p.specular = next() << 24;
                v.push_back(p);
            }
        }
        return v;
    }

    std::vector<uint32_t> snapshot() {
        std::vector<uint32_t> out;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x) out.push_back(pixel(x, y));
        return out;
    }

    // Draws the triangles from a cleared target with the current states.
    std::vector<uint32_t> render(const std::vector<Vtx> &triangles) {
        device->clear(kClearTarget | kClearZBuffer, clearColour, 1.0f, 0);
        drawTriangles(triangles);
        return snapshot();
    }

    // Point-sampled glyph sheet `t`: alpha from texel x diffuse, blended by
    // source alpha, no depth.
    void useGlyphStates(display::Texture *t) {
        device->setTexture(0, t);
        for (auto stage : {TextureStageState::MinFilter, TextureStageState::MagFilter})
            device->setTextureStageState(0, stage, static_cast<uint32_t>(TextureFilter::Point));
        device->setTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::Modulate));
        device->setTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
        device->setTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
        device->setRenderState(RenderState::AlphaBlendEnable, 1);
        device->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(Blend::SrcAlpha));
        device->setRenderState(RenderState::DestBlend, static_cast<uint32_t>(Blend::InvSrcAlpha));
        device->setRenderState(RenderState::ZEnable, 0);
    }

    // A 64 x 48 picture of noise bound to stage 0, its alpha from texel x diffuse
    // (where the alpha operation multiplies), added to the target by source alpha
    // (where blending is on), without depth;
    // and the targets such pictures are tried on: the back buffer, which keeps no
    // alpha, and a 128 x 128 texture that does.
    struct PictureScene {
        display::Texture *picture;
        display::Surface *backBuffer, *alphaTarget;
    };
    PictureScene pictureScene();

    // Inverts every texel of a texture's level 0.
    void invertTexels(display::Texture *t) {
        LockedRect locked;
        EXPECT_EQ(kOk, t->lockRect(0, &locked, nullptr, 0));
        for (int y = 0; y < t->height(); ++y) {
            uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.bits) + y * locked.pitch);
            for (int x = 0; x < t->width(); ++x) row[x] = ~row[x];
        }
        EXPECT_EQ(kOk, t->unlockRect(0));
    }

    uint32_t seed = 2463534242u;
    uint32_t clearColour = 0xFF336699u;  // of the target before each render
};

uint32_t noise(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// Runs of clear texels between short strokes, opaque with some soft texels
// among them.
uint32_t sparse(int x, int y) {
    const uint32_t n = noise(x, y);
    if ((x / 3 + y / 2) % 5 != 0) return n & 0x00FFFFFFu;
    return x % 7 == 0 ? (n | 0x80000000u) : (n | 0xFF000000u);
}

FastPathTest::PictureScene FastPathTest::pictureScene() {
    PictureScene scene{makeTexture(64, 48, Format::A8R8G8B8, noise), nullptr, nullptr};
    Texture *withAlpha = nullptr;
    EXPECT_EQ(kOk, device->createTexture(128, 128, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &withAlpha));
    device->getRenderTarget(&scene.backBuffer);
    withAlpha->getSurfaceLevel(0, &scene.alphaTarget);
    device->setTexture(0, scene.picture);
    device->setRenderState(RenderState::ZEnable, 0);
    device->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(Blend::SrcAlpha));
    device->setRenderState(RenderState::DestBlend, static_cast<uint32_t>(Blend::One));
    device->setTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
    device->setTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
    return scene;
}

// A glyph cell: clear rows above and below, clear margins left and right, and
// strokes of opaque and soft texels with gaps between them.
uint32_t glyphCell(int x, int y) {
    if (y < 13 || y >= 50 || x < 9 + (y % 7) || x >= 52 - (y % 5)) return noise(x, y) & 0x00FFFFFFu;
    return sparse(x, y);
}

TEST_F(FastPathTest, SpanLoopsDrawWhatTheReferenceDraws) {
    const FastCase cases[] = {
        {.name = "bilinear blend, white", .filter = TextureFilter::Linear, .blend = true, .textureSize = 64,
         .alphaFromTexture = true},
        {.name = "bilinear blend, npot", .filter = TextureFilter::Linear, .blend = true, .textureSize = 37,
         .alphaFromTexture = true},
        {.name = "bilinear clamp, opaque", .filter = TextureFilter::Linear, .address = TextureAddress::Clamp,
         .textureSize = 64, .alphaFromTexture = true},
        {.name = "aligned quads, bilinear blend", .filter = TextureFilter::Linear, .blend = true,
         .textureSize = 64, .alphaFromTexture = true, .aligned = true},
        {.name = "aligned quads, bilinear clamp, npot", .filter = TextureFilter::Linear,
         .address = TextureAddress::Clamp, .blend = true, .textureSize = 37, .alphaFromTexture = true,
         .aligned = true},
        {.name = "aligned quads, bilinear wrap, npot", .filter = TextureFilter::Linear, .textureSize = 37,
         .alphaFromTexture = true, .aligned = true},
        {.name = "point blend", .blend = true, .textureSize = 37, .alphaFromTexture = true},
        {.name = "bilinear fog depth perspective", .filter = TextureFilter::Linear, .fog = true, .depth = true,
         .perspective = true, .textureSize = 64, .alphaFromTexture = true},
        {.name = "point fog depth perspective", .address = TextureAddress::Clamp, .fog = true, .depth = true,
         .perspective = true, .textureSize = 37, .alphaFromTexture = true},
        {.name = "bilinear blend depth fog", .filter = TextureFilter::Linear, .blend = true, .fog = true,
         .depth = true, .perspective = true, .textureSize = 64, .alphaFromTexture = true},
        {.name = "tinted diffuse", .filter = TextureFilter::Linear, .blend = true, .diffuse = 0xC0FF8040u,
         .textureSize = 64, .alphaFromTexture = true},
        {.name = "gouraud diffuse", .filter = TextureFilter::Linear, .blend = true, .fog = true, .depth = true,
         .perspective = true, .diffuse = kRandomColours, .textureSize = 64},
        {.name = "flat colour depth", .filter = TextureFilter::Linear, .depth = true, .diffuse = 0xFF8040C0u},
        {.name = "flat colour depth, one triangle colour each", .depth = true, .perspective = true,
         .diffuse = kRandomColours},
        {.name = "point blend, translucent tint", .blend = true, .diffuse = 0x80FFC080u, .textureSize = 37,
         .alphaFromTexture = true},
        {.name = "point blend, translucent tint, depth fog", .address = TextureAddress::Clamp, .blend = true,
         .fog = true, .depth = true, .perspective = true, .diffuse = 0x9040FF80u, .textureSize = 64,
         .alphaFromTexture = true},
        {.name = "bilinear additive, tint", .filter = TextureFilter::Linear, .address = TextureAddress::Clamp,
         .blend = true, .diffuse = 0xC0FFE0A0u, .textureSize = 64, .alphaFromTexture = true,
         .destBlend = Blend::One},
        {.name = "aligned bilinear additive, npot", .filter = TextureFilter::Linear, .blend = true,
         .textureSize = 37, .alphaFromTexture = true, .aligned = true, .destBlend = Blend::One},
        {.name = "point one-one, gouraud", .blend = true, .diffuse = kRandomColours, .textureSize = 64,
         .alphaFromTexture = true, .srcBlend = Blend::One, .destBlend = Blend::One},
        {.name = "bilinear colour-one, fog", .filter = TextureFilter::Linear, .blend = true, .fog = true,
         .perspective = true, .textureSize = 64, .alphaFromTexture = true, .srcBlend = Blend::SrcColor,
         .destBlend = Blend::One},
        {.name = "aligned bilinear additive, constant alpha", .filter = TextureFilter::Linear,
         .address = TextureAddress::Clamp, .blend = true, .diffuse = 0xC0FFFFFFu, .textureSize = 64,
         .aligned = true, .destBlend = Blend::One},
        {.name = "point blend, constant alpha, depth perspective", .blend = true, .depth = true,
         .perspective = true, .diffuse = 0x80FFFFFFu, .textureSize = 37},
        {.name = "aligned point blend, translucent tint", .address = TextureAddress::Clamp, .blend = true,
         .diffuse = 0x70FFFFFFu, .textureSize = 64, .alphaFromTexture = true, .aligned = true},
        {.name = "aligned point blend, sparse texels", .blend = true, .textureSize = 64,
         .alphaFromTexture = true, .aligned = true, .sparse = true},
        {.name = "aligned point blend, translucent tint, sparse texels", .address = TextureAddress::Clamp,
         .blend = true, .diffuse = 0x70FFFFFFu, .textureSize = 37, .alphaFromTexture = true, .aligned = true,
         .sparse = true},
        {.name = "aligned point additive, sparse texels, npot wrap", .blend = true, .textureSize = 37,
         .alphaFromTexture = true, .aligned = true, .destBlend = Blend::One, .sparse = true},
        {.name = "magnified glyphs, point blend", .address = TextureAddress::Clamp, .blend = true,
         .textureSize = 64, .alphaFromTexture = true, .aligned = true, .glyph = true},
        {.name = "magnified glyphs, translucent tint", .blend = true, .diffuse = 0x90FFFFFFu, .textureSize = 64,
         .alphaFromTexture = true, .aligned = true, .glyph = true},
        {.name = "magnified glyphs, additive", .address = TextureAddress::Clamp, .blend = true,
         .textureSize = 64, .alphaFromTexture = true, .aligned = true, .destBlend = Blend::One, .glyph = true},
        {.name = "tilted glyphs, point blend", .address = TextureAddress::Clamp, .blend = true,
         .diffuse = 0x90FFFFFFu, .textureSize = 64, .alphaFromTexture = true, .aligned = true, .glyph = true,
         .tilted = true},
        {.name = "tilted quads, bilinear blend", .filter = TextureFilter::Linear, .blend = true,
         .textureSize = 64, .alphaFromTexture = true, .aligned = true, .tilted = true},
        {.name = "pixel-sized bilinear blend", .filter = TextureFilter::Linear, .blend = true,
         .textureSize = 64, .alphaFromTexture = true, .aligned = true, .pixelSized = true},
        {.name = "pixel-sized bilinear one-one, tint", .filter = TextureFilter::Linear, .blend = true,
         .diffuse = 0xFF80C0FFu, .textureSize = 64, .alphaFromTexture = true, .aligned = true,
         .srcBlend = Blend::One, .destBlend = Blend::One, .pixelSized = true},
        {.name = "pixel-sized bilinear additive, sparse texels", .filter = TextureFilter::Linear, .blend = true,
         .diffuse = 0xC0FFFFFFu, .textureSize = 64, .alphaFromTexture = true, .aligned = true,
         .destBlend = Blend::One, .sparse = true, .pixelSized = true},
        {.name = "pixel-sized bilinear additive, clamp, npot", .filter = TextureFilter::Linear,
         .address = TextureAddress::Clamp, .blend = true, .diffuse = 0x90FFFFFFu, .textureSize = 37,
         .aligned = true, .destBlend = Blend::One, .pixelSized = true},
        {.name = "untextured translucent flat", .blend = true, .diffuse = 0x80102030u},
        {.name = "untextured gouraud, depth fog perspective", .fog = true, .depth = true, .perspective = true,
         .diffuse = kRandomColours, .perVertexColours = true},
        {.name = "untextured gouraud blend, depth", .blend = true, .depth = true, .diffuse = kRandomColours,
         .perVertexColours = true},
    };
    for (const FastCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vtx> triangles = randomTriangles(c, c.glyph ? 200 : 60);  // glyphs are mostly clear
        const std::vector<uint32_t> drawn = expectEveryPathAlike([&] {
            Texture *t = c.textureSize ? makeTexture(c.textureSize, c.textureSize, Format::A8R8G8B8,
                                                     c.glyph ? glyphCell : (c.sparse ? sparse : noise))
                                       : nullptr;
            device->setTexture(0, t);
            device->setTextureStageState(0, TextureStageState::MinFilter, static_cast<uint32_t>(c.filter));
            device->setTextureStageState(0, TextureStageState::MagFilter, static_cast<uint32_t>(c.filter));
            device->setTextureStageState(0, TextureStageState::AddressU, static_cast<uint32_t>(c.address));
            device->setTextureStageState(0, TextureStageState::AddressV, static_cast<uint32_t>(c.address));
            device->setTextureStageState(
                0, TextureStageState::AlphaOp,
                static_cast<uint32_t>(c.textureSize && c.alphaFromTexture ? TextureOp::Modulate : TextureOp::SelectArg1));
            device->setTextureStageState(0, TextureStageState::AlphaArg1, c.alphaFromTexture ? kTaTexture : kTaDiffuse);
            device->setTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
            device->setRenderState(RenderState::AlphaBlendEnable, c.blend ? 1 : 0);
            device->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(c.srcBlend));
            device->setRenderState(RenderState::DestBlend, static_cast<uint32_t>(c.destBlend));
            device->setRenderState(RenderState::FogEnable, c.fog ? 1 : 0);
            device->setRenderState(RenderState::FogColor, 0x0099B3CCu);
            device->setRenderState(RenderState::ZEnable, c.depth ? 1 : 0);
            device->setRenderState(RenderState::ZFunc, static_cast<uint32_t>(Cmp::Less));
            device->setRenderState(RenderState::ZWriteEnable, 1);

            return render(triangles);
        });
        EXPECT_GT(drawn.size() - static_cast<size_t>(std::count(drawn.begin(), drawn.end(), 0x00336699u)), 3000u)
            << "the drawing must cover a good part of the area compared";
    }
}

TEST_F(FastPathTest, LineLoopsDrawWhatTheReferenceDraws) {
    // Untextured lines with a colour and fog per end (or one colour for both
    // ends), crossing each other and the target's edges, under the blends and
    // depth modes the show's wireframes use.
    struct LineCase {
        const char *name;
        bool blend;
        Blend src, dest;
        bool fog;
        bool depth;
        Cmp depthFunc;
        bool depthWrite;
        bool oneColour = false;  // both ends of each line share the first end's colour
    };
    const LineCase cases[] = {
        {"colour-one, depth test", true, Blend::SrcColor, Blend::One, false, true, Cmp::LessEqual, false},
        {"opaque, depth test and write, fog", false, Blend::One, Blend::Zero, true, true, Cmp::Less, true},
        {"blended, no depth", true, Blend::SrcAlpha, Blend::InvSrcAlpha, false, false, Cmp::Less, false},
        {"additive, fog, depth write", true, Blend::SrcAlpha, Blend::One, true, true, Cmp::LessEqual, true},
        {"colour-one, one colour per line, depth test", true, Blend::SrcColor, Blend::One, false, true, Cmp::LessEqual, false,
         true},
        {"opaque, one colour per line, depth test and write", false, Blend::One, Blend::Zero, false, true, Cmp::Less, true, true},
        {"blended, one colour per line, no depth", true, Blend::SrcAlpha, Blend::InvSrcAlpha, false, false, Cmp::Less, false,
         true},
    };
    std::vector<Vtx> lines;
    for (int i = 0; i < 300; ++i) {
        for (int end = 0; end < 2; ++end) {
            Vtx v = vtx(uniform(-40, 160), uniform(-40, 140), next());
            v.z = uniform(0.05f, 0.95f);
            v.specular = next() << 24;
            lines.push_back(v);
        }
    }
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vtx> drawn = lines;
        if (c.oneColour)
            for (size_t i = 0; i + 1 < drawn.size(); i += 2) drawn[i + 1].diffuse = drawn[i].diffuse;
        const std::vector<uint32_t> result = expectEveryPathAlike([&] {
            device->setTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::SelectArg1));
            device->setTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
            device->setRenderState(RenderState::FogColor, 0x0099B3CCu);
            device->setRenderState(RenderState::AlphaBlendEnable, c.blend ? 1 : 0);
            device->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(c.src));
            device->setRenderState(RenderState::DestBlend, static_cast<uint32_t>(c.dest));
            device->setRenderState(RenderState::FogEnable, c.fog ? 1 : 0);
            device->setRenderState(RenderState::ZEnable, c.depth ? 1 : 0);
            device->setRenderState(RenderState::ZFunc, static_cast<uint32_t>(c.depthFunc));
            device->setRenderState(RenderState::ZWriteEnable, c.depthWrite ? 1 : 0);
            device->clear(kClearTarget | kClearZBuffer, 0xFF336699u, 1.0f, 0);
            // A few lines first, so that the depth test has something to pass or
            // fail.
            draw(PrimitiveType::LineList, std::vector<Vtx>(drawn.begin(), drawn.begin() + 100));
            draw(PrimitiveType::LineList, drawn);
            return snapshot();
        });
        EXPECT_GT(std::count_if(result.begin(), result.end(), [](uint32_t p) { return p != 0x00336699u; }), 2000);
    }
}

TEST_F(FastPathTest, LineColoursFromEveryStageSourceAreTheReferences) {
    // Lines of a colour per end, untextured, through stage set-ups that take the diffuse
    // colour, the texture argument (white without a texture), their product, the diffuse
    // colour squared (drawn by the rules alone), and one alpha source or another, under an
    // additive and an alpha blend.
    struct Stage {
        const char *name;
        StageOp colour, alpha;
    };
    const Stage stages[] = {
        {"diffuse", {TextureOp::SelectArg1, kTaDiffuse, kTaDiffuse}, {TextureOp::SelectArg1, kTaDiffuse, kTaDiffuse}},
        {"texture argument", {TextureOp::SelectArg1, kTaTexture, kTaDiffuse}, {TextureOp::SelectArg1, kTaTexture, kTaDiffuse}},
        {"texture argument x diffuse", {TextureOp::Modulate, kTaTexture, kTaDiffuse}, {TextureOp::Modulate, kTaTexture, kTaDiffuse}},
        {"diffuse squared", {TextureOp::Modulate, kTaDiffuse, kTaDiffuse}, {TextureOp::SelectArg1, kTaDiffuse, kTaDiffuse}},
        {"texture argument squared, diffuse squared alpha", {TextureOp::Modulate, kTaTexture, kTaTexture},
         {TextureOp::Modulate, kTaDiffuse, kTaDiffuse}},
        {"diffuse, texture argument alpha", {TextureOp::SelectArg2, kTaTexture, kTaDiffuse},
         {TextureOp::SelectArg1, kTaTexture, kTaDiffuse}},
    };
    const Blend dests[] = {Blend::One, Blend::InvSrcAlpha};
    std::vector<Vtx> lines;
    for (int i = 0; i < 200; ++i) {
        for (int end = 0; end < 2; ++end) {
            Vtx v = vtx(uniform(-20, 140), uniform(-20, 120), next());
            v.z = uniform(0.05f, 0.95f);
            lines.push_back(v);
        }
    }
    for (const Stage &stage : stages) {
        for (const Blend dest : dests) {
            SCOPED_TRACE(std::string(stage.name) + (dest == Blend::One ? ", additive" : ", alpha blend"));
            const std::vector<uint32_t> result = expectEveryPathAlike([&] {
                device->setTexture(0, nullptr);
                setStage(stage.colour, stage.alpha);
                device->setRenderState(RenderState::AlphaBlendEnable, 1);
                device->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(Blend::SrcAlpha));
                device->setRenderState(RenderState::DestBlend, static_cast<uint32_t>(dest));
                device->setRenderState(RenderState::FogEnable, 0);
                device->setRenderState(RenderState::ZEnable, 1);
                device->setRenderState(RenderState::ZFunc, static_cast<uint32_t>(Cmp::LessEqual));
                device->setRenderState(RenderState::ZWriteEnable, 0);
                device->clear(kClearTarget | kClearZBuffer, 0xFF336699u, 0.5f, 0);
                draw(PrimitiveType::LineList, lines);
                return snapshot();
            });
            EXPECT_GT(std::count_if(result.begin(), result.end(), [](uint32_t p) { return p != 0x00336699u; }), 1000);
        }
    }
}

TEST_F(FastPathTest, InkWrittenAfterADrawShowsInTheNextOne) {
    // A point-sampled, blended glyph sheet that starts all clear: the first draw
    // leaves the target as it was; after ink is written into the texture, the
    // same draw shows it.
    std::vector<uint32_t> texels(16 * 16, 0x00FFFFFFu);
    Texture *t = makeTexture(16, 16, texels);
    useGlyphStates(t);
    const std::vector<Vtx> glyph = quad(0, 0, 64, 64);
    device->clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    const uint32_t black = pixel(639, 479);
    drawTriangles(glyph);
    EXPECT_EQ(0, countNot(black));

    LockedRect locked;
    ASSERT_EQ(kOk, t->lockRect(0, &locked, nullptr, 0));
    uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.bits) + 5 * locked.pitch);
    row[11] = 0xFFFFFFFFu;  // one opaque texel, at column 11 of row 5
    ASSERT_EQ(kOk, t->unlockRect(0));
    drawTriangles(glyph);
    EXPECT_EQ(16, countNot(black)) << "a texel shown four pixels wide and high";
    EXPECT_EQ(0xFFFFFFu, pixel(45, 21) & 0xFFFFFFu);
    device->setTexture(0, nullptr);
}

TEST_F(FastPathTest, RepeatedTexelRowsShowTexelsWrittenBetweenDraws) {
    // A glyph stretched so that every row of pixels shows the same texel row: the
    // rows after the first reuse its staged colours, but never those of another
    // draw.
    std::vector<uint32_t> texels(16 * 16, 0xFFFFFFFFu);
    Texture *t = makeTexture(16, 16, texels);
    useGlyphStates(t);
    std::vector<Vtx> row5 = quad(0, 0, 64, 64);
    for (Vtx &v : row5) v.v = (5.25f + 0.5f * v.v) / 16.0f;
    device->clear(kClearTarget, 0xFF000000u, 1.0f, 0);
    drawTriangles(row5);
    EXPECT_EQ(0xFFFFFFu, pixel(30, 50) & 0xFFFFFFu);

    LockedRect locked;
    ASSERT_EQ(kOk, t->lockRect(0, &locked, nullptr, 0));
    uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.bits) + 5 * locked.pitch);
    for (int x = 0; x < 16; ++x) row[x] = 0xFFFF0000u;
    ASSERT_EQ(kOk, t->unlockRect(0));
    drawTriangles(row5);
    for (int y : {0, 31, 63}) EXPECT_EQ(0xFF0000u, pixel(30, y) & 0xFFFFFFu) << "row " << y;
    device->setTexture(0, nullptr);
}

TEST_F(FastPathTest, PictureAtItsOwnSizeShowsTexelsWrittenAfterADraw) {
    // A bilinear picture shown one texel per pixel, from texel corners (a
    // half-texel blur) and then from texel centres, before and after its texels
    // change, opaque and then added to the target at two intensities: the span
    // loops keep filtered rows, and each pixel's share of an additive blend,
    // between draws, and each draw must match the per-pixel path. The second
    // intensity's first draw comes at the same offset over the same texels as the
    // last draw before it. On the back buffer, which keeps no alpha, and on a
    // target that does.
    expectEveryPathAlike([&] {
        std::vector<uint32_t> all;
        const PictureScene scene = pictureScene();
        Texture *t = scene.picture;
        Surface *backBuffer = scene.backBuffer, *alphaTarget = scene.alphaTarget;
        struct Look {
            bool additive;
            uint32_t diffuse;
        };
        const Look looks[] = {{false, 0xFFFFFFFFu}, {true, 0x90FFFFFFu}, {true, 0x40FFC0FFu}};
        uint32_t diffuse = 0xFFFFFFFFu;
        auto picture = [&](float shift) {
            std::vector<Vtx> q = quad(10, 20, 74, 68, diffuse);
            for (Vtx &v : q) {
                v.u += shift / 64.0f;
                v.v += shift / 48.0f;
            }
            return q;
        };
        for (Surface *target : {backBuffer, alphaTarget}) {
            for (const Look &look : looks) {
                EXPECT_EQ(kOk, device->setRenderTarget(target, nullptr));
                clearColour = target == backBuffer ? 0xFF336699u : 0x40336699u;
                for (int change = 0; change < 2; ++change) {
                    device->setRenderState(RenderState::AlphaBlendEnable, look.additive ? 1 : 0);
                    device->setTextureStageState(
                        0, TextureStageState::AlphaOp,
                        static_cast<uint32_t>(look.additive ? TextureOp::Modulate : TextureOp::SelectArg1));
                    diffuse = look.diffuse;
                    if (change) invertTexels(t);
                    // The change comes between two draws at the same offset.
                    const float shifts[2][2] = {{0.0f, 0.5f}, {0.5f, 0.0f}};
                    for (float shift : shifts[change]) {
                        SCOPED_TRACE(::testing::Message()
                                     << (target == backBuffer ? "back buffer" : "target with alpha") << ", diffuse " << std::hex
                                     << diffuse << std::dec << ", change " << change << ", shift " << shift);
                        const std::vector<uint32_t> drawn = render(picture(shift));
                        EXPECT_NE(0x00336699u, drawn[30 * 120 + 40]);
                        all.insert(all.end(), drawn.begin(), drawn.end());
                    }
                }
            }
        }
        return all;
    });
}

TEST_F(FastPathTest, ScaledAdditivePicturesRedrawnShowWhatChanged) {
    // Bilinear pictures added to the target larger and smaller than their texture:
    // each span's shares are kept for the next draw of the same span, so a redraw
    // after the texels, the colour or the place changed must not add the shares of
    // before. Frames redraw the same pictures over another background, each change
    // coming after a frame that drew the same as the one before; three pictures on
    // the same rows take turns in the room a row has. On the back buffer, which
    // keeps no alpha, and on a target that does.
    expectEveryPathAlike([&] {
        std::vector<uint32_t> all;
        const PictureScene scene = pictureScene();
        Surface *backBuffer = scene.backBuffer, *alphaTarget = scene.alphaTarget;
        for (auto stage : {TextureStageState::MinFilter, TextureStageState::MagFilter})
            device->setTextureStageState(0, stage, static_cast<uint32_t>(TextureFilter::Linear));
        device->setRenderState(RenderState::AlphaBlendEnable, 1);
        device->setTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::Modulate));
        struct Frame {
            const char *name;
            uint32_t background;
            uint32_t diffuse;
            float shiftX, shiftY;  // of the first picture, in pixels
            bool newTexels;        // inverted before the frame
            int pictures;          // 1: magnified; 3: magnified, minified, magnified elsewhere
        };
        const Frame frames[] = {
            {"first", 0xFF336699u, 0x90FFFFFFu, 0.0f, 0.0f, false, 1},
            {"again, on another background", 0xFF102030u, 0x90FFFFFFu, 0.0f, 0.0f, false, 1},
            {"new texels", 0xFF336699u, 0x90FFFFFFu, 0.0f, 0.0f, true, 1},
            {"new texels again", 0xFF102030u, 0x90FFFFFFu, 0.0f, 0.0f, false, 1},
            {"another colour", 0xFF336699u, 0x40FFC0FFu, 0.0f, 0.0f, false, 1},
            {"another colour again", 0xFF102030u, 0x40FFC0FFu, 0.0f, 0.0f, false, 1},
            {"a quarter pixel to the right", 0xFF336699u, 0x40FFC0FFu, 0.25f, 0.0f, false, 1},
            {"a quarter pixel to the right again", 0xFF102030u, 0x40FFC0FFu, 0.25f, 0.0f, false, 1},
            {"a quarter pixel down", 0xFF336699u, 0x40FFC0FFu, 0.25f, 0.25f, false, 1},
            {"a quarter pixel down again", 0xFF102030u, 0x40FFC0FFu, 0.25f, 0.25f, false, 1},
            {"three on the same rows", 0xFF336699u, 0x40FFC0FFu, 0.25f, 0.25f, false, 3},
            {"three again", 0xFF102030u, 0x40FFC0FFu, 0.25f, 0.25f, false, 3},
            {"three a third time", 0xFF336699u, 0x40FFC0FFu, 0.25f, 0.25f, false, 3},
            {"the first alone again", 0xFF102030u, 0x40FFC0FFu, 0.25f, 0.25f, false, 1},
        };
        for (Surface *target : {backBuffer, alphaTarget}) {
            EXPECT_EQ(kOk, device->setRenderTarget(target, nullptr));
            for (const Frame &f : frames) {
                SCOPED_TRACE(::testing::Message() << (target == backBuffer ? "back buffer" : "target with alpha") << ", " << f.name);
                if (f.newTexels) invertTexels(scene.picture);
                clearColour = target == backBuffer ? f.background : (f.background & 0x00FFFFFFu) | 0x40000000u;
                std::vector<Vtx> pictures = quad(3.0f + f.shiftX, 5.0f + f.shiftY, 113.0f + f.shiftX, 95.0f + f.shiftY, f.diffuse);
                if (f.pictures == 3) {
                    for (const Vtx &v : quad(20.0f, 10.0f, 58.0f, 38.0f, f.diffuse)) pictures.push_back(v);
                    for (const Vtx &v : quad(7.5f, 30.0f, 107.5f, 99.0f, f.diffuse)) pictures.push_back(v);
                }
                const std::vector<uint32_t> drawn = render(pictures);
                EXPECT_NE(clearColour, drawn[50 * 120 + 60]);
                all.insert(all.end(), drawn.begin(), drawn.end());
            }
        }
        return all;
    });
}

TEST_F(FastPathTest, QuadsInOneListDrawWhatTheirTrianglesDrawOneByOne) {
    // An upright quad cut in two is drawn as one rectangle when its halves are
    // shaded alike; the pixels must be those of its two triangles drawn in draws
    // of their own. Halves shaded differently (colours that are no plane, rhw per
    // corner, fog per corner) must keep their own planes.
    Texture *t = makeTexture(32, 32, Format::A8R8G8B8, noise);
    device->setTexture(0, t);
    device->setRenderState(RenderState::ZEnable, 0);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(Blend::SrcAlpha));
    device->setRenderState(RenderState::DestBlend, static_cast<uint32_t>(Blend::InvSrcAlpha));
    device->setRenderState(RenderState::FogColor, 0x0099B3CCu);
    device->setTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::Modulate));
    device->setTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
    device->setTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
    struct QuadCase {
        const char *name;
        uint32_t colours[4];  // top left, top right, bottom right, bottom left
        float rhw[4];
        uint32_t fog[4];  // specular words, fog in the top byte
        TextureFilter filter;
    };
    const QuadCase cases[] = {
        {"flat, point-sampled", {0xC0FFFFFFu, 0xC0FFFFFFu, 0xC0FFFFFFu, 0xC0FFFFFFu}, {1, 1, 1, 1}, {}, TextureFilter::Point},
        {"flat, bilinear", {0xFF80C0FFu, 0xFF80C0FFu, 0xFF80C0FFu, 0xFF80C0FFu}, {1, 1, 1, 1}, {}, TextureFilter::Linear},
        {"corner colours", {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}, {1, 1, 1, 1}, {}, TextureFilter::Point},
        {"rhw per corner",
         {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
         {1.0f, 0.5f, 0.25f, 0.125f},
         {},
         TextureFilter::Linear},
        {"fog per corner",
         {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
         {1, 1, 1, 1},
         {0xFF000000u, 0x00000000u, 0xFF000000u, 0x80000000u},
         TextureFilter::Point},
    };
    for (const QuadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const bool fog = c.fog[0] != c.fog[1];
        device->setRenderState(RenderState::FogEnable, fog ? 1 : 0);
        for (auto stage : {TextureStageState::MinFilter, TextureStageState::MagFilter})
            device->setTextureStageState(0, stage, static_cast<uint32_t>(c.filter));
        const float x[4] = {10.5f, 74.5f, 74.5f, 10.5f}, y[4] = {20.5f, 20.5f, 68.5f, 68.5f};
        const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
        Vtx corner[4];
        for (int k = 0; k < 4; ++k) {
            corner[k] = vtx(x[k], y[k], c.colours[k], u[k], v[k]);
            corner[k].rhw = c.rhw[k];
            if (fog) corner[k].specular = c.fog[k];
        }
        std::vector<Vtx> list;
        for (int k : {0, 1, 2, 0, 3, 2}) list.push_back(corner[k]);
        const std::vector<uint32_t> together = render(list);
        device->clear(kClearTarget, 0xFF336699u, 1.0f, 0);
        drawTriangles({list[0], list[1], list[2]});
        drawTriangles({list[3], list[4], list[5]});
        const std::vector<uint32_t> apart = snapshot();
        int differing = 0;
        for (size_t i = 0; i < apart.size(); ++i) differing += together[i] != apart[i];
        EXPECT_EQ(0, differing) << "pixels that differ from the triangles drawn one by one";
        EXPECT_NE(together[30 * 120 + 15], together[60 * 120 + 70]) << "the quad must show a changing picture";
    }
    device->setTexture(0, nullptr);
}

TEST_F(FastPathTest, GlyphsInTheTargetsLastPixelsStayInsideIt) {
    // Point-sampled, blended glyphs ending at the target's right edge on its last
    // rows, whose ink starts a few pixels in: their spans neither read nor write
    // past the target (the sanitizer build sees any access beyond it), and they
    // draw what the per-pixel path draws.
    std::vector<uint32_t> texels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) texels[y * 16 + x] = x < 5 ? 0x00FFFFFFu : (noise(x, y) | 0xFF000000u);
    for (const float width : {10.0f, 9.0f, 11.0f, 13.0f, 30.0f}) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        const std::vector<uint32_t> drawn = expectEveryPathAlike([&] {
            useGlyphStates(makeTexture(16, 16, texels));
            device->clear(kClearTarget, 0xFF336699u, 1.0f, 0);
            drawTriangles(quad(640.0f - width, 470.0f, 640.0f, 480.0f));
            std::vector<uint32_t> out;
            for (int y = 470; y < 480; ++y)
                for (int x = 600; x < 640; ++x) out.push_back(pixel(x, y));
            return out;
        });
        EXPECT_NE(drawn.back(), drawn.front()) << "the glyph's ink must show";
    }
}

TEST_F(FastPathTest, PerspectiveRowsInTheTargetsLastPixelsStayInsideIt) {
    // Perspective-correct, bilinear, fogged, depth-tested quads ending at the
    // target's right edge on its last rows, a few pixels to a few eight-pixel
    // steps wide: the loops go eight pixels at a time where more than four are
    // left and must stop at the target's end (the sanitizer build sees any access
    // beyond it), and they draw what the reference path draws.
    for (const float width : {5.0f, 6.5f, 7.0f, 9.0f, 13.0f, 14.0f, 30.0f}) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        std::vector<Vtx> triangles = quad(640.0f - width, 462.0f, 640.0f, 480.0f);
        // Corners: top left, top right, bottom right, bottom left; each its own
        // colour, depth, rhw, fog and texel.
        const float rhw[4] = {1.0f, 0.25f, 0.6f, 0.8f}, z[4] = {0.2f, 0.7f, 0.5f, 0.3f};
        const float u[4] = {0.1f, 2.3f, 1.9f, 0.2f}, v[4] = {0.2f, 0.4f, 2.6f, 2.1f};
        const uint32_t colours[4] = {0xFFFF8040u, 0xFF40FF80u, 0xFF8040FFu, 0xFFFFFFFFu};
        for (Vtx &corner : triangles) {
            const bool right = corner.x == 640.0f, bottom = corner.y == 480.0f;
            const int k = bottom ? (right ? 2 : 3) : (right ? 1 : 0);
            corner.rhw = rhw[k], corner.z = z[k], corner.u = u[k], corner.v = v[k], corner.diffuse = colours[k];
            corner.specular = (64u + 60u * static_cast<uint32_t>(k)) << 24;
        }
        const std::vector<uint32_t> drawn = expectEveryPathAlike([&] {
            device->setTexture(0, makeTexture(64, 64, Format::A8R8G8B8, noise));
            device->setRenderState(RenderState::FogEnable, 1);
            device->setRenderState(RenderState::FogColor, 0x0099B3CCu);
            device->setRenderState(RenderState::ZEnable, 1);
            device->setRenderState(RenderState::ZFunc, static_cast<uint32_t>(Cmp::Less));
            device->setRenderState(RenderState::ZWriteEnable, 1);
            device->clear(kClearTarget | kClearZBuffer, 0xFF336699u, 1.0f, 0);
            drawTriangles(triangles);
            std::vector<uint32_t> out;
            for (int y = 460; y < 480; ++y)
                for (int x = 590; x < 640; ++x) out.push_back(pixel(x, y));
            return out;
        });
        EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [](uint32_t p) { return p != 0x00336699u; }), 10)
            << "the triangle must show";
    }
}

}  // namespace
