// Texture sampling: filters, addressing, texel mapping, perspective, formats and re-reading.
#include "display_fixture.h"

using namespace display;

namespace {

class SamplingTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        device->setRenderState(RenderState::ZEnable, 0);
        device->setTextureStageState(0, TextureStageState::ColorOp, static_cast<uint32_t>(TextureOp::SelectArg1));
    }
    void filter(TextureFilter f) {
        device->setTextureStageState(0, TextureStageState::MinFilter, static_cast<uint32_t>(f));
        device->setTextureStageState(0, TextureStageState::MagFilter, static_cast<uint32_t>(f));
    }
    void address(TextureAddress a) {
        device->setTextureStageState(0, TextureStageState::AddressU, static_cast<uint32_t>(a));
        device->setTextureStageState(0, TextureStageState::AddressV, static_cast<uint32_t>(a));
    }
    // The colour a point with texture coordinates (u, v) draws.
    uint32_t sampleAt(float u, float v) {
        device->clear(kClearTarget, 0, 1, 0);
        draw(PrimitiveType::PointList, {vtx(5, 5, 0xFFFFFFFFu, u, v)});
        return pixel(5, 5);
    }
};

// 4 x 1 texels: red 0, 40, 80, 120 (distinct per texel, easy to average).
uint32_t ramp4(int x, int) { return 0xFF000000u | (static_cast<uint32_t>(x * 40) << 16); }

TEST_F(SamplingTest, PointAndLinearFiltersWithWrapAndClamp) {
    struct Case {
        TextureFilter filter;
        TextureAddress address;
        float u;
        int red;
    };
    const Case cases[] = {
        {TextureFilter::Point, TextureAddress::Wrap, 0.125f, 0},     // s = 0.5, texel 0
        {TextureFilter::Point, TextureAddress::Wrap, 0.25f, 40},     // s = 1, the boundary: texel 1
        {TextureFilter::Point, TextureAddress::Wrap, 0.99f, 120},
        {TextureFilter::Point, TextureAddress::Wrap, -0.25f, 120},   // s = -1: texel 3 wrapped
        {TextureFilter::Point, TextureAddress::Clamp, -0.25f, 0},    // texel 0 clamped
        {TextureFilter::Point, TextureAddress::Wrap, 1.3f, 40},
        {TextureFilter::Point, TextureAddress::Clamp, 1.3f, 120},
        {TextureFilter::Linear, TextureAddress::Wrap, 0.375f, 40},   // a texel centre
        {TextureFilter::Linear, TextureAddress::Wrap, 0.25f, 20},    // half way between 0 and 1
        {TextureFilter::Linear, TextureAddress::Wrap, 0.3125f, 30},  // a quarter of the way
        {TextureFilter::Linear, TextureAddress::Wrap, 0.0f, 60},     // texels 3 and 0
        {TextureFilter::Linear, TextureAddress::Clamp, 0.0f, 0},     // texel 0 smeared outward
        {TextureFilter::Linear, TextureAddress::Clamp, 1.0f, 120},
    };
    Texture* t = makeTexture(4, 1, Format::A8R8G8B8, ramp4);
    device->setTexture(0, t);
    for (const Case& c : cases) {
        filter(c.filter);
        address(c.address);
        EXPECT_NEAR(c.red, channel(sampleAt(c.u, 0.5f), 2), 1)
            << "u " << c.u << " filter " << static_cast<int>(c.filter) << " address " << static_cast<int>(c.address);
    }
}

TEST_F(SamplingTest, BilinearWeightsBothAxes) {
    // 2 x 2: red only in the top-left texel.
    Texture* t = makeTexture(2, 2, std::vector<uint32_t>{0xFFFF0000u, 0xFF000000u, 0xFF000000u, 0xFF000000u});
    device->setTexture(0, t);
    address(TextureAddress::Clamp);
    EXPECT_NEAR(255, channel(sampleAt(0.25f, 0.25f), 2), 1);
    EXPECT_NEAR(64, channel(sampleAt(0.5f, 0.5f), 2), 1);
    EXPECT_NEAR(128, channel(sampleAt(0.5f, 0.25f), 2), 1);
}

TEST_F(SamplingTest, FullScreenQuadShowsTheHalfTexelBlur) {
    // An 8-texel texture over (0,0)-(8,1): pixel i samples s = i, the boundary of texels i-1, i.
    const std::vector<uint32_t> texels = {0xFF000000u, 0xFF400000u, 0xFF800000u, 0xFFC00000u,
                                          0xFF000000u, 0xFF400000u, 0xFF800000u, 0xFFC00000u};
    Texture* t = makeTexture(8, 1, texels);
    device->setTexture(0, t);
    address(TextureAddress::Clamp);
    drawTriangles(quad(0, 0, 8, 1));
    const int linear[8] = {0, 32, 96, 160, 96, 32, 96, 160};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(linear[i], channel(pixel(i, 0), 2), 1) << i;
    filter(TextureFilter::Point);
    drawTriangles(quad(0, 0, 8, 1));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(channel(texels[static_cast<size_t>(i)], 2), channel(pixel(i, 0), 2)) << i;
}

