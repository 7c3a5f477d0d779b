// The software display device: a fixed-function rasteriser for pre-transformed vertices.
//
// It draws screen-space vertices (x, y in pixels, z in 0..1, rhw, colours, one texture
// coordinate pair) as triangle, line and point lists into render-target surfaces, with
// texture stage 0, vertex fog, alpha test, depth test and blending. The device owns every
// resource it creates until it is destroyed; callers hold plain pointers and never free them.
// Results are 0 on success and negative on failure (kOk, kFail, kInvalidCall, kOutOfMemory).
//
// A device is called from one thread. With more than one drawing thread it queues draws and
// clears and does them on its own pool of threads, in bands of rows, when something first
// reads pixels back: a present, a copy, a lock, a pixel read, a texture drawn into and then
// sampled, the statistics. Every thread count gives the same pixels.
//
// Any vertex is safe to draw: a primitive with a vertex whose x, y, z or rhw is not finite
// (NaN or infinite) is dropped whole; texture coordinates are clamped (NaN reads as 0, the
// rest is kept within +-2^20). Every other value, however large or small, is drawn as it
// stands, and nothing is ever read or written outside a surface or a texture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace display {

constexpr int kOk = 0;
constexpr int kFail = -1;
constexpr int kInvalidCall = -2;
constexpr int kOutOfMemory = -3;

inline bool succeeded(int result) { return result >= 0; }
inline bool failed(int result) { return result < 0; }

// Flexible vertex format bits: the two layouts the device reads.
constexpr uint32_t kFvfXyzRhw = 0x004;
constexpr uint32_t kFvfDiffuse = 0x040;
constexpr uint32_t kFvfSpecular = 0x080;
constexpr uint32_t kFvfTex1 = 0x100;
// x, y, z, rhw, diffuse, specular (fog in its alpha), u, v: 32 bytes.
constexpr uint32_t kFvfScreenVertex = kFvfXyzRhw | kFvfDiffuse | kFvfSpecular | kFvfTex1;  // 0x1C4
// x, y, z, rhw, diffuse, u, v: 28 bytes (the system font's vertices).
constexpr uint32_t kFvfFontVertex = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;  // 0x144

enum class Format : uint32_t {
    Unknown = 0,
    A8R8G8B8,
    X8R8G8B8,
    R5G6B5,
    A1R5G5B5,
    A4R4G4B4,
    D24S8,
    D16,
};

// Bytes per pixel of a colour format (depth formats report their storage size).
int bytesPerPixel(Format format);
bool isDepthFormat(Format format);

enum class Pool : uint32_t { Default = 0, Managed, SystemMem };

// Usage bits.
constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageDepthStencil = 0x2;
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageDynamic = 0x200;

// Lock flags.
constexpr uint32_t kLockDiscard = 0x2000;

// Clear flags.
constexpr uint32_t kClearTarget = 0x1;
constexpr uint32_t kClearZBuffer = 0x2;
constexpr uint32_t kClearStencil = 0x4;

enum class PrimitiveType : uint32_t { PointList = 1, LineList = 2, TriangleList = 4 };

enum class Blend : uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
};

enum class Cull : uint32_t { None = 1, CW = 2, CCW = 3 };

enum class Cmp : uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class FillMode : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class ShadeMode : uint32_t { Flat = 1, Gouraud = 2 };

// Every render state the device keeps. Those it does not act on are still stored, so that
// state blocks record, capture and apply them exactly.
enum class RenderState : uint32_t {
    ZEnable,           // bool
    ZWriteEnable,      // bool
    ZFunc,             // Cmp
    AlphaBlendEnable,  // bool
    SrcBlend,          // Blend
    DestBlend,         // Blend
    AlphaTestEnable,   // bool
    AlphaRef,          // 0..255
    AlphaFunc,         // Cmp
    FogEnable,         // bool
    FogColor,          // 0x00RRGGBB
    FogTableMode,      // kept only
    FogVertexMode,     // kept only
    SpecularEnable,    // kept only
    CullMode,          // Cull
    Lighting,          // kept only (pre-transformed vertices are never lit)
    FillMode,          // FillMode (Solid is the only one drawn differently from kept)
    ShadeMode,         // kept only
    LastPixel,         // kept only (always drawn)
    DitherEnable,      // kept only
    StencilEnable,     // kept only
    Clipping,          // kept only
    EdgeAntialias,     // kept only
    ClipPlaneEnable,   // kept only
    VertexBlend,       // kept only
    IndexedVertexBlendEnable,  // kept only
    PointSize,         // kept only (float bits)
    Count
};

