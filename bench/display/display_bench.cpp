// The rasteriser's five reference workloads at 640 x 480, one thread. The vertex streams and
// textures are built exactly like the peer OpenGL benchmark builds them (same generator, same
// seed, same order), so both draw the same pixels and their rates compare directly.
//
//   W1  4 full-screen quads, 512 x 512 texture, bilinear, alpha blend, no depth
//   W2  10 000 flat triangles of ~100 px, random z, depth test and write, one draw
//   W3  the same triangles textured, perspective-correct (w 1..50), per-vertex fog
//   W4  150 draws of a 16 x 24 textured quad, texture + blend + 2 state changes before each
//   W5  3 000 one-pixel lines of 200 px, additive blend
//
// Counters: fps (frames per second), Mpx/s (covered pixels per second / 1e6), draws/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/display/device.h"

using namespace display;

namespace {

// Both are ints, but the builders below mix them with floats, so W - R - 2 and W - 1.0f are
// evaluated in float.
constexpr int W = 640, H = 480;
constexpr int kTriangles = 10000, kLines = 3000, kGlyphs = 150;

// One vertex as it lies in the buffers: upload() and w4 copy it byte for byte, so the field order
// has to agree with kFvfScreenVertex. Positions are already in pixels, and rhw holds 1/w.
struct Vtx {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};
// Six floats and two 32-bit colours make 32 bytes. The workloads pass a literal 32 as the stream
// stride, so a change of size must stop the build here.
static_assert(sizeof(Vtx) == 32);

// Takes w and stores its reciprocal, so w must not be zero. The fog factor travels in the top byte
// of the specular colour: fog 255 becomes 0xFF000000.
Vtx mkv(float x, float y, float z, float w, uint32_t dif, uint8_t fog, float u, float v) {
    return Vtx{x, y, z, 1.0f / w, dif, static_cast<uint32_t>(fog) << 24, u, v};
}

// Nothing is masked, so each component must already be 0 to 255; 256 in green would spill into
// red.
uint32_t argb(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

// xorshift64*, the peer benchmark's generator.
struct Rng {
    uint64_t s;
    // A state of zero would stay zero through every shift and xor, hence the replacement by 1.
    explicit Rng(uint64_t seed) : s(seed ? seed : 1) {}
    // The state advances by the shifts alone; the multiplication only scrambles the returned
    // value, of which the upper 32 bits are kept.
    uint32_t next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return static_cast<uint32_t>((s * 2685821657736338717ULL) >> 32);
    }
    // Keeps the top 24 bits, which a float holds exactly. The largest result is 16777215 /
    // 16777216, so 1.0 is never returned.
    float uni() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
    // Consumes exactly one generator step, which keeps the sequence of later values independent of
    // a and b.
    float range(float a, float b) { return a + (b - a) * uni(); }
};

// Fans of four corners become two triangles (0, 1, 2) and (0, 2, 3).
void appendFan(std::vector<Vtx>& out, const Vtx* c) {
    // Reads exactly four corners and appends six vertices. The step of 6 per quad in w1 and w4
    // relies on that.
    for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(c[k]);
}

// Builds all five streams once. One generator runs through the triangles and then the lines, while
// quads and glyphs take nothing from it; an added, removed or reordered draw therefore changes
// everything generated after it.
struct Geometry {
    std::vector<Vtx> quads, trisFlat, trisTex, lines, glyphs;
    Geometry() {
        for (int q = 0; q < 4; q++) {
            float du = 0.07f * q, dv = 0.05f * q;
            uint32_t c = argb(255, 255, 255, 255);
            // The rectangle from -0.5 to 639.5 is 640 wide. With a 512-texel texture, 1.25 in u is
            // 640 texels and 0.9375 in v is 480, so the picture is sampled at one texel per pixel.
            // The offsets du and dv shift each layer against the one before.
            const Vtx corners[4] = {mkv(-0.5f, -0.5f, 0.5f, 1, c, 255, du, dv),
                                    mkv(639.5f, -0.5f, 0.5f, 1, c, 255, du + 1.25f, dv),
                                    mkv(639.5f, 479.5f, 0.5f, 1, c, 255, du + 1.25f, dv + 0.9375f),
                                    mkv(-0.5f, 479.5f, 0.5f, 1, c, 255, du, dv + 0.9375f)};
            appendFan(quads, corners);
        }
        Rng rng(12345);
        // Circumradius of an equilateral triangle with an area of 100: the area is 3 * sqrt(3) / 4
        // * R^2, which gives R of about 8.77.
        const float R = std::sqrt(100.0f * 4.0f / (3.0f * std::sqrt(3.0f)));
        for (int i = 0; i < kTriangles; i++) {
            // The margins keep every corner on the target, since a corner lies R from the centre:
            // x stays between about 1 and W - 2, and y likewise. No triangle needs clipping.
            float cx = rng.range(R + 1, W - R - 2), cy = rng.range(R + 1, H - R - 2);
            float a0 = rng.range(0, 6.2831853f);
            float z = rng.range(0.01f, 0.99f);
            uint32_t col = argb(255, 64 + rng.next() % 192, 64 + rng.next() % 192, 64 + rng.next() % 192);
            float u0 = rng.uni(), v0 = rng.uni();
            for (int k = 0; k < 3; k++) {
                // 2.0943951 is a third of a full turn, so the three corners are evenly spaced
                // around the centre.
                float a = a0 + k * 2.0943951f;
                float x = cx + R * std::cos(a), y = cy + R * std::sin(a);
                // Both streams receive the same x, y and z, so W2 and W3 cover the same pixels and
                // differ only in shading.
                trisFlat.push_back(mkv(x, y, z, 1.0f, col, 255, 0, 0));
                float w = rng.range(1.0f, 50.0f);
                const float fogStart = 1.0f, fogEnd = 60.0f;
                // Linear fog: w = 1 gives 1 and is stored as 255, while w = 50 gives 10 / 59,
                // about 0.169, and is stored as 43.
                float f = std::min(1.0f, std::max(0.0f, (fogEnd - w) / (fogEnd - fogStart)));
                uint32_t tcol = argb(255, 255, 255, 255);
                // Dividing the pixel offset by 512 spaces the corners one texel per pixel on the
                // 512 x 512 picture; the differing w values then bend the sampling between them.
                trisTex.push_back(mkv(x, y, z, w, tcol, static_cast<uint8_t>(std::lround(f * 255)),
                                      u0 + (x - cx) / 512.0f, v0 + (y - cy) / 512.0f));
            }
        }
        for (int i = 0; i < kLines; i++) {
            float ang = rng.range(0, 6.2831853f);
            float c = std::cos(ang), s = std::sin(ang);
            // Stretches the direction until its longer axis spans 200 pixels, so the length counts
            // steps along the major axis: a 45 degree line has dx = dy = 200. The larger of the
            // two magnitudes is at least about 0.7, so the divisor cannot be zero.
            float sc = 200.0f / std::max(std::fabs(c), std::fabs(s));
            float dx = c * sc, dy = s * sc;
            // Limits the start so that the far end also stays on the target. With dx = 150, x0
            // runs from 0 to 489; with dx = -150, from 150 to 639.
            float x0 = rng.range(std::max(0.0f, -dx), std::min(W - 1.0f, W - 1.0f - dx));
            float y0 = rng.range(std::max(0.0f, -dy), std::min(H - 1.0f, H - 1.0f - dy));
            // Channels stay at 0 to 23 because the lines are added up. Over the clear colour's
            // blue of 0x4D (77), seven of the brightest lines reach 77 + 161 = 238 before anything
            // saturates.
            uint32_t col = argb(255, static_cast<int>(rng.next() % 24), static_cast<int>(rng.next() % 24),
                                static_cast<int>(rng.next() % 24));
            lines.push_back(mkv(x0, y0, 0.5f, 1, col, 255, 0, 0));
            lines.push_back(mkv(x0 + dx, y0 + dy, 0.5f, 1, col, 255, 0, 0));
        }
        for (int i = 0; i < kGlyphs; i++) {
            // Forty glyphs of 16 pixels fill one 640-pixel row. Integer division picks the row, so
            // i = 149 lands in row 3 at y = 190, and 30 pixels between rows leave a gap of 6 under
            // the 24-pixel glyphs.
            float x = static_cast<float>((i % 40) * 16), y = 100.0f + static_cast<float>(i / 40) * 30.0f;
            // Chooses one of six 16 x 24 cells in the 64 x 64 texture, three across and two down.
            // For i = 1 the cell is column 1, row 1, so u = 0.25 and v = 0.375.
            float u = static_cast<float>((i * 7) % 3) * 16 / 64.0f, v = static_cast<float>((i * 5) % 2) * 24 / 64.0f;
            uint32_t c = argb(255, 255, 240 - (i % 5) * 20, 200);
            const Vtx corners[4] = {mkv(x - 0.5f, y - 0.5f, 0.5f, 1, c, 255, u, v),
                                    mkv(x + 15.5f, y - 0.5f, 0.5f, 1, c, 255, u + 16 / 64.0f, v),
                                    mkv(x + 15.5f, y + 23.5f, 0.5f, 1, c, 255, u + 16 / 64.0f, v + 24 / 64.0f),
                                    mkv(x - 0.5f, y + 23.5f, 0.5f, 1, c, 255, u, v + 24 / 64.0f)};
            appendFan(glyphs, corners);
        }
    }
};

// Built on the first call and shared by every Scene. The Scene constructor makes that call, so the
// generation cost falls outside the timed loops.
const Geometry& geometry() {
    static const Geometry g;
    return g;
}

// Creates a single-level texture and fills it by calling texel for each position. The value k is
// handed through unchanged, which lets one function produce several variants.
Texture* makeTexture(Device& d, int size, uint32_t (*texel)(int, int, int), int k) {
    Texture* t = nullptr;
    d.createTexture(size, size, 1, 0, Format::A8R8G8B8, Pool::Managed, &t);
    LockedRect locked;
    t->lockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < size; y++) {
        // The pitch is a byte count and may be larger than size * 4, so the row address is worked
        // out in bytes before the cast.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        for (int x = 0; x < size; x++) row[x] = texel(x, y, k);
    }
    t->unlockRect(0);
    return t;
}

