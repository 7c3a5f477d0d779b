// The pixel operations: stage 0 without a texture, fog, alpha test, depth and blending.
#include "display_fixture.h"

using namespace display;

namespace {

// The factors are set even when blending is off. Passing only the switch selects One and Zero, so
// no factor of an earlier case remains.
void setBlend(Device& d, bool on, Blend src = Blend::One, Blend dst = Blend::Zero) {
    d.setRenderState(RenderState::AlphaBlendEnable, on ? 1 : 0);
    d.setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(src));
    d.setRenderState(RenderState::DestBlend, static_cast<uint32_t>(dst));
}

using PixelOpsTest = DisplayTest;

TEST_F(PixelOpsTest, UntexturedTriangleShowsItsDiffuseAndZeroTopByte) {
    // The quad covers pixels 0 to 7 in both directions, so (3, 3) lies inside it and (9, 9) still
    // shows the clear.
    drawTriangles(quad(0, 0, 8, 8, 0x00FF8000u));
    EXPECT_EQ(0x00FF8000u, pixel(3, 3));
    EXPECT_EQ(0x00000000u, pixel(9, 9)) << "a black clear reads 0 in X8R8G8B8";
    device->clear(kClearTarget, 0xFF102030u, 1, 0);
    EXPECT_EQ(0x00102030u, pixel(9, 9)) << "clears write 0 into the top byte";
}

TEST_F(PixelOpsTest, GouraudColoursInterpolateAcrossTheTriangle) {
    // The colours are weighted by the distance to the corners. At (100, 0) red is halfway, 0x80;
    // at (50, 50) the red and blue corners weigh a quarter each, 0x40, and the black one half.
    drawTriangles({vtx(0, 0, 0xFF000000u), vtx(200, 0, 0xFFFF0000u), vtx(0, 200, 0xFF0000FFu)});
    EXPECT_TRUE(colourNear(pixel(100, 0), 0x00800000u));
    EXPECT_TRUE(colourNear(pixel(0, 100), 0x00000080u));
    EXPECT_TRUE(colourNear(pixel(50, 50), 0x00400040u));
}

TEST_F(PixelOpsTest, FogMovesTheColourTowardsTheFogColour) {
    struct Case {
        uint32_t fog;
        uint32_t expected;
    };
    device->setRenderState(RenderState::FogEnable, 1);
    device->setRenderState(RenderState::FogColor, 0xFF0000FFu);  // its alpha byte is ignored
    // The factor is the share of the drawn colour that remains. At 128, red keeps 255 * 128 / 255
    // = 0x80 and the fog's blue adds 255 * 127 / 255 = 0x7F; 255 leaves the colour alone and 0
    // replaces it.
    for (const Case& c : {Case{255, 0x00FF0000u}, Case{128, 0x0080007Fu}, Case{0, 0x000000FFu}}) {
        auto q = quad(0, 0, 4, 4, 0xFFFF0000u);
        // The fog factor travels in the top byte of the specular colour.
        for (Vtx& v : q) v.specular = c.fog << 24;
        drawTriangles(q);
        EXPECT_TRUE(colourNear(pixel(1, 1), c.expected)) << "fog " << c.fog;
    }
    // With fog off the specular alpha is ignored.
    device->setRenderState(RenderState::FogEnable, 0);
    auto q = quad(0, 0, 4, 4, 0xFFFF0000u);
    // A factor of 0 would turn the quad entirely into fog if the state were still on, so a pure
    // red shows that it is ignored.
    for (Vtx& v : q) v.specular = 0;
    drawTriangles(q);
    EXPECT_EQ(0x00FF0000u, pixel(1, 1));
}