enum class TextureOp : uint32_t { Disable = 1, SelectArg1 = 2, SelectArg2 = 3, Modulate = 4 };

// Texture arguments.
constexpr uint32_t kTaDiffuse = 0;
constexpr uint32_t kTaCurrent = 1;
constexpr uint32_t kTaTexture = 2;

enum class TextureFilter : uint32_t { None = 0, Point = 1, Linear = 2 };
enum class TextureAddress : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3 };

enum class TextureStageState : uint32_t {
    ColorOp,       // TextureOp
    ColorArg1,     // kTa*
    ColorArg2,     // kTa*
    AlphaOp,       // TextureOp
    AlphaArg1,     // kTa*
    AlphaArg2,     // kTa*
    MinFilter,     // TextureFilter
    MagFilter,     // TextureFilter
    MipFilter,     // TextureFilter (kept only; level 0 is always sampled)
    AddressU,      // TextureAddress
    AddressV,      // TextureAddress
    TexCoordIndex,            // kept only
    TextureTransformFlags,    // kept only
    Count
};

constexpr int kStageCount = 2;

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
struct Point {
    int x = 0, y = 0;
};

struct SurfaceDesc {
    Format format = Format::Unknown;
    uint32_t usage = 0;
    Pool pool = Pool::Default;
    int width = 0;
    int height = 0;
};

struct LockedRect {
    int pitch = 0;          // bytes from one row to the next
    void* bits = nullptr;   // row 0
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
    Format format = Format::Unknown;
};

struct DeviceCaps {
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
};

class Texture;
class DrawQueue;

// A block of pixels: a render target, a texture level, a depth buffer or an image surface.
// Colour pixels are stored in the surface's own format, rows `pitch` bytes apart. Depth
// surfaces hold one float per pixel, `width` floats per row, and cannot be locked; the float is
// the quantised depth (round(z x 16777215) for D24S8, round(z x 65535) for D16), so comparing
// stored values compares exactly what the format keeps.
class Surface {
public:
    Surface(int width, int height, Format format, uint32_t usage, Pool pool);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int getDesc(SurfaceDesc* desc) const;
    int lockRect(LockedRect* locked, const Rect* rect, uint32_t flags);
    int unlockRect();

    int width() const { return width_; }
    int height() const { return height_; }
    Format format() const { return format_; }
    uint32_t usage() const { return usage_; }
    int pitch() const { return pitch_; }
    bool isLocked() const { return locked_; }

    // Direct access for the presenters, tools and tests: each first waits for the draws the
    // device has queued, as locking and single-pixel access do. Whoever writes pixels of a
    // texture's level 0 through data() (instead of lockRect/unlockRect) calls markChanged()
    // afterwards, so that the sampler reads them again.
    uint8_t* data() { waitForDraws(); return data_.data(); }
    const uint8_t* data() const { waitForDraws(); return data_.data(); }
    float* depth() { waitForDraws(); return depth_.data(); }
    const float* depth() const { waitForDraws(); return depth_.data(); }
    // The same storage for the device's own drawing threads, without the wait.
    uint8_t* drawingData() { return data_.data(); }
    float* drawingDepth() { return depth_.data(); }
    // The device whose queued draws may touch this surface (set by the device that made it).
    void setQueue(DrawQueue* queue) { queue_ = queue; }
    // Whether the device's queued draws may touch this surface.
    bool queued() const { return queue_ != nullptr; }
    // Returns once no queued draw is left that could read or write these pixels.
    void waitForDraws() const;

    // Reads pixel (x, y) as 0xAARRGGBB (formats without alpha read alpha 0xFF, except
    // X8R8G8B8, which returns its stored top byte); depth surfaces read 0.
    uint32_t readPixel(int x, int y) const;
    void writePixel(int x, int y, uint32_t argb);

    // Largest stored depth value of a depth surface (what a clear to 1.0 stores).
    float depthScale() const;
    // Called after the pixels changed by other means than lock/unlock (draws, clears, copies):
    // a texture whose level 0 this is learns that its texels are stale.
    void markChanged();
    // Level 0 of a texture reports its changes to that texture.
    void setOwner(Texture* owner) { owner_ = owner; }
    Texture* owner() const { return owner_; }
    // Exchanges the pixels of two surfaces of the same size and format (the present flip).
    void swapContents(Surface& other);

private:
    int width_;
    int height_;
    Format format_;
    uint32_t usage_;
    Pool pool_;
    int pitch_;
    bool locked_ = false;
    std::vector<uint8_t> data_;
    std::vector<float> depth_;
    Texture* owner_ = nullptr;
    DrawQueue* queue_ = nullptr;
};

