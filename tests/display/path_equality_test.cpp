// Every fast path against the reference path, for every combination of states the fast
// paths are chosen by: seeded random triangles (slivers, sub-pixel, huge, clipped, both
// windings, flat and Gouraud, with and without perspective), upright quads (whole texels,
// glyphs, clipped corners), lines and points, drawn into each kind of target. Colour and
// depth must match bit for bit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "display_fixture.h"

using namespace display;

namespace {

// Small enough to draw and compare in full for each key and seed: 160 * 120 is 19200 pixels.
constexpr int kWidth = 160, kHeight = 120;

// The name becomes part of the test's name, so it must be unique in kBlends and hold only letters,
// digits and underscores.
struct BlendPair {
    Blend src, dest;
    const char* name;
};
// The pairs the fast loops serve, and one they leave to the reference path.
constexpr BlendPair kBlends[] = {{Blend::One, Blend::Zero, "opaque"},
                                 {Blend::SrcAlpha, Blend::InvSrcAlpha, "alpha"},
                                 {Blend::One, Blend::One, "add"},
                                 {Blend::SrcAlpha, Blend::One, "alphaAdd"},
                                 {Blend::SrcColor, Blend::One, "colourAdd"},
                                 {Blend::DestColor, Blend::Zero, "multiply"}};

// The order of the enumerators matters: key() casts the test's integer parameter straight to them,
// and keyName indexes its own list of strings with the same integer.
enum class Sampling { None, Point, Linear };
enum class Depth { Off, Test, TestWrite };

// What stays fixed through a whole test case. The states that vary between the draws of one case
// are chosen by randomDrawStates instead.
struct Key {
    Sampling sampling;
    bool fog;
    Depth depth;
    int blend;      // index into kBlends, blending off for the first
    Format target;  // X8R8G8B8 is the back buffer; the others render-target textures
};

// Joins one word per parameter, so that a failing case can be read from its name. For example (2,
// true, 1, 1, 0) gives linear_fog_depthTest_alpha_x8r8g8b8. The three lists must stay in step with
// the enums and with the targets in key().
std::string keyName(const ::testing::TestParamInfo<std::tuple<int, bool, int, int, int>>& info) {
    static const char* samplings[] = {"untextured", "point", "linear"};
    static const char* depths[] = {"noDepth", "depthTest", "depthWrite"};
    static const char* targets[] = {"x8r8g8b8", "a8r8g8b8", "r5g6b5"};
    const auto& [sampling, fog, depth, blend, target] = info.param;
    return std::string(samplings[sampling]) + (fog ? "_fog_" : "_noFog_") + depths[depth] + "_" + kBlends[blend].name +
           "_" + targets[target];
}

class Random {
public:
    // A state of zero would stay zero through the shifts and exclusive-ors in next(). The added 1
    // keeps seed 0 away from it: that seed starts from 1.
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // The fraction is one of 1000003 even steps from 0 to just under 1, so the results start at a
    // and spread towards b. Each call uses up one number of the sequence.
    float uniform(float a, float b) { return a + (b - a) * static_cast<float>(next() % 1000003u) / 1000003.0f; }
    // n must be above zero, since it is the divisor. The result runs from 0 to n - 1, which makes
    // it fit to index an array of n entries.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    // below(100) gives 0 to 99, so 0 percent never holds and 100 percent holds each time.
    bool chance(int percent) { return below(100) < percent; }

private:
    uint32_t state_;
};

// The parameters are plain integers and a bool because ranges of integers generate them; key()
// turns them into the enums the drawing code uses.
class PathEqualityTest : public DisplayTest, public ::testing::WithParamInterface<std::tuple<int, bool, int, int, int>> {
protected:
    PathEqualityTest() : DisplayTest(smallDevice()) {}
    // Static because it runs while the base class is still being constructed, before this object's
    // own part exists.
    static DeviceOptions smallDevice() {
        DeviceOptions options;
        options.width = kWidth;
        options.height = kHeight;
        return options;
    }

    Key key() const {
        const auto& [sampling, fog, depth, blend, target] = GetParam();
        static constexpr Format targets[] = {Format::X8R8G8B8, Format::A8R8G8B8, Format::R5G6B5};
        // The casts do no range check, so the ranges given where the suite is instantiated must
        // match the number of enumerators and targets.
        return Key{static_cast<Sampling>(sampling), fog, static_cast<Depth>(depth), blend, targets[target]};
    }