// Red and green ramp with x / 2 and y / 2, which reaches exactly 255 at 511, so the function suits
// sizes up to 512. Blue alternates in 32-texel squares and alpha waves between 96 and 255.
uint32_t pictureTexel(int x, int y, int) {
    int chk = ((x >> 5) ^ (y >> 5)) & 1;
    int r = x / 2, g = y / 2, b = chk ? 220 : 40;
    int a = 96 + static_cast<int>(159 * (0.5 + 0.5 * std::sin(x * 0.05) * std::cos(y * 0.03)));
    return argb(a, r, g, b);
}

// The colour is always white, so modulation shows the vertex colour, and alpha alone cuts out the
// shape. A larger k shifts the pattern sideways and steepens its vertical term.
uint32_t glyphTexel(int x, int y, int k) {
    int on = (((x + k) / 3 + (y * (k + 1)) / 5) % 3) == 0;
    return argb(on ? 255 : 0, 255, 255, 255);
}

// Sets the thread count alone; the target size and everything else keep the DeviceOptions
// defaults.
DeviceOptions optionsWith(int threads) {
    DeviceOptions options;
    options.threads = threads;
    return options;
}

// The device, the textures and one vertex buffer per stream, in the show's start state.
struct Scene {
    std::unique_ptr<Device> device;
    Texture* picture = nullptr;
    std::vector<Texture*> glyphs;
    VertexBuffer *quads = nullptr, *trisFlat = nullptr, *trisTex = nullptr, *lines = nullptr, *glyphBuffer = nullptr;