// The inked part of one texel row: the first and last column whose alpha is not 0 (first >
// last when the whole row is clear).
struct InkSpan {
    int first, last;
};

class ShiftedTexels;

// A texture: a chain of levels, level 0 the largest. Only level 0 is ever sampled.
class Texture {
public:
    Texture(int width, int height, int levels, uint32_t usage, Format format, Pool pool);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int levelCount() const { return static_cast<int>(levels_.size()); }
    int getLevelDesc(int level, SurfaceDesc* desc) const;
    int getSurfaceLevel(int level, Surface** surface);
    int lockRect(int level, LockedRect* locked, const Rect* rect, uint32_t flags);
    int unlockRect(int level);

    Surface* level(int index) { return levels_[static_cast<size_t>(index)].get(); }
    const Surface* level(int index) const { return levels_[static_cast<size_t>(index)].get(); }
    Format format() const { return format_; }
    int width() const { return levels_[0]->width(); }
    int height() const { return levels_[0]->height(); }

    // Renewed on every unlock of level 0 and every draw into it, so the sampler can keep a
    // converted copy of the texels and know when it is stale. Generations are never reused,
    // by this texture or any other, so one also names the texels it stands for.
    uint64_t generation() const { return generation_; }
    void touch();

    // Level 0 as 0xAARRGGBB words (alpha 0xFF for formats without alpha), row-major, converted
    // again only when the generation has moved since the last call.
    const uint32_t* sampleTexels();
    // One InkSpan per row of level 0, worked out again only after a change.
    const InkSpan* rowInk();
    // Level 0 filtered at a fixed offset, row by row as bilinear spans at the texture's own
    // size ask for it; forgotten after a change. One cache per drawing thread (`threads` of
    // them, side by side), since each fills its own rows as it draws.
    ShiftedTexels* shiftedTexels(int threads);

private:
    Format format_;
    std::vector<std::unique_ptr<Surface>> levels_;
    uint64_t generation_;
    std::vector<uint32_t> sampleTexels_;
    uint64_t sampleGeneration_ = 0;
    std::vector<InkSpan> rowInk_;
    uint64_t inkGeneration_ = 0;
    std::unique_ptr<ShiftedTexels[]> shifted_;
    int shiftedCount_ = 0;
};

// Raw vertex memory: locked whole, written, unlocked, drawn.
class VertexBuffer {
public:
    VertexBuffer(uint32_t lengthBytes, uint32_t usage, uint32_t fvf, Pool pool);
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // offset 0 and size 0 lock the whole buffer.
    int lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    int unlock();

    uint32_t length() const { return static_cast<uint32_t>(bytes_.size()); }
    bool isLocked() const { return locked_; }
    uint32_t fvf() const { return fvf_; }
    const uint8_t* data() const { return bytes_.data(); }

private:
    std::vector<uint8_t> bytes_;
    uint32_t usage_;
    uint32_t fvf_;
    Pool pool_;
    bool locked_ = false;
};

// Receives the finished back buffer at every present: a window, a capture sink, or nothing.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void present(const Surface& backBuffer) = 0;
};

// A recorded set of states (render states, texture-stage states, texture, vertex shader,
// stream source), applied and captured as a whole.
class StateBlock;

// Which pixels path draws. The reference path works every pixel on its own by the device's
// rules (raster_rules.h) and defines them; the baseline (SSE2) and AVX2 loops are fast paths
// that give exactly its bits. Auto takes the environment variable SHOWREEL_RASTER (the same
// words: auto, reference, baseline, avx2) when it is set, else the best path this processor
// runs. AVX2 on a processor without it falls back to the baseline loops.
enum class RasterPath : uint32_t { Auto, Reference, Baseline, Avx2 };

// "auto", "reference", "baseline", "avx2" to a path; false for any other word.
bool parseRasterPath(const char* word, RasterPath& path);
const char* rasterPathName(RasterPath path);
// The path a device made with `requested` draws with: never Auto.
RasterPath resolveRasterPath(RasterPath requested);

struct DeviceOptions {
    int width = 640;
    int height = 480;
    Format backBufferFormat = Format::X8R8G8B8;
    Format depthFormat = Format::D24S8;  // the automatic depth surface
    bool smallMemory = false;            // report 2 MB of texture memory
    bool refuseRenderTargetTextures = false;
    int maxTextureWidth = 4096;
    RasterPath rasterPath = RasterPath::Auto;
    // Threads that draw: 0 takes SHOWREEL_THREADS when it is set, else the processor count.
    // Every count gives the same pixels.
    int threads = 0;
    // Rows of each band of the target, drawn by one thread at a time: 0 lets the device choose.
    int bandRows = 0;
};