    // A texture of an odd size and format: noise, or glyph-like ink amid clear texels.
    Texture* randomTexture(Random& r) {
        // Powers of two stand beside odd sizes, a single texel and a very tall, narrow shape, so
        // that wrapping, clamping and stepping between rows meet uneven edges.
        static constexpr int sizes[][2] = {{64, 64}, {13, 7}, {1, 1}, {3, 200}, {256, 16}, {32, 48}};
        // A8R8G8B8 is listed twice, which gives it two chances in six against one for each of the
        // others.
        static constexpr Format formats[] = {Format::A8R8G8B8, Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5,
                                             Format::A1R5G5B5, Format::A4R4G4B4};
        const int* size = sizes[r.below(6)];
        Texture* t = nullptr;
        EXPECT_EQ(kOk, device->createTexture(size[0], size[1], 1, 0, formats[r.below(6)], Pool::Managed, &t));
        if (!t) return nullptr;
        const bool glyph = r.chance(40);
        LockedRect locked;
        EXPECT_EQ(kOk, t->lockRect(0, &locked, nullptr, 0));
        Surface* level = t->level(0);
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x) {
                uint32_t texel = r.next();
                // Ink gets full alpha over a random colour, and clear texels are white with alpha
                // 0. Every fourth row, the left quarter and the last two columns stay clear: at a
                // width of 64 ink can fall in columns 17 to 61. A texture of one texel is entirely
                // clear.
                if (glyph) texel = (y % 4 != 0 && x > size[0] / 4 && x < size[0] - 2 && r.chance(70)) ? texel | 0xFF000000u : 0x00FFFFFFu;
                level->writePixel(x, y, texel);
            }
        EXPECT_EQ(kOk, t->unlockRect(0));
        return t;
    }

    // Texture coordinates run from -2 to 3, well past both edges, so the address modes matter. rhw
    // stays at 0.02 or more, never zero or negative. The specular colour is random because its top
    // byte carries the fog factor.
    Vtx randomVertex(Random& r, float x, float y) {
        Vtx v = vtx(x, y, r.next(), r.uniform(-2.0f, 3.0f), r.uniform(-2.0f, 3.0f));
        v.z = r.uniform(0.0f, 1.0f);
        v.rhw = r.uniform(0.02f, 1.0f);
        v.specular = r.next();
        return v;
    }

    // Corners share colour, depth and rhw as the draw asks, so that flat, Gouraud, affine and
    // perspective spans are all chosen.
    void shareAttributes(Random& r, Vtx* v, int n) {
        // The three choices are independent, so a flat triangle may still have perspective, and an
        // affine one may still slope in depth. Specular is not shared, so fog can vary even across
        // a flat triangle.
        const bool flat = r.chance(50), affine = r.chance(50), level = r.chance(30);
        // Corner 0 is the one the others copy from, so it is left as it is.
        for (int i = 1; i < n; ++i) {
            if (flat) v[i].diffuse = v[0].diffuse;
            if (affine) v[i].rhw = v[0].rhw;
            if (level) v[i].z = v[0].z;
        }
    }

    std::vector<Vtx> randomTriangles(Random& r, int count) {
        std::vector<Vtx> out;
        for (int i = 0; i < count; ++i) {
            // The centre may lie up to 30 pixels outside the target on each side, so that some
            // shapes are cut by an edge or missed altogether.
            const float cx = r.uniform(-30, kWidth + 30), cy = r.uniform(-30, kHeight + 30);
            Vtx v[3];
            // Cases 0 to 3 each take one draw in six; the default, of moderate size, takes the
            // remaining two.
            switch (r.below(6)) {
                case 0:  // sub-pixel
                    for (Vtx& p : v) p = randomVertex(r, cx + r.uniform(-0.7f, 0.7f), cy + r.uniform(-0.7f, 0.7f));
                    break;
                case 1: {  // a sliver: the third corner just off the line through the other two
                    v[0] = randomVertex(r, cx, cy);
                    v[1] = randomVertex(r, cx + r.uniform(-120, 120), cy + r.uniform(-90, 90));
                    const float t = r.uniform(0, 1), off = r.uniform(-0.6f, 0.6f);
                    // The corner is placed at fraction t along the first edge, then moved by off
                    // to the right and up. From (0, 0) to (100, 0) with t = 0.5 and off = 0.5 it
                    // lands at (50.5, -0.5).
                    v[2] = randomVertex(r, v[0].x + t * (v[1].x - v[0].x) + off, v[0].y + t * (v[1].y - v[0].y) - off);
                    break;
                }
                case 2:  // huge
                    for (Vtx& p : v) p = randomVertex(r, cx + r.uniform(-5000, 5000), cy + r.uniform(-5000, 5000));
                    break;
                case 3:  // one corner far outside the target
                    // The far corner lies 400 pixels beyond the left or right edge, at x = -400 or
                    // x = 560, while the other two stay near the centre.
                    v[0] = randomVertex(r, r.chance(50) ? -400.0f : kWidth + 400.0f, cy + r.uniform(-300, 300));
                    v[1] = randomVertex(r, cx + r.uniform(-40, 40), cy + r.uniform(-40, 40));
                    v[2] = randomVertex(r, cx + r.uniform(-40, 40), cy + r.uniform(-40, 40));
                    break;
                default:
                    for (Vtx& p : v) p = randomVertex(r, cx + r.uniform(-40, 40), cy + r.uniform(-40, 40));
            }
            shareAttributes(r, v, 3);
            // Done after the attributes are shared, so exchanging two corners changes the order
            // they are visited in but not the set of values.
            if (r.chance(50)) std::swap(v[1], v[2]);  // the other winding
            out.insert(out.end(), v, v + 3);
        }
        return out;
    }