    // Sets what all workloads have in common. Depth, fog, blending, texture and stream are left to
    // w1 to w5, which set them on every run.
    explicit Scene(int threads) : device(std::make_unique<Device>(optionsWith(threads))) {
        Device& d = *device;
        d.setRenderState(RenderState::CullMode, static_cast<uint32_t>(Cull::None));
        d.setRenderState(RenderState::Lighting, 0);
        d.setTextureStageState(0, TextureStageState::ColorOp, static_cast<uint32_t>(TextureOp::Modulate));
        d.setTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
        d.setTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
        // The peer's shaders modulate alpha too.
        d.setTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::Modulate));
        d.setTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
        d.setTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
        d.setTextureStageState(0, TextureStageState::MinFilter, static_cast<uint32_t>(TextureFilter::Linear));
        d.setTextureStageState(0, TextureStageState::MagFilter, static_cast<uint32_t>(TextureFilter::Linear));
        d.setVertexShader(kFvfScreenVertex);
        picture = makeTexture(d, 512, pictureTexel, 0);
        for (int k = 0; k < 8; k++) glyphs.push_back(makeTexture(d, 64, glyphTexel, k));
        const Geometry& g = geometry();
        // The glyph stream is not uploaded here: w4 copies it out of geometry() one quad at a time
        // into the small dynamic buffer created below.
        quads = upload(g.quads);
        trisFlat = upload(g.trisFlat);
        trisTex = upload(g.trisTex);
        lines = upload(g.lines);
        d.createVertexBuffer(6 * sizeof(Vtx), kUsageDynamic, kFvfScreenVertex, Pool::Default, &glyphBuffer);
    }
    // The copy spans the whole vector, so the lock with offset and size 0 has to cover the entire
    // buffer.
    VertexBuffer* upload(const std::vector<Vtx>& v) {
        VertexBuffer* b = nullptr;
        device->createVertexBuffer(static_cast<uint32_t>(v.size() * sizeof(Vtx)), 0, kFvfScreenVertex, Pool::Default, &b);
        void* data = nullptr;
        b->lock(0, 0, &data, 0);
        std::memcpy(data, v.data(), v.size() * sizeof(Vtx));
        b->unlock();
        return b;
    }
    // Depth is cleared to 1.0, and all generated z values are at most 0.99, so the first triangle
    // on a pixel passes the Less test.
    void beginFrame() { device->clear(kClearTarget | kClearZBuffer, 0xFF1A334Du, 1.0f, 0); }
    // What a present waits for: every queued draw done.
    void endFrame() { device->finishDrawing(); }
    void rs(RenderState s, uint32_t v) { device->setRenderState(s, v); }
    // The factors are set even when blending is off, so the number of state calls does not depend
    // on the flag.
    void blend(bool on, Blend src, Blend dst) {
        rs(RenderState::AlphaBlendEnable, on ? 1 : 0);
        rs(RenderState::SrcBlend, static_cast<uint32_t>(src));
        rs(RenderState::DestBlend, static_cast<uint32_t>(dst));
    }

    // Each quad is its own draw of two triangles starting at vertex q * 6. The order counts
    // because every layer blends over the last; together they cover 4 * 307 200 = 1 228 800
    // pixels.
    void w1() {
        rs(RenderState::ZEnable, 0);
        rs(RenderState::FogEnable, 0);
        blend(true, Blend::SrcAlpha, Blend::InvSrcAlpha);
        device->setTexture(0, picture);
        device->setStreamSource(0, quads, 32);
        for (int q = 0; q < 4; q++) device->drawPrimitive(PrimitiveType::TriangleList, q * 6, 2);
    }
    // One draw takes all the triangles. At about 100 pixels each they cover a million pixels, a
    // little over three layers of the target, so the depth test rejects part of them.
    void w2() {
        rs(RenderState::ZEnable, 1);
        rs(RenderState::ZFunc, static_cast<uint32_t>(Cmp::Less));
        rs(RenderState::ZWriteEnable, 1);
        rs(RenderState::FogEnable, 0);
        blend(false, Blend::One, Blend::Zero);
        device->setTexture(0, nullptr);
        device->setStreamSource(0, trisFlat, 32);
        device->drawPrimitive(PrimitiveType::TriangleList, 0, kTriangles);
    }
    void w3() {
        rs(RenderState::ZEnable, 1);
        rs(RenderState::ZFunc, static_cast<uint32_t>(Cmp::Less));
        rs(RenderState::ZWriteEnable, 1);
        rs(RenderState::FogEnable, 1);
        rs(RenderState::FogColor, 0x0099B3CCu);
        blend(false, Blend::One, Blend::Zero);
        device->setTexture(0, picture);
        device->setStreamSource(0, trisTex, 32);
        device->drawPrimitive(PrimitiveType::TriangleList, 0, kTriangles);
    }
    // Odd and even glyphs use opposite settings for the destination factor, depth function and
    // depth writes, so no draw can reuse the state of the one before.
    void w4() {
        rs(RenderState::ZEnable, 1);
        rs(RenderState::FogEnable, 0);
        rs(RenderState::AlphaBlendEnable, 1);
        const auto& g = geometry().glyphs;
        for (int i = 0; i < kGlyphs; i++) {
            device->setTexture(0, glyphs[static_cast<size_t>(i) % glyphs.size()]);
            blend(true, Blend::SrcAlpha, (i & 1) ? Blend::InvSrcAlpha : Blend::One);
            rs(RenderState::ZFunc, static_cast<uint32_t>((i & 1) ? Cmp::LessEqual : Cmp::Always));
            rs(RenderState::ZWriteEnable, (i & 1) ? 1 : 0);
            void* data = nullptr;
            // The same buffer is rewritten before every draw while earlier draws may still be
            // queued. Discarding lets each lock start on fresh contents instead of overwriting
            // vertices that are still needed.
            glyphBuffer->lock(0, 0, &data, kLockDiscard);
            std::memcpy(data, &g[static_cast<size_t>(i) * 6], 6 * sizeof(Vtx));
            glyphBuffer->unlock();
            device->setStreamSource(0, glyphBuffer, 32);
            device->drawPrimitive(PrimitiveType::TriangleList, 0, 2);
        }
        // The last of 150 glyphs has an odd index and already leaves depth writes on; this line
        // keeps that true should kGlyphs become odd.
        rs(RenderState::ZWriteEnable, 1);
    }
    void w5() {
        rs(RenderState::ZEnable, 0);
        rs(RenderState::FogEnable, 0);
        blend(true, Blend::One, Blend::One);
        device->setTexture(0, nullptr);
        device->setStreamSource(0, lines, 32);
        device->drawPrimitive(PrimitiveType::LineList, 0, kLines);
    }
};