// Fog is switched on with a blue colour, yet the green must come through unchanged: a vertex
// format with no specular field has to act as if the factor were 255.
TEST_F(PixelOpsTest, FontVerticesWithoutSpecularAreUnfogged) {
    // 28-byte vertices: x y z rhw diffuse u v.
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(kOk, device->createVertexBuffer(28 * 3, 0, kFvfFontVertex, Pool::Default, &vb));
    struct FontVtx {
        float x, y, z, rhw;
        uint32_t diffuse;
        float u, v;
    };
    // The same 28 is used for the buffer's size and for the stream's stride, so padding in the
    // struct would shift every vertex after the first.
    static_assert(sizeof(FontVtx) == 28);
    void* data = nullptr;
    ASSERT_EQ(kOk, vb->lock(0, 0, &data, 0));
    auto* v = static_cast<FontVtx*>(data);
    v[0] = {0, 0, 0.5f, 1, 0xFF00FF00u, 0, 0};
    v[1] = {10, 0, 0.5f, 1, 0xFF00FF00u, 0, 0};
    v[2] = {0, 10, 0.5f, 1, 0xFF00FF00u, 0, 0};
    vb->unlock();
    device->setRenderState(RenderState::FogEnable, 1);
    device->setRenderState(RenderState::FogColor, 0x000000FFu);
    device->setVertexShader(kFvfFontVertex);
    device->setStreamSource(0, vb, 28);
    ASSERT_EQ(kOk, device->drawPrimitive(PrimitiveType::TriangleList, 0, 1));
    EXPECT_EQ(0x0000FF00u, pixel(2, 2));
}

// Each case first lays down the destination colour, then draws the source over it with the pair
// under test and compares a pixel inside the quad.
TEST_F(PixelOpsTest, BlendFactorPairs) {
    struct Case {
        const char* name;
        bool enabled;
        Blend src, dst;
        uint32_t source, destination, expected;
    };
    // Each product is divided by 255 and sums stop at 255. For srcalpha/one, red is 0xC8 * 0x80 /
    // 255 = 0x64, plus 0x0A makes 0x6E. For one/one, red is 0x10 + 0xF0, which is held at 0xFF.
    // For zero/invsrccolor, green is 255 * (255 - 128) / 255 = 0x7F.
    const Case cases[] = {
        {"off", false, Blend::SrcAlpha, Blend::One, 0x80C86400u, 0x000A0A0Au, 0x00C86400u},
        {"one/zero", true, Blend::One, Blend::Zero, 0x80C86400u, 0x000A0A0Au, 0x00C86400u},
        {"one/one", true, Blend::One, Blend::One, 0xFF102030u, 0x00F00A0Au, 0x00FF2A3Au},
        {"srccolor/one", true, Blend::SrcColor, Blend::One, 0xFF808080u, 0x00646464u, 0x00A4A4A4u},
        {"srccolor/one clamps", true, Blend::SrcColor, Blend::One, 0xFF808080u, 0x00CCCCCCu, 0x00FFFFFFu},
        {"srcalpha/invsrcalpha", true, Blend::SrcAlpha, Blend::InvSrcAlpha, 0x80FF0000u, 0x000000FFu, 0x0080007Fu},
        {"srcalpha/one", true, Blend::SrcAlpha, Blend::One, 0x80C86400u, 0x000A0A0Au, 0x006E3C0Au},
        {"destcolor/zero", true, Blend::DestColor, Blend::Zero, 0xFF808080u, 0x00FF8000u, 0x00804000u},
        {"zero/invsrccolor", true, Blend::Zero, Blend::InvSrcColor, 0xFFFF8000u, 0x00FFFFFFu, 0x00007FFFu},
    };
    // Both quads have the same depth; with the test off, the result depends on blending alone.
    device->setRenderState(RenderState::ZEnable, 0);
    for (const Case& c : cases) {
        // Blending must be off here, or the factors of the previous case would mix the destination
        // colour with what that case left behind.
        setBlend(*device, false);
        drawTriangles(quad(0, 0, 4, 4, c.destination));
        setBlend(*device, c.enabled, c.src, c.dst);
        drawTriangles(quad(0, 0, 4, 4, c.source));
        EXPECT_TRUE(colourNear(pixel(1, 1), c.expected)) << c.name;
    }
}