    // Upright quads as two triangles, u along x and v along y: some show one texel per pixel,
    // some magnify a glyph, some have their right corners' v moved by a sliver (a clipped quad).
    std::vector<Vtx> randomQuads(Random& r, int count, const Texture* texture) {
        // Without a texture the size serves only as a divisor for the coordinates, and 64 stands
        // in for it.
        const float tw = texture ? static_cast<float>(texture->width()) : 64.0f;
        const float th = texture ? static_cast<float>(texture->height()) : 64.0f;
        std::vector<Vtx> out;
        for (int i = 0; i < count; ++i) {
            float x0 = r.uniform(-20, kWidth), y0 = r.uniform(-20, kHeight);
            float x1 = x0 + r.uniform(1, 70), y1 = y0 + r.uniform(1, 50);
            float u0 = r.uniform(-1, 1), u1 = u0 + r.uniform(0.05f, 2), v0 = r.uniform(-1, 1), v1 = v0 + r.uniform(0.05f, 2);
            float tilt = 0.0f;
            switch (r.below(4)) {
                case 0: {  // whole pixels, a texel per pixel, from texel corners or centres
                    const float shift = r.chance(50) ? 0.5f : 0.0f;
                    // The assignments run from left to right, so x1 is measured from the x0
                    // already rounded down: x0 = 3.7 and x1 = 10.2 become 3 and 10. The size is at
                    // least one pixel beforehand, so rounding does not empty the quad.
                    x0 = std::floor(x0), y0 = std::floor(y0), x1 = x0 + std::floor(x1 - x0), y1 = y0 + std::floor(y1 - y0);
                    // The coordinates grow by one texel for each pixel: a quad 32 pixels wide on a
                    // texture 64 wide spans 0.5 in u. The shift of half a texel starts it from a
                    // texel centre instead of a corner.
                    u0 = shift / tw, v0 = shift / th, u1 = u0 + (x1 - x0) / tw, v1 = v0 + (y1 - y0) / th;
                    break;
                }
                case 1:  // a glyph, magnified from inside its edges
                    u0 = r.uniform(0, 0.3f), u1 = r.uniform(0.7f, 1), v0 = r.uniform(0, 0.3f);
                    // Half of these quads show only 2 to 20 percent of the texture's height, so
                    // neighbouring rows of pixels often read the same texels.
                    v1 = r.chance(50) ? r.uniform(0.7f, 1) : v0 + r.uniform(0.02f, 0.2f);
                    break;
                // At most half a texel in v, added to the right corners alone, so v no longer
                // stays constant along a row of pixels.
                case 2: tilt = r.uniform(-0.5f, 0.5f) / th; break;
                default: break;
            }
            const uint32_t colour = r.next();
            // The corners go round from the top left: top right, bottom right, bottom left. The
            // index lists below depend on this order.
            Vtx c[4] = {vtx(x0, y0, colour, u0, v0), vtx(x1, y0, colour, u1, v0 + tilt), vtx(x1, y1, colour, u1, v1 + tilt),
                        vtx(x0, y1, colour, u0, v1)};
            const float z = r.uniform(0, 1);
            const uint32_t fog = r.next();
            // Depth and fog are the same at all four corners, so they are constant over the quad
            // whichever diagonal splits it.
            for (Vtx& p : c) p.z = z, p.specular = fog;
            // The first row splits the quad along corners 0 and 2, the second along 1 and 3. All
            // four triangles wind the same way, so culling keeps or drops a quad as a whole.
            static constexpr int halves[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 1, 3, 1, 2, 3}};
            for (int k : halves[r.below(2)]) out.push_back(c[k]);
        }
        return out;
    }

    // Mixes lines without length, level ones, very long ones that leave the target, and ordinary
    // ones at random angles.
    std::vector<Vtx> randomLines(Random& r, int count) {
        std::vector<Vtx> out;
        for (int i = 0; i < count; ++i) {
            // The second end stays empty until the switch fills it, because most cases place it
            // relative to the first.
            Vtx v[2] = {randomVertex(r, r.uniform(-40, kWidth + 40), r.uniform(-40, kHeight + 40)), {}};
            switch (r.below(4)) {
                // The ends share a position but not their other attributes, unless shareAttributes
                // copies them.
                case 0: v[1] = randomVertex(r, v[0].x, v[0].y); break;  // no length
                case 1: v[1] = randomVertex(r, v[0].x + r.uniform(-80, 80), v[0].y); break;
                case 2: v[1] = randomVertex(r, r.uniform(-3000, 3000), r.uniform(-3000, 3000)); break;
                default: v[1] = randomVertex(r, r.uniform(-40, kWidth + 40), r.uniform(-40, kHeight + 40));
            }
            shareAttributes(r, v, 2);
            out.insert(out.end(), v, v + 2);
        }
        return out;
    }

    // Points reach up to 5 pixels outside the target, so that some must be rejected at its edges.
    std::vector<Vtx> randomPoints(Random& r, int count) {
        std::vector<Vtx> out;
        for (int i = 0; i < count; ++i) out.push_back(randomVertex(r, r.uniform(-5, kWidth + 5), r.uniform(-5, kHeight + 5)));
        return out;
    }

    // The states that change from draw to draw within one key.
    void randomDrawStates(Random& r, const Key& k) {
        // The states set here are disjoint from those of setKeyStates, so calling this between
        // draws never moves the test off its key.
        static constexpr Cull culls[] = {Cull::None, Cull::CW, Cull::CCW};
        static constexpr TextureAddress addresses[] = {TextureAddress::Wrap, TextureAddress::Clamp};
        device->setRenderState(RenderState::CullMode, static_cast<uint32_t>(culls[r.below(3)]));
        // The comparison is one of the values 1 to 8, chosen anew for each call, so a single key
        // meets several of them.
        device->setRenderState(RenderState::ZFunc, 1 + static_cast<uint32_t>(r.below(8)));
        device->setRenderState(RenderState::FogColor, r.next() & 0xFFFFFFu);
        device->setTextureStageState(0, TextureStageState::AddressU, static_cast<uint32_t>(addresses[r.below(2)]));
        device->setTextureStageState(0, TextureStageState::AddressV, static_cast<uint32_t>(addresses[r.below(2)]));
        // Colour and alpha each from the texel, the diffuse colour or both.
        static constexpr StageOp ops[] = {{TextureOp::Modulate, kTaTexture, kTaDiffuse},
                                          {TextureOp::SelectArg1, kTaTexture, kTaDiffuse},
                                          {TextureOp::SelectArg2, kTaTexture, kTaDiffuse},
                                          {TextureOp::Modulate, kTaTexture, kTaTexture}};
        // Colour and alpha are chosen separately, which gives 16 pairs, including those where the
        // texel supplies the one and the vertex the other.
        const StageOp colour = ops[r.below(4)], alpha = ops[r.below(4)];
        setStage(colour, alpha);
        (void)k;
    }

    // Called once per seed, before the clear and the draws.
    void setKeyStates(const Key& k) {
        device->setRenderState(RenderState::FogEnable, k.fog ? 1 : 0);
        device->setRenderState(RenderState::ZEnable, k.depth != Depth::Off ? 1 : 0);
        device->setRenderState(RenderState::ZWriteEnable, k.depth == Depth::TestWrite ? 1 : 0);
        // Index 0 switches blending off altogether. Its factors, One and Zero, are still set below
        // but describe the same result.
        device->setRenderState(RenderState::AlphaBlendEnable, k.blend > 0 ? 1 : 0);
        device->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(kBlends[k.blend].src));
        device->setRenderState(RenderState::DestBlend, static_cast<uint32_t>(kBlends[k.blend].dest));
        // Anything but Linear gets the point filter, including keys that bind no texture.
        const TextureFilter filter = k.sampling == Sampling::Linear ? TextureFilter::Linear : TextureFilter::Point;
        device->setTextureStageState(0, TextureStageState::MagFilter, static_cast<uint32_t>(filter));
        device->setTextureStageState(0, TextureStageState::MinFilter, static_cast<uint32_t>(filter));
    }

    // Makes the key's target current (with a depth surface of its own) and returns it.
    Surface* useTarget(const Key& k) {
        Surface* colour = nullptr;
        if (k.target == Format::X8R8G8B8) {
            EXPECT_EQ(kOk, device->getRenderTarget(&colour));
            return colour;
        }
        Texture* t = nullptr;
        Surface* depth = nullptr;
        EXPECT_EQ(kOk, device->createTexture(kWidth, kHeight, 1, kUsageRenderTarget, k.target, Pool::Default, &t));
        EXPECT_EQ(kOk, device->createDepthStencilSurface(kWidth, kHeight, Format::D24S8, &depth));
        // On a null return drawSeed gives back an empty list, which cannot pass the size check in
        // the test.
        if (!t || !depth) return nullptr;
        t->getSurfaceLevel(0, &colour);
        EXPECT_EQ(kOk, device->setRenderTarget(colour, depth));
        return colour;
    }

    // Every pixel of the target, then every stored depth's bits.
    std::vector<uint32_t> contents(Surface* colour) {
        // The order is colour row by row, then depth, so with a depth surface the list has 2 *
        // 19200 = 38400 entries. An index of 19200 or more in a mismatch therefore points at
        // depth.
        std::vector<uint32_t> out;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) out.push_back(colour->readPixel(x, y));
        Surface* depth = nullptr;
        device->getDepthStencilSurface(&depth);
        if (depth)
            for (int i = 0; i < kWidth * kHeight; ++i) {
                uint32_t bits;
                // Copying the bits compares depths exactly: two floats that compare equal but
                // differ in their bits, such as 0 and -0, count as a difference.
                std::memcpy(&bits, depth->depth() + i, 4);
                out.push_back(bits);
            }
        return out;
    }

    // The whole drawing of one seed under the key's states.
    std::vector<uint32_t> drawSeed(uint32_t seed) {
        // The generator starts afresh from the seed on each call, so repeated calls draw the same
        // scene and only the path taken can make the results differ. A number drawn conditionally
        // on the path would break this.
        const Key k = key();
        Random r(seed);
        Surface* target = useTarget(k);
        if (!target) return {};
        Texture* texture = k.sampling != Sampling::None ? randomTexture(r) : nullptr;
        device->setTexture(0, texture);
        setKeyStates(k);
        // The cleared depth lies between 0.3 and 1 while the vertices' depths run from 0 to 1, so
        // fragments can fall on both sides of it from the first draw on.
        device->clear(kClearTarget | kClearZBuffer, r.next(), r.uniform(0.3f, 1.0f), 0);
        for (int round = 0; round < 6; ++round) {
            randomDrawStates(r, k);
            draw(PrimitiveType::TriangleList, randomTriangles(r, 24));
            randomDrawStates(r, k);
            draw(PrimitiveType::TriangleList, randomQuads(r, 6, texture));
            randomDrawStates(r, k);
            draw(PrimitiveType::LineList, randomLines(r, 16));
            // The points have no fresh states of their own; they are drawn with those chosen for
            // the lines.
            draw(PrimitiveType::PointList, randomPoints(r, 16));
        }
        // The draws covered a good part of the target (each pixel before any test).
        EXPECT_GT(device->stats().fragments, static_cast<uint64_t>(kWidth * kHeight));
        return contents(target);
    }
};

