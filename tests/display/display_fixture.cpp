/*
 * Gives display tests a device with known drawing state and helpers to draw vertices, read pixels
 * and make textures. SetUp builds the device and its shared vertex buffer, draw copies vertices
 * into that buffer and issues them, and the pixel helpers read the current render target. Changing
 * the raster path, thread count or band height runs SetUp again, which replaces the device and
 * everything set on it. The comparison helper uses this to run one drawing under many settings and
 * hold each result against the reference path.
 */
#include "display_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace display;

// Depth is fixed at 0.5, in front of the 1.0 that SetUp clears to. Four floats, two colours and
// two texture coordinates make 32 bytes, the stride draw passes on.
Vtx vtx(float x, float y, uint32_t diffuse, float u, float v) { return Vtx{x, y, 0.5f, 1.0f, diffuse, 0xFF000000u, u, v}; }

// Only keeps the options; the device is made in SetUp.
DisplayTest::DisplayTest(DeviceOptions options) : options_(options) {}

void DisplayTest::SetUp() {
    // Also runs in mid-test through useDrawing. The new device starts with its own default state,
    // so everything below has to be set again each time, and buffer must be fetched anew.
    device = std::make_unique<Device>(options_);
    ASSERT_EQ(kOk, device->createVertexBuffer(32 * 4096, 0, kFvfScreenVertex, Pool::Default, &buffer));
    // Needed by quad, whose two triangles wind in opposite directions; with culling on, one of
    // them would vanish.
    device->setRenderState(RenderState::CullMode, static_cast<uint32_t>(Cull::None));
    device->setRenderState(RenderState::Lighting, 0);
    // Stage 0 as the show sets it up: texture x diffuse, alpha from the vertex,
    // linear filters.
    device->setTextureStageState(0, TextureStageState::ColorOp, static_cast<uint32_t>(TextureOp::Modulate));
    device->setTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    device->setTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
    device->setTextureStageState(0, TextureStageState::MinFilter, static_cast<uint32_t>(TextureFilter::Linear));
    device->setTextureStageState(0, TextureStageState::MagFilter, static_cast<uint32_t>(TextureFilter::Linear));
    device->setTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    // SelectArg1 passes on the first alpha argument alone, so the texture's alpha has no effect
    // until a test calls setStage.
    device->setTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::SelectArg1));
    device->setVertexShader(kFvfScreenVertex);
    device->clear(kClearTarget | kClearZBuffer, 0, 1.0f, 0);
}

std::vector<RasterPath> DisplayTest::rasterPaths() {
    // Reference must stay first, because expectEveryPathAlike takes its yardstick from the first
    // run.
    std::vector<RasterPath> paths = {RasterPath::Reference, RasterPath::Baseline};
    // The request is resolved to a path that can be used; getting Avx2 back means it is available
    // here.
    if (resolveRasterPath(RasterPath::Avx2) == RasterPath::Avx2) paths.push_back(RasterPath::Avx2);
    return paths;
}

void DisplayTest::useRasterPath(RasterPath path) { useDrawing(path, options_.threads, options_.bandRows); }

void DisplayTest::useDrawing(RasterPath path, int threads, int bandRows) {
    options_.rasterPath = path;
    options_.threads = threads;
    options_.bandRows = bandRows;
    // The options count only when a device is made, so a new one is needed. Textures, render
    // states and pixels from before are gone, and a test has to make them again.
    SetUp();
    // Makes sure the device didn't settle on another path, which would make a comparison
    // meaningless.
    ASSERT_EQ(path, device->rasterPath());
}

// The drawing function runs once for each way, each time on a new device, so it must create its
// own textures and set its own states. The reference values are returned for further checks.
std::vector<uint32_t> DisplayTest::expectEveryPathAlike(const std::function<std::vector<uint32_t>()> &drawing) {
    struct Way {
        RasterPath path;
        int threads, bandRows;
    };
    std::vector<Way> ways;
    for (RasterPath path : rasterPaths()) ways.push_back({path, 1, 0});
    // Bands of five rows: many band edges, shared out unevenly among the threads.
    for (RasterPath path : rasterPaths()) ways.push_back({path, 3, 5});
    const DeviceOptions kept = options_;
    std::vector<uint32_t> reference;
    for (const Way& way : ways) {
        useDrawing(way.path, way.threads, way.bandRows);
        const std::vector<uint32_t> drawn = drawing();
        // The first run, the reference path on one thread, supplies the values to match. The later
        // reference run on three threads is then compared like the others, unless the first
        // returned nothing.
        if (reference.empty() && way.path == RasterPath::Reference) {
            reference = drawn;
            continue;
        }
        const std::string name = std::string(rasterPathName(way.path)) + " path on " + std::to_string(way.threads) + " thread(s)";
        EXPECT_EQ(reference.size(), drawn.size());
        int differing = 0;
        // The size check above doesn't stop the test, so the loop goes only as far as the shorter
        // result.
        for (size_t i = 0; i < std::min(reference.size(), drawn.size()); ++i) {
            if (drawn[i] == reference[i]) continue;
            // Only the first three differences are printed in full, but all are counted for the
            // summary below.
            if (differing++ < 3)
                ADD_FAILURE() << name << ", value " << i << ": 0x" << std::hex << drawn[i]
                              << ", the reference path's 0x" << reference[i];
        }
        EXPECT_EQ(0, differing) << "values of the " << name << " that differ from the reference path's on one thread";
    }
    // Only the options go back. The device stays the one of the last way until SetUp runs again.
    options_ = kept;
    return reference;
}