TEST_F(PixelOpsTest, DepthLessEqualWithAndWithoutWrite) {
    // Untextured, then through a white texture (the textured loops test depth on their own).
    Texture* white = makeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu));
    // White texels leave a modulated diffuse colour unchanged, so the same expected colours serve
    // both rounds.
    for (Texture* texture : {static_cast<Texture*>(nullptr), white}) {
        SCOPED_TRACE(texture ? "textured" : "untextured");
        device->setTexture(0, texture);
        device->setRenderState(RenderState::ZEnable, 1);
        device->setRenderState(RenderState::ZWriteEnable, 1);
        // Each round starts from a depth of 1, so nothing stored in the untextured round can
        // decide the textured one.
        device->clear(kClearTarget | kClearZBuffer, 0, 1.0f, 0);
        // Draws a quad at one depth and returns a pixel inside it: the new colour if the quad
        // passed, the old one if it was refused. The calls build on each other through the stored
        // depth, so their order matters.
        auto at = [&](float z, uint32_t colour) {
            auto q = quad(0, 0, 9, 3, colour);
            for (Vtx& v : q) v.z = z;
            drawTriangles(q);
            return pixel(5, 1);
        };
        EXPECT_EQ(0x00FF0000u, at(0.5f, 0xFFFF0000u));
        EXPECT_EQ(0x0000FF00u, at(0.5f, 0xFF00FF00u)) << "equal depth passes";
        EXPECT_EQ(0x0000FF00u, at(0.6f, 0xFF0000FFu)) << "farther fails";
        device->setRenderState(RenderState::ZWriteEnable, 0);
        EXPECT_EQ(0x00FFFFFFu, at(0.4f, 0xFFFFFFFFu)) << "nearer passes";
        // 0.45 is nearer than the stored 0.5 but farther than 0.4, so it could not have passed if
        // the quad before it had left its depth.
        EXPECT_EQ(0x00000080u, at(0.45f, 0xFF000080u)) << "the 0.4 was not written";
        device->setRenderState(RenderState::ZEnable, 0);
        EXPECT_EQ(0x00808080u, at(0.9f, 0xFF808080u)) << "no test when depth is off";
        device->setRenderState(RenderState::ZEnable, 1);
        device->setRenderState(RenderState::ZWriteEnable, 1);
        // 0.55 would pass against 0.9, so its refusal shows that the draw at 0.9 did not replace
        // the stored 0.5.
        EXPECT_EQ(0x00808080u, at(0.55f, 0xFF123456u)) << "still 0.5 stored";
        device->setRenderState(RenderState::ZFunc, static_cast<uint32_t>(Cmp::Less));
        EXPECT_EQ(0x00808080u, at(0.5f, 0xFF123456u)) << "LESS refuses equal depth";
        // Put back for the second round, which relies on equal depths passing and does not set the
        // comparison itself.
        device->setRenderState(RenderState::ZFunc, static_cast<uint32_t>(Cmp::LessEqual));
        // Nine pixels are two groups of four and one left over, so this row also checks the end of
        // a span that does not divide evenly.
        for (int x = 0; x < 9; ++x) EXPECT_EQ(0x00808080u, pixel(x, 2)) << x;
    }
}

// Depth along the top row is 0.2 + 0.6 * x / 100, which reaches 0.5 at x = 50. At x = 40 the slope
// is at 0.44 and hides the flat quad; at x = 60 it is at 0.56 and the quad covers it.
TEST_F(PixelOpsTest, DepthIsInterpolatedAcrossTheTriangle) {
    std::vector<Vtx> slope = {vtx(0, 0, 0xFFFF0000u), vtx(100, 0, 0xFFFF0000u), vtx(0, 100, 0xFFFF0000u)};
    slope[0].z = 0.2f;
    slope[1].z = 0.8f;
    slope[2].z = 0.2f;
    drawTriangles(slope);
    // A flat triangle at 0.5 shows where the slope lies behind it (x > 50).
    auto flat = quad(0, 0, 100, 1, 0xFF00FF00u);
    drawTriangles(flat);
    EXPECT_EQ(0x00FF0000u, pixel(40, 0));
    EXPECT_EQ(0x0000FF00u, pixel(60, 0));
}

// The depth format is a device option, so it must be handed to the base constructor; a test cannot
// change it later except by setting another depth surface.
class DepthFormatTest : public DisplayTest {
protected:
    DepthFormatTest() : DisplayTest(options(Format::D16)) {}
    static DeviceOptions options(Format f) {
        DeviceOptions o;
        o.depthFormat = f;
        return o;
    }
};

