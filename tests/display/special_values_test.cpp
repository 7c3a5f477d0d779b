// Vertices holding NaN, infinities, huge and denormal numbers: every path draws the same
// thing and stays inside its surfaces and textures. A primitive with a position, depth or rhw
// that is not finite is dropped whole; texture coordinates that are not finite are clamped.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "display_fixture.h"

using namespace display;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct SpecialValue {
    const char* name;
    float value;
    bool finite;
};
constexpr SpecialValue kValues[] = {{"NaN", kNaN, false},       {"+inf", kInf, false},
                                    {"-inf", -kInf, false},     {"1e30", 1e30f, true},
                                    {"-1e30", -1e30f, true},    {"largest", 3.4e38f, true},
                                    {"denormal", 1e-40f, true}, {"-0", -0.0f, true}};

enum Field { X, Y, Z, Rhw, U, V, FieldCount };
constexpr const char* kFieldNames[] = {"x", "y", "z", "rhw", "u", "v"};

void setField(Vtx& v, int field, float value) {
    float* fields[] = {&v.x, &v.y, &v.z, &v.rhw, &v.u, &v.v};
    *fields[field] = value;
}

// The state sets the show's draws use most: a bilinear picture on a texture of an odd size,
// point-sampled glyphs blended by their alpha with clamped addressing, and a perspective,
// fogged, depth-tested object.
enum class Look { Picture, Glyphs, Object };

class SpecialValuesTest : public DisplayTest {
protected:
    SpecialValuesTest() : DisplayTest(small()) {}
    static DeviceOptions small() {
        DeviceOptions options;
        options.width = 64;
        options.height = 48;
        return options;
    }

    void useLook(Look look) {
        std::vector<uint32_t> texels(13 * 7);
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = (i % 3 ? 0xFF000000u : 0u) | static_cast<uint32_t>(i * 2654435761u >> 8);
        device->setTexture(0, makeTexture(13, 7, texels));
        const bool point = look == Look::Glyphs;
        device->setTextureStageState(0, TextureStageState::MagFilter,
                                     static_cast<uint32_t>(point ? TextureFilter::Point : TextureFilter::Linear));
        const uint32_t address = static_cast<uint32_t>(point ? TextureAddress::Clamp : TextureAddress::Wrap);
        device->setTextureStageState(0, TextureStageState::AddressU, address);
        device->setTextureStageState(0, TextureStageState::AddressV, address);
        device->setRenderState(RenderState::AlphaBlendEnable, point ? 1 : 0);
        device->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(Blend::SrcAlpha));
        device->setRenderState(RenderState::DestBlend, static_cast<uint32_t>(Blend::InvSrcAlpha));
        device->setTextureStageState(0, TextureStageState::AlphaArg1, point ? kTaTexture : kTaDiffuse);
        const bool object = look == Look::Object;
        device->setRenderState(RenderState::ZEnable, object ? 1 : 0);
        device->setRenderState(RenderState::ZWriteEnable, object ? 1 : 0);
        device->setRenderState(RenderState::FogEnable, object ? 1 : 0);
        device->setRenderState(RenderState::FogColor, 0x203040u);
    }

    // A triangle, a quad as two triangles, a line and a point, all inside the target, drawn
    // with `field` of their first vertex set to `value`, or without the primitives that vertex
    // belongs to (`omitted`). Returns the target's pixels.
    std::vector<uint32_t> drawWith(Look look, int field, float value, bool omitted = false) {
        useLook(look);
        device->clear(kClearTarget | kClearZBuffer, 0xFF102030u, 1.0f, 0);
        auto corner = [](float x, float y, float u, float v, float rhw) {
            Vtx p = vtx(x, y, 0x80C0A060u, u, v);
            p.rhw = rhw;
            p.z = 0.25f + x / 256.0f;
            p.specular = 0x80000000u;
            return p;
        };
        std::vector<Vtx> triangle = {corner(4, 4, 0, 0, 1), corner(40, 8, 1.5f, 0, 0.5f), corner(10, 40, 0, 2, 0.25f)};
        std::vector<Vtx> quad = {corner(30, 20, 0, 0, 1), corner(60, 20, 1, 0, 1), corner(60, 44, 1, 1, 1),
                                 corner(30, 20, 0, 0, 1), corner(60, 44, 1, 1, 1), corner(30, 44, 0, 1, 1)};
        std::vector<Vtx> line = {corner(2, 46, 0, 0, 1), corner(62, 30, 1, 1, 0.5f)};
        std::vector<Vtx> point = {corner(50, 5, 0.5f, 0.5f, 1)};
        for (std::vector<Vtx>* list : {&triangle, &quad, &line, &point}) setField((*list)[0], field, value);
        if (!omitted) {
            drawTriangles(triangle);
            draw(PrimitiveType::LineList, line);
            draw(PrimitiveType::PointList, point);
        } else {
            quad.erase(quad.begin(), quad.begin() + 3);
        }
        drawTriangles(quad);
        std::vector<uint32_t> out;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) out.push_back(pixel(x, y));
        return out;
    }
};

TEST_F(SpecialValuesTest, EveryPathDrawsTheSameAndStaysInside) {
    for (Look look : {Look::Picture, Look::Glyphs, Look::Object})
        for (int field = 0; field < FieldCount; ++field)
            for (const SpecialValue& special : kValues) {
                SCOPED_TRACE(::testing::Message() << "look " << static_cast<int>(look) << ", " << kFieldNames[field] << " = "
                                                  << special.name);
                expectEveryPathAlike([&] { return drawWith(look, field, special.value); });
            }
}

TEST_F(SpecialValuesTest, APlaceThatIsNotFiniteDropsThePrimitiveAndACoordinateIsClamped) {
    // With every primitive's first vertex spoiled, what is drawn is what the untouched
    // primitives draw: the quad's second half, nothing else.
    const std::vector<uint32_t> secondHalf = drawWith(Look::Object, X, 0.0f, true);
    EXPECT_NE(secondHalf, drawWith(Look::Object, X, 1e30f)) << "a huge place is drawn";
    for (int field : {X, Y, Z, Rhw})
        for (const SpecialValue& special : kValues) {
            if (special.finite) continue;
            SCOPED_TRACE(::testing::Message() << kFieldNames[field] << " = " << special.name);
            EXPECT_EQ(secondHalf, drawWith(Look::Object, field, special.value));
        }
    // A coordinate that is NaN reads as 0; an infinite one as the largest kept.
    EXPECT_EQ(drawWith(Look::Picture, U, 0.0f), drawWith(Look::Picture, U, kNaN));
    EXPECT_EQ(drawWith(Look::Glyphs, V, 1048576.0f), drawWith(Look::Glyphs, V, kInf));
    EXPECT_EQ(drawWith(Look::Glyphs, V, -1048576.0f), drawWith(Look::Glyphs, V, -1e30f));
}

}  // namespace