// Affects stage 0 only and lasts until the next SetUp.
void DisplayTest::setStage(const StageOp &colour, const StageOp &alpha) {
    device->setTextureStageState(0, TextureStageState::ColorOp, static_cast<uint32_t>(colour.op));
    device->setTextureStageState(0, TextureStageState::ColorArg1, colour.arg1);
    device->setTextureStageState(0, TextureStageState::ColorArg2, colour.arg2);
    device->setTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(alpha.op));
    device->setTextureStageState(0, TextureStageState::AlphaArg1, alpha.arg1);
    device->setTextureStageState(0, TextureStageState::AlphaArg2, alpha.arg2);
}

void DisplayTest::draw(PrimitiveType type, const std::vector<Vtx> &vertices) {
    // The buffer holds 4096 vertices of 32 bytes, and each call writes from its start.
    ASSERT_LE(vertices.size(), 4096u);
    void *data = nullptr;
    ASSERT_EQ(kOk, buffer->lock(0, 0, &data, 0));
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vtx));
    ASSERT_EQ(kOk, buffer->unlock());
    device->setStreamSource(0, buffer, 32);
    // Turns vertices into primitives: 6 vertices are 2 triangles or 3 lines of a list. For other
    // types each vertex counts as one primitive, and leftover vertices of a list are not drawn.
    int per = type == PrimitiveType::TriangleList ? 3 : type == PrimitiveType::LineList ? 2 : 1;
    ASSERT_EQ(kOk, device->drawPrimitive(type, 0, static_cast<int>(vertices.size()) / per));
}

std::vector<Vtx> DisplayTest::quad(float x0, float y0, float x1, float y1, uint32_t diffuse) const {
    // Two triangles share the diagonal from (x0, y0) to (x1, y1), and the texture coordinates run
    // from 0 to 1 across the whole quad.
    return {vtx(x0, y0, diffuse, 0, 0), vtx(x1, y0, diffuse, 1, 0), vtx(x1, y1, diffuse, 1, 1),
            vtx(x0, y0, diffuse, 0, 0), vtx(x0, y1, diffuse, 0, 1), vtx(x1, y1, diffuse, 1, 1)};
}

uint32_t DisplayTest::pixel(int x, int y) {
    Surface *target = nullptr;
    device->getRenderTarget(&target);
    return target->readPixel(x, y);
}

int DisplayTest::countNot(uint32_t background) {
    Surface *target = nullptr;
    device->getRenderTarget(&target);
    int n = 0;
    for (int y = 0; y < target->height(); ++y)
        for (int x = 0; x < target->width(); ++x)
            if (target->readPixel(x, y) != background) ++n;
    return n;
}

Texture *DisplayTest::makeTexture(int w, int h, Format format, uint32_t (*texel)(int, int)) {
    Texture *t = nullptr;
    // EXPECT is used because ASSERT can't leave a function that returns a value; the null check
    // stops the work instead.
    EXPECT_EQ(kOk, device->createTexture(w, h, 1, 0, format, Pool::Managed, &t));
    if (!t) return nullptr;
    LockedRect locked;
    EXPECT_EQ(kOk, t->lockRect(0, &locked, nullptr, 0));
    // A scratch surface of the same format lets writePixel convert each colour, so the caller's
    // function can give plain 32-bit colours for any format.
    Surface scratch(w, h, format, 0, Pool::SystemMem);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) scratch.writePixel(x, y, texel(x, y));
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t *>(locked.bits) + y * locked.pitch, scratch.data() + y * scratch.pitch(),
                    static_cast<size_t>(w * bytesPerPixel(format)));
    EXPECT_EQ(kOk, t->unlockRect(0));
    return t;
}

Texture *DisplayTest::makeTexture(int w, int h, const std::vector<uint32_t> &argb) {
    Texture *t = nullptr;
    EXPECT_EQ(kOk, device->createTexture(w, h, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
    if (!t) return nullptr;
    LockedRect locked;
    EXPECT_EQ(kOk, t->lockRect(0, &locked, nullptr, 0));
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t *>(locked.bits) + y * locked.pitch, argb.data() + y * w, static_cast<size_t>(w) * 4);
    EXPECT_EQ(kOk, t->unlockRect(0));
    return t;
}

::testing::AssertionResult colourNear(uint32_t actual, uint32_t expected, int tolerance, bool alpha) {
    // The tolerance applies to each channel separately: with 2, 0x80 against 0x82 passes and 0x83
    // fails. Alpha is compared only on request.
    for (int c = 0; c < (alpha ? 4 : 3); ++c) {
        if (std::abs(channel(actual, c) - channel(expected, c)) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof text, "got 0x%08X, expected 0x%08X (+-%d)", actual, expected, tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}