// Two depths 0.000005 apart are drawn, the farther one second. It passes where both round to the
// same stored step and fails where the format is fine enough to separate them.
TEST_F(DepthFormatTest, QuantisedDepthDecidesTheComparison) {
    auto at = [&](float z, uint32_t colour) {
        auto q = quad(0, 0, 4, 4, colour);
        for (Vtx& v : q) v.z = z;
        drawTriangles(q);
        return pixel(1, 1);
    };
    at(0.5f, 0xFFFF0000u);
    // 0.5 * 65535 is 32767.5 and 0.500005 * 65535 is about 32767.8, and both round to 32768. The
    // depths are equal, so the second quad passes.
    EXPECT_EQ(0x0000FF00u, at(0.500005f, 0xFF00FF00u)) << "D16 holds both as 32768";
    Surface* d24 = nullptr;
    ASSERT_EQ(kOk, device->createDepthStencilSurface(640, 480, Format::D24S8, &d24));
    Surface* back = nullptr;
    device->getBackBuffer(&back);
    ASSERT_EQ(kOk, device->setRenderTarget(back, d24));
    // The new surface needs a depth of its own before the first draw, and 1 lets the red quad
    // pass.
    device->clear(kClearZBuffer, 0, 1.0f, 0);
    at(0.5f, 0xFFFF0000u);
    // With 24 bits the two depths lie about 84 steps apart, so the green quad is farther and the
    // red one stays.
    EXPECT_EQ(0x00FF0000u, at(0.500005f, 0xFF00FF00u)) << "D24S8 tells them apart";
}

TEST_F(PixelOpsTest, AlphaTestGreaterEqualDropsBeforeDepth) {
    // The alpha that is tested comes straight from the vertex, so the quads' 7 and 8 meet the
    // reference value of 8 unchanged.
    device->setTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::SelectArg1));
    device->setTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    device->setRenderState(RenderState::AlphaTestEnable, 1);
    device->setRenderState(RenderState::AlphaRef, 8);
    device->setRenderState(RenderState::AlphaFunc, static_cast<uint32_t>(Cmp::GreaterEqual));
    auto q7 = quad(0, 0, 4, 4, 0x07FF0000u);
    // Nearer than the quad that follows. Had the dropped quad stored this depth, the second one
    // would fail the depth test and the last check would see black.
    for (Vtx& v : q7) v.z = 0.1f;
    drawTriangles(q7);
    EXPECT_EQ(0u, pixel(1, 1)) << "alpha 7 is dropped";
    drawTriangles(quad(0, 0, 4, 4, 0x0800FF00u));
    EXPECT_EQ(0x0000FF00u, pixel(1, 1)) << "alpha 8 passes, and the dropped pixel wrote no depth";
}

TEST_F(PixelOpsTest, FontAlphaModulatesTexelAndVertexAlpha) {
    // Texel alpha 17 x vertex alpha 25 is 1.67, below 8; texel alpha 255 x 25 passes and blends.
    Texture* t = makeTexture(2, 1, std::vector<uint32_t>{0x11FFFFFFu, 0xFFFFFFFFu});
    device->setTexture(0, t);
    device->setTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::Modulate));
    device->setTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
    device->setTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
    device->setRenderState(RenderState::AlphaTestEnable, 1);
    device->setRenderState(RenderState::AlphaRef, 8);
    device->setRenderState(RenderState::AlphaFunc, static_cast<uint32_t>(Cmp::GreaterEqual));
    setBlend(*device, true, Blend::SrcAlpha, Blend::InvSrcAlpha);
    device->setRenderState(RenderState::ZEnable, 0);
    // Pixel 0 samples texel 0, pixel 1 texel 1 (quad edges on pixel boundaries).
    drawTriangles({vtx(-0.5f, -0.5f, 0x19FFFFFFu, 0, 0), vtx(1.5f, -0.5f, 0x19FFFFFFu, 1, 0),
                   vtx(1.5f, 0.5f, 0x19FFFFFFu, 1, 1), vtx(-0.5f, -0.5f, 0x19FFFFFFu, 0, 0),
                   vtx(-0.5f, 0.5f, 0x19FFFFFFu, 0, 1), vtx(1.5f, 0.5f, 0x19FFFFFFu, 1, 1)});
    // The quad runs from -0.5 to 1.5 with u from 0 to 1, so pixel 0 reads u = 0.25 and pixel 1
    // reads 0.75, the centres of the two texels.
    EXPECT_EQ(0u, pixel(0, 0));
    // Alpha is 255 * 25 / 255 = 25, and white at that alpha over black gives 25, or 0x19, in each
    // channel.
    EXPECT_TRUE(colourNear(pixel(1, 0), 0x00191919u));
}