// The number of drawing threads a device made with `requested` uses: never 0.
int resolveThreadCount(int requested);

// A freshly made device holds the fixed-function defaults: depth test on (LESSEQUAL, with
// write), culling of counter-clockwise triangles (CCW), blending and alpha test off, fog off,
// stage 0 MODULATE(TEXTURE, CURRENT) for colour and SELECTARG1(TEXTURE) for alpha with POINT
// filters and WRAP addressing, stage 1 disabled, no texture. The application's device setup
// changes what the show needs (culling off, LINEAR filters, diffuse alpha).
class Device {
public:
    explicit Device(const DeviceOptions& options);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const DeviceOptions& options() const { return options_; }
    // The path this device draws with (options().rasterPath resolved when it was made).
    RasterPath rasterPath() const { return options_.rasterPath; }
    // The threads this device draws with (options().threads resolved when it was made).
    int threads() const { return options_.threads; }

    // Returns once every queued draw is done (whatever reads pixels waits for them by itself).
    void finishDrawing() const;

    // Frames.
    int beginScene();
    int endScene();
    // Fills the viewport of the current target (kClearTarget) and/or depth surface
    // (kClearZBuffer) with colour (0xAARRGGBB) and depth z.
    int clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil);
    // Hands the back buffer to the presenter (if any), then swaps front and back.
    int present();
    void setPresenter(Presenter* presenter) { presenter_ = presenter; }
    Presenter* presenter() const { return presenter_; }

    // Resources.
    int createVertexBuffer(uint32_t lengthBytes, uint32_t usage, uint32_t fvf, Pool pool,
                           VertexBuffer** out);
    // levels 0 gives the full chain down to 1 x 1.
    int createTexture(int width, int height, int levels, uint32_t usage, Format format, Pool pool,
                      Texture** out);
    int createDepthStencilSurface(int width, int height, Format format, Surface** out);
    int createImageSurface(int width, int height, Format format, Surface** out);

    // Drawing.
    int setVertexShader(uint32_t fvf);
    uint32_t vertexShader() const;
    int setStreamSource(int stream, VertexBuffer* buffer, int stride);
    int drawPrimitive(PrimitiveType type, int startVertex, int primitiveCount);

    // States.
    int setRenderState(RenderState state, uint32_t value);
    int getRenderState(RenderState state, uint32_t* value) const;
    uint32_t renderState(RenderState state) const;
    int setTextureStageState(int stage, TextureStageState state, uint32_t value);
    int getTextureStageState(int stage, TextureStageState state, uint32_t* value) const;
    uint32_t textureStageState(int stage, TextureStageState state) const;
    int setTexture(int stage, Texture* texture);
    int getTexture(int stage, Texture** texture) const;

    // Render targets and copies.
    int getBackBuffer(Surface** out);
    int getRenderTarget(Surface** out);
    int getDepthStencilSurface(Surface** out);
    // Makes colour (and depth, which may be null) current; the viewport becomes the whole of
    // colour. A depth surface smaller than the colour surface is refused.
    int setRenderTarget(Surface* colour, Surface* depth);
    // Exact copies between two different surfaces of the same colour format. With no rects
    // the whole source goes to (0, 0); otherwise rect k goes to points[k] (or keeps its
    // offset when points is null). Fails, changing nothing, unless every rect fits both.
    int copyRects(Surface* source, const Rect* rects, int rectCount, Surface* destination,
                  const Point* points);

    // Facts about the device.
    int getDisplayMode(DisplayMode* mode) const;
    uint32_t getAvailableTextureMem() const;
    int getDeviceCaps(DeviceCaps* caps) const;

    // State blocks.
    int beginStateBlock();
    int endStateBlock(StateBlock** out);
    int captureStateBlock(StateBlock* block);
    int applyStateBlock(StateBlock* block);

    // Counters for tests and benchmarks.
    struct Stats {
        uint64_t drawCalls = 0;
        uint64_t primitives = 0;
        uint64_t presents = 0;
        uint64_t fragments = 0;  // covered pixels inside the viewport, before any pixel test
    };
    // Waits for the queued draws, whose covered pixels it counts.
    const Stats& stats() const;
    void resetStats();

    struct Impl;

private:
    void resetStatesToDefaults();
    bool recordingStates() const;

    DeviceOptions options_;
    Presenter* presenter_ = nullptr;
    mutable Stats stats_;  // fragments arrive as queued draws are done
    std::unique_ptr<Impl> impl_;
};

}  // namespace display