// The workload is a template argument, so each benchmark gets its own instance with a fresh Scene.
// The first benchmark argument is the thread count.
template <void (Scene::*Workload)()>
void runWorkload(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    scene.beginFrame();
    (scene.*Workload)();  // warm-up: converts the textures once
    scene.endFrame();
    // Drops the warm-up frame from the totals, so the counters below cover exactly the timed
    // iterations.
    scene.device->resetStats();
    for (auto _ : state) {
        scene.beginFrame();
        (scene.*Workload)();
        scene.endFrame();
    }
    // Read after the last endFrame, when every queued draw has finished and been counted.
    const auto& stats = scene.device->stats();
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // The fragment total covers all iterations and the library divides it by the elapsed time, so
    // it must not be divided by the frame count here. The px/frame counter is a plain value and
    // does that division itself.
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(stats.fragments) / 1e6, benchmark::Counter::kIsRate);
    state.counters["px/frame"] = static_cast<double>(stats.fragments) / std::max(frames, 1.0);
    state.counters["draws/s"] = benchmark::Counter(static_cast<double>(stats.drawCalls), benchmark::Counter::kIsRate);
}

void W1_FullScreenBlendedQuads(benchmark::State& s) { runWorkload<&Scene::w1>(s); }
void W2_FlatDepthTriangles(benchmark::State& s) { runWorkload<&Scene::w2>(s); }
void W3_TexturedFoggedTriangles(benchmark::State& s) { runWorkload<&Scene::w3>(s); }
void W4_GlyphDraws(benchmark::State& s) { runWorkload<&Scene::w4>(s); }
void W5_AdditiveLines(benchmark::State& s) { runWorkload<&Scene::w5>(s); }

// Clear only: the fixed cost every frame above includes.
void W0_Clear(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.beginFrame();
        scene.endFrame();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Every workload runs with one and with two threads. Real time is the basis for the rates because
// the main thread's CPU time would not include work done on another thread.
BENCHMARK(W0_Clear)->Unit(benchmark::kMillisecond)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(W1_FullScreenBlendedQuads)->Unit(benchmark::kMillisecond)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(W2_FlatDepthTriangles)->Unit(benchmark::kMillisecond)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(W3_TexturedFoggedTriangles)->Unit(benchmark::kMillisecond)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(W4_GlyphDraws)->Unit(benchmark::kMillisecond)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(W5_AdditiveLines)->Unit(benchmark::kMillisecond)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