TEST_F(PixelOpsTest, ColoursGoBetweenOperationsInWholeSteps) {
    // Stage 0, fog and blending each hand on a whole 8-bit value: a dark grey texel 5 times a
    // diffuse 128 is 2.51, held as 3; rounding only at the end would give 1 where 2 is
    // expected below. Each case runs through the span loops and through the per-pixel path
    // (an alpha test that always passes), which must agree exactly.
    struct Case {
        const char* name;
        uint32_t texel, diffuse, fog;  // fog: the vertices' fog factor, 255 for none
        Blend dst;                     // with blending on: source alpha onto this
        bool blend;
        uint32_t expected;
    };
    // In the first case 5 * 128 / 255 = 2.51 is held as 3, and fog makes it 3 * 128 / 255 = 1.51,
    // held as 2. Without the step between, 2.51 * 128 / 255 = 1.26 would end as 1. The third case
    // takes the same two steps through fog and then source alpha.
    const Case cases[] = {
        {"modulate, then fog", 0xFF050505u, 0xFF808080u, 128, Blend::Zero, false, 0x00020202u},
        {"modulate, then alpha / inverse alpha", 0xFF050505u, 0x80808080u, 255, Blend::InvSrcAlpha, true, 0x00020202u},
        {"fog, then alpha / one", 0xFF050505u, 0x80FFFFFFu, 128, Blend::One, true, 0x00020202u},
    };
    device->setRenderState(RenderState::ZEnable, 0);
    device->setRenderState(RenderState::FogColor, 0x00000000u);
    device->setRenderState(RenderState::AlphaFunc, static_cast<uint32_t>(Cmp::Always));
    for (const Case& c : cases) {
        for (bool perPixel : {false, true}) {
            // The target is black, so its term in the blend is zero and the result is the source's
            // share alone.
            device->clear(kClearTarget, 0xFF000000u, 1.0f, 0);
            // A texture of one texel makes the texture coordinates irrelevant: each pixel reads
            // the same grey.
            device->setTexture(0, makeTexture(1, 1, std::vector<uint32_t>{c.texel}));
            device->setRenderState(RenderState::AlphaTestEnable, perPixel ? 1 : 0);
            device->setRenderState(RenderState::FogEnable, c.fog != 255 ? 1 : 0);
            setBlend(*device, c.blend, Blend::SrcAlpha, c.dst);
            auto q = quad(0, 0, 8, 8, c.diffuse);
            for (Vtx& v : q) v.specular = c.fog << 24;
            drawTriangles(q);
            // Compared exactly, not with a tolerance, because the fault looked for is a difference
            // of a single step.
            EXPECT_EQ(c.expected, pixel(3, 3)) << c.name << (perPixel ? ", per pixel" : ", span loop") << std::hex << " got "
                                               << pixel(3, 3);
        }
    }
}