TEST_P(PathEqualityTest, FastPathsDrawWhatTheReferenceDraws) {
    const auto& [sampling, fog, depth, blend, target] = GetParam();
    // Each parameter is a digit in a mixed base, so the 324 keys get distinct numbers from 0 to
    // 323. Sampling 2 with fog, depth 1, blend 1 and target 0 gives ((5 * 3 + 1) * 6 + 1) * 3 =
    // 291.
    const uint32_t keySeed = static_cast<uint32_t>((((sampling * 2 + fog) * 3 + depth) * 6 + blend) * 3 + target);
    for (uint32_t seed = 0; seed < 3; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        // The factor 16 leaves room for 16 seeds per key before two keys would share a scene; key
        // 291 uses 4656 to 4658.
        const std::vector<uint32_t> drawn = expectEveryPathAlike([&] { return drawSeed(keySeed * 16 + seed); });
        // Fails if the target could not be made or if the depth values were left out.
        ASSERT_EQ(drawn.size(), static_cast<size_t>(2 * kWidth * kHeight));
    }
}

// 3 * 2 * 3 * 6 * 3 = 324 cases. The end of each range is exclusive and must follow the sizes of
// the enums, kBlends and the target lists when one of them grows.
INSTANTIATE_TEST_SUITE_P(EveryKey, PathEqualityTest,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Bool(), ::testing::Range(0, 3),
                                            ::testing::Range(0, 6), ::testing::Range(0, 3)),
                         keyName);

}  // namespace
