// Device creation, resource creation and the facts the device reports about itself.
#include <algorithm>

#include "platform/display/device.h"
#include "platform/display/device_impl.h"
#include "platform/display/pixel_formats.h"

namespace display {

namespace {

// Sizes in bytes: 512u * 1024u * 1024u is 536,870,912, which fits the 32-bit return value of
// getAvailableTextureMem.
constexpr uint32_t kLargeTextureMemory = 512u * 1024u * 1024u;
constexpr uint32_t kSmallTextureMemory = 2u * 1024u * 1024u;

bool isBackBufferFormat(Format format) {
    return format == Format::X8R8G8B8 || format == Format::A8R8G8B8 || format == Format::R5G6B5;
}

}  // namespace

// Unusable options are replaced first, in options_ itself, so that everything made below and every
// later query works from the corrected values: a width of 0 becomes 640, and a depth format given
// for the back buffer becomes X8R8G8B8.
Device::Device(const DeviceOptions& options) : options_(options), impl_(std::make_unique<Impl>()) {
    if (options_.width <= 0) options_.width = 640;
    if (options_.height <= 0) options_.height = 480;
    if (!isBackBufferFormat(options_.backBufferFormat)) options_.backBufferFormat = Format::X8R8G8B8;
    if (!isDepthFormat(options_.depthFormat)) options_.depthFormat = Format::D24S8;
    if (options_.maxTextureWidth <= 0) options_.maxTextureWidth = 4096;
    options_.rasterPath = resolveRasterPath(options_.rasterPath);
    options_.threads = resolveThreadCount(options_.threads);

    Impl& d = *impl_;
    // The queue has to exist before the first surface, because makeSurface hands its pointer on.
    // With one thread it stays null, and the surfaces then report that no queued draw can touch
    // them.
    if (options_.threads > 1) d.queue = std::make_unique<DrawQueue>(options_.threads, options_.bandRows, options_.height);
    auto makeSurface = [&](Format format, uint32_t usage) {
        // The vector holds owning pointers, so its growth moves those and not the surfaces:
        // addresses already handed out stay valid.
        d.surfaces.push_back(
            std::make_unique<Surface>(options_.width, options_.height, format, usage, Pool::Default));
        d.surfaces.back()->setQueue(d.queue.get());
        return d.surfaces.back().get();
    };
    // Front and back share one size and format, which swapContents needs for the present flip.
    d.backBuffer = makeSurface(options_.backBufferFormat, kUsageRenderTarget);
    d.frontBuffer = makeSurface(options_.backBufferFormat, kUsageRenderTarget);
    d.autoDepth = makeSurface(options_.depthFormat, kUsageDepthStencil);
    d.colourTarget = d.backBuffer;
    d.depthTarget = d.autoDepth;
    d.viewport = Rect{0, 0, options_.width, options_.height};
    resetStatesToDefaults();
}

// Queued draws may still use surfaces and textures that impl_ owns, so they are finished before
// the members are destroyed.
Device::~Device() { finishDrawing(); }

void Device::finishDrawing() const {
    if (!impl_->queue) return;
    impl_->queue->finish();
    // Covered pixels are collected only after finish(), when no draw can still add to them. stats_
    // is mutable, so const callers can do this.
    stats_.fragments += impl_->queue->takeCovered();
}

const Device::Stats& Device::stats() const {
    finishDrawing();
    // The reference is to the live counters, so a caller comparing two moments copies them first.
    return stats_;
}

void Device::resetStats() {
    // Draining first puts the pixels of earlier draws into the counters about to be cleared;
    // otherwise they would turn up in the new count.
    finishDrawing();
    stats_ = {};
}

int Device::beginScene() { return kOk; }
int Device::endScene() { return kOk; }

int Device::createVertexBuffer(uint32_t lengthBytes, uint32_t usage, uint32_t fvf, Pool pool,
                               VertexBuffer** out) {
    // Here and in the other create calls, a null `out` is refused before it is written through,
    // and *out is cleared before the remaining checks, so a refused call leaves null there.
    if (!out) return kInvalidCall;
    *out = nullptr;
    if (lengthBytes == 0) return kInvalidCall;
    impl_->vertexBuffers.push_back(std::make_unique<VertexBuffer>(lengthBytes, usage, fvf, pool));
    *out = impl_->vertexBuffers.back().get();
    return kOk;
}

int Device::createTexture(int width, int height, int levels, uint32_t usage, Format format, Pool pool,
                          Texture** out) {
    if (!out) return kInvalidCall;
    *out = nullptr;
    if (width <= 0 || height <= 0 || levels < 0 || !isColourFormat(format)) return kInvalidCall;
    // One limit serves both sides: at 4096, a 4096 x 4096 texture passes and a 1 x 4097 one is
    // refused.
    if (width > options_.maxTextureWidth || height > options_.maxTextureWidth) return kInvalidCall;
    if ((usage & kUsageRenderTarget) && options_.refuseRenderTargetTextures) return kInvalidCall;
    if ((usage & kUsageDepthStencil)) return kInvalidCall;
    impl_->textures.push_back(std::make_unique<Texture>(width, height, levels, usage, format, pool));
    *out = impl_->textures.back().get();
    // Every level gets the queue, not just the sampled level 0, since each can be locked on its
    // own and must then wait for pending draws.
    for (int i = 0; i < (*out)->levelCount(); ++i) (*out)->level(i)->setQueue(impl_->queue.get());
    return kOk;
}

int Device::createDepthStencilSurface(int width, int height, Format format, Surface** out) {
    if (!out) return kInvalidCall;
    *out = nullptr;
    if (width <= 0 || height <= 0 || !isDepthFormat(format)) return kInvalidCall;
    impl_->surfaces.push_back(
        std::make_unique<Surface>(width, height, format, kUsageDepthStencil, Pool::Default));
    *out = impl_->surfaces.back().get();
    (*out)->setQueue(impl_->queue.get());
    return kOk;
}

int Device::createImageSurface(int width, int height, Format format, Surface** out) {
    if (!out) return kInvalidCall;
    *out = nullptr;
    if (width <= 0 || height <= 0 || !isColourFormat(format)) return kInvalidCall;
    // No queued draw can draw into an image surface or sample it: it has no queue to wait for.
    impl_->surfaces.push_back(std::make_unique<Surface>(width, height, format, 0, Pool::SystemMem));
    *out = impl_->surfaces.back().get();
    return kOk;
}

int Device::getDisplayMode(DisplayMode* mode) const {
    if (!mode) return kInvalidCall;
    mode->width = options_.width;
    mode->height = options_.height;
    mode->refreshRate = 60;
    mode->format = options_.backBufferFormat;
    return kOk;
}

uint32_t Device::getAvailableTextureMem() const {
    return options_.smallMemory ? kSmallTextureMemory : kLargeTextureMemory;
}

int Device::getDeviceCaps(DeviceCaps* caps) const {
    if (!caps) return kInvalidCall;
    caps->maxTextureWidth = options_.maxTextureWidth;
    // The height repeats the width limit because createTexture checks both sides against it.
    caps->maxTextureHeight = options_.maxTextureWidth;
    return kOk;
}

}  // namespace display