TEST_F(SamplingTest, PerspectiveCorrectLookupAndFog) {
    // Left edge rhw 1, u 0, fog 192; right edge rhw 1/3, u 1, fog 64. At x = 50 the true u is
    // 0.25 and the fog alpha 160; screen-linear interpolation would give 0.5 and 128.
    std::vector<uint32_t> texels(256);
    for (int i = 0; i < 256; ++i) texels[static_cast<size_t>(i)] = 0xFF000000u | (static_cast<uint32_t>(i) << 16);
    Texture* t = makeTexture(256, 1, texels);
    device->setTexture(0, t);
    filter(TextureFilter::Point);
    address(TextureAddress::Clamp);
    auto edge = [](float x, float rhw, float u, uint32_t fog, float y) {
        Vtx v = vtx(x, y, 0xFFFFFFFFu, u, 0.5f);
        v.rhw = rhw;
        v.specular = fog << 24;
        return v;
    };
    const std::vector<Vtx> strip = {edge(0, 1, 0, 192, 0), edge(100, 1.0f / 3, 1, 64, 0), edge(100, 1.0f / 3, 1, 64, 4),
                                    edge(0, 1, 0, 192, 0), edge(0, 1, 0, 192, 4), edge(100, 1.0f / 3, 1, 64, 4)};
    drawTriangles(strip);
    EXPECT_NEAR(64, channel(pixel(50, 2), 2), 1) << "perspective-correct u = 0.25";

    // The same quad with constant rhw is affine: u = 0.5.
    std::vector<Vtx> flat = strip;
    for (Vtx& v : flat) v.rhw = 1;
    drawTriangles(flat);
    EXPECT_NEAR(128, channel(pixel(50, 2), 2), 1);

    // Fog with a white texel and black fog shows the fog factor itself.
    device->setTexture(0, nullptr);
    device->setRenderState(RenderState::FogEnable, 1);
    device->setRenderState(RenderState::FogColor, 0);
    drawTriangles(strip);
    EXPECT_NEAR(160, channel(pixel(50, 2), 2), 1) << "perspective-correct fog";
}

struct FormatCase {
    Format format;
    uint32_t stored;  // raw 16- or 32-bit value written through lockRect
    uint32_t read;    // ARGB the sampler sees
};

TEST_F(SamplingTest, EveryTextureFormatReadsThroughLockRect) {
    const FormatCase cases[] = {
        {Format::A8R8G8B8, 0x80402010u, 0x80402010u}, {Format::X8R8G8B8, 0x12345678u, 0xFF345678u},
        {Format::R5G6B5, 0xF800u, 0xFFFF0000u},       {Format::R5G6B5, 0x07E0u, 0xFF00FF00u},
        {Format::A1R5G5B5, 0x7C00u, 0x00FF0000u},     {Format::A1R5G5B5, 0x801Fu, 0xFF0000FFu},
        {Format::A4R4G4B4, 0x8FFFu, 0x88FFFFFFu},     {Format::A4R4G4B4, 0xF421u, 0xFF442211u},
    };
    // Render into an A8R8G8B8 target so that alpha can be read back.
    Texture* target = nullptr;
    ASSERT_EQ(kOk, device->createTexture(16, 16, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &target));
    Surface* level = nullptr;
    target->getSurfaceLevel(0, &level);
    ASSERT_EQ(kOk, device->setRenderTarget(level, nullptr));
    device->setTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::SelectArg1));
    device->setTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
    filter(TextureFilter::Point);
    for (const FormatCase& c : cases) {
        Texture* t = nullptr;
        ASSERT_EQ(kOk, device->createTexture(2, 2, 1, 0, c.format, Pool::Managed, &t));
        LockedRect locked;
        ASSERT_EQ(kOk, t->lockRect(0, &locked, nullptr, 0));
        ASSERT_EQ(2 * bytesPerPixel(c.format), locked.pitch);
        auto* row1 = static_cast<uint8_t*>(locked.bits) + locked.pitch;
        std::memcpy(row1 + bytesPerPixel(c.format), &c.stored, static_cast<size_t>(bytesPerPixel(c.format)));
        ASSERT_EQ(kOk, t->unlockRect(0));
        device->setTexture(0, t);
        draw(PrimitiveType::PointList, {vtx(3, 3, 0xFFFFFFFFu, 0.75f, 0.75f)});
        EXPECT_EQ(c.read, level->readPixel(3, 3)) << "format " << static_cast<int>(c.format) << " value " << c.stored;
    }
}

TEST_F(SamplingTest, ChangedTexelsAreReadAgain) {
    Texture* t = makeTexture(1, 1, std::vector<uint32_t>{0xFFFF0000u});
    device->setTexture(0, t);
    EXPECT_EQ(0x00FF0000u, sampleAt(0.5f, 0.5f));
    LockedRect locked;
    ASSERT_EQ(kOk, t->lockRect(0, &locked, nullptr, 0));
    *static_cast<uint32_t*>(locked.bits) = 0xFF0000FFu;
    ASSERT_EQ(kOk, t->unlockRect(0));
    EXPECT_EQ(0x000000FFu, sampleAt(0.5f, 0.5f)) << "after unlock";
    // Through the surface level too.
    Surface* level = nullptr;
    t->getSurfaceLevel(0, &level);
    ASSERT_EQ(kOk, level->lockRect(&locked, nullptr, 0));
    *static_cast<uint32_t*>(locked.bits) = 0xFF00FF00u;
    ASSERT_EQ(kOk, level->unlockRect());
    EXPECT_EQ(0x0000FF00u, sampleAt(0.5f, 0.5f)) << "after a surface unlock";
}

}  // namespace