TEST_F(PixelOpsTest, TransparentTexelsLeaveTheTargetAsItWasOnlyWhenTheirAlphaCounts) {
    // Texel 0 is transparent red, texel 1 opaque white; the vertex alpha is 0x80. Glyph sheets
    // draw this way: where the texel's alpha reaches the blend, a transparent texel changes
    // nothing; where the stage takes alpha from the vertex alone, it blends like any other.
    struct Case {
        const char* name;
        TextureOp alphaOp;
        Blend dst;
        uint32_t expectedTransparent, expectedOpaque;
    };
    const uint32_t background = 0x00406080u;
    // For the opaque texel, alpha is 0x80: over the background's 0x40, alpha / inverse alpha gives
    // 128 + 64 * 127 / 255, about 160, and alpha / one gives 128 + 64 = 0xC0. In the last case the
    // transparent red blends at 0x80 too: red reaches 128 + 32 = 0xA0 while green and blue drop to
    // about half.
    const Case cases[] = {
        {"modulate, alpha/inv alpha", TextureOp::Modulate, Blend::InvSrcAlpha, background, 0x009FAFBFu},
        {"modulate, alpha/one", TextureOp::Modulate, Blend::One, background, 0x00C0E0FFu},
        {"vertex alpha, alpha/inv alpha", TextureOp::SelectArg2, Blend::InvSrcAlpha, 0x00A03040u, 0x009FAFBFu},
    };
    Texture* t = makeTexture(2, 1, std::vector<uint32_t>{0x00FF0000u, 0xFFFFFFFFu});
    device->setRenderState(RenderState::ZEnable, 0);
    device->setTextureStageState(0, TextureStageState::MinFilter, static_cast<uint32_t>(TextureFilter::Point));
    device->setTextureStageState(0, TextureStageState::MagFilter, static_cast<uint32_t>(TextureFilter::Point));
    device->setTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
    device->setTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
    for (const Case& c : cases) {
        // Without a texture and with blending off the quad restores the plain background, so a
        // case does not see what the one before it drew. The alpha operation left over from that
        // case has no effect while nothing blends.
        device->setTexture(0, nullptr);
        setBlend(*device, false);
        drawTriangles(quad(0, 0, 4, 4, background));
        device->setTexture(0, t);
        // SelectArg2 picks the diffuse argument set above, which keeps the texel's alpha out of
        // the blend.
        device->setTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(c.alphaOp));
        setBlend(*device, true, Blend::SrcAlpha, c.dst);
        drawTriangles({vtx(-0.5f, -0.5f, 0x80FFFFFFu, 0, 0), vtx(1.5f, -0.5f, 0x80FFFFFFu, 1, 0),
                       vtx(1.5f, 0.5f, 0x80FFFFFFu, 1, 1), vtx(-0.5f, -0.5f, 0x80FFFFFFu, 0, 0),
                       vtx(-0.5f, 0.5f, 0x80FFFFFFu, 0, 1), vtx(1.5f, 0.5f, 0x80FFFFFFu, 1, 1)});
        EXPECT_TRUE(colourNear(pixel(0, 0), c.expectedTransparent)) << c.name << std::hex << " got " << pixel(0, 0);
        EXPECT_TRUE(colourNear(pixel(1, 0), c.expectedOpaque)) << c.name << std::hex << " got " << pixel(1, 0);
    }
}

TEST_F(PixelOpsTest, SixteenBitTargetStoresRoundedChannels) {
    Texture* t = nullptr;
    ASSERT_EQ(kOk, device->createTexture(16, 16, 1, kUsageRenderTarget, Format::R5G6B5, Pool::Default, &t));
    Surface* level = nullptr;
    t->getSurfaceLevel(0, &level);
    // No depth surface is attached, so the clear below names the colour target only.
    ASSERT_EQ(kOk, device->setRenderTarget(level, nullptr));
    device->clear(kClearTarget, 0, 1, 0);
    drawTriangles(quad(0, 0, 4, 4, 0xFFFF0000u));
    // The second quad starts where the first ends: pixels 0 to 3 are red and 4 to 7 grey, which is
    // why entries 1 and 5 of the row are read.
    drawTriangles(quad(4, 0, 8, 4, 0xFF808080u));
    LockedRect locked;
    ASSERT_EQ(kOk, level->lockRect(&locked, nullptr, 0));
    // Each pixel is 16 bits wide, and the first row starts at the locked address, so the pitch is
    // not needed.
    const auto* row = static_cast<const uint16_t*>(locked.bits);
    EXPECT_EQ(0xF800u, row[1]);
    // 128 * 31 / 255 = 15.6 rounds to 16 for red and blue, and 128 * 63 / 255 = 31.6 rounds to 32
    // for the six bits of green.
    EXPECT_EQ((16u << 11) | (32u << 5) | 16u, row[5]);
    level->unlockRect();
}

}  // namespace
