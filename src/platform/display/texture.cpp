// Textures (level chains with a cached 32-bit copy of level 0 for sampling) and vertex buffers.
#include <algorithm>
#include <atomic>

#include "platform/display/device.h"
#include "platform/display/pixel_formats.h"
#include "platform/display/shifted_texels.h"

namespace display {

namespace {

// A generation no texture has had (never 0, which the caches take for "none").
uint64_t freshGeneration() {
    // One counter serves every texture, so no two textures ever share a value. Relaxed order is
    // enough because only uniqueness matters, not the order of other memory accesses.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Texture::Texture(int width, int height, int levels, uint32_t usage, Format format, Pool pool)
    : format_(format), generation_(freshGeneration()) {
    int w = std::max(width, 1), h = std::max(height, 1);
    // Zero or a negative count asks for the full chain down to 1 x 1. For 256 x 64 the larger side
    // halves eight times, which gives 9 levels.
    if (levels <= 0) {
        levels = 1;
        for (int m = std::max(w, h); m > 1; m >>= 1) ++levels;
    }
    for (int i = 0; i < levels; ++i) {
        levels_.push_back(std::make_unique<Surface>(w, h, format, usage, pool));
        // Each side rounds down and stops at 1, so 5 x 2 is followed by 2 x 1, then 1 x 1.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    levels_[0]->setOwner(this);
}

Texture::~Texture() = default;

// Nothing is freed or rebuilt here. A new number makes the cached copies stale, and each is redone
// when next asked for.
void Texture::touch() { generation_ = freshGeneration(); }

int Texture::getLevelDesc(int level, SurfaceDesc* desc) const {
    if (level < 0 || level >= levelCount()) return kInvalidCall;
    return this->level(level)->getDesc(desc);
}

int Texture::getSurfaceLevel(int level, Surface** surface) {
    if (!surface) return kInvalidCall;
    *surface = nullptr;
    // The output is already null at this point, so a bad level cannot leave the caller with an old
    // pointer.
    if (level < 0 || level >= levelCount()) return kInvalidCall;
    *surface = this->level(level);
    return kOk;
}

int Texture::lockRect(int level, LockedRect* locked, const Rect* rect, uint32_t flags) {
    if (level < 0 || level >= levelCount()) return kInvalidCall;
    return this->level(level)->lockRect(locked, rect, flags);
}

int Texture::unlockRect(int level) {
    if (level < 0 || level >= levelCount()) return kInvalidCall;
    return this->level(level)->unlockRect();
}

const uint32_t* Texture::sampleTexels() {
    if (sampleGeneration_ == generation_ && !sampleTexels_.empty()) return sampleTexels_.data();
    const Surface& top = *levels_[0];
    const int w = top.width(), h = top.height();
    sampleTexels_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const int bpp = bytesPerPixel(format_);
    for (int y = 0; y < h; ++y) {
        // Source rows are a pitch apart, which may be more than their texels fill. The copy is
        // packed, so texel (x, y) lies at y * w + x.
        const uint8_t* row = top.data() + static_cast<size_t>(y) * static_cast<size_t>(top.pitch());
        uint32_t* out = sampleTexels_.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        if (format_ == Format::A8R8G8B8) {
            std::memcpy(out, row, static_cast<size_t>(w) * 4);
        } else {
            for (int x = 0; x < w; ++x) out[x] = decodeColour(format_, row + x * bpp);
        }
    }
    sampleGeneration_ = generation_;
    return sampleTexels_.data();
}

const InkSpan* Texture::rowInk() {
    // This comes before the cache test so that the spans are measured on texels of the current
    // generation.
    const uint32_t* texels = sampleTexels();
    if (inkGeneration_ == generation_ && !rowInk_.empty()) return rowInk_.data();
    const int w = width(), h = height();
    rowInk_.resize(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = texels + static_cast<size_t>(y) * static_cast<size_t>(w);
        // Both ends are inclusive and found by alpha alone. Alphas 0, 9, 0, 0 give {1, 1}. A fully
        // transparent row of width 4 gives {4, 3}, and first > last marks it as empty.
        int first = 0, last = w - 1;
        while (first < w && (row[first] >> 24) == 0) ++first;
        while (last >= first && (row[last] >> 24) == 0) --last;
        rowInk_[static_cast<size_t>(y)] = InkSpan{first, last};
    }
    inkGeneration_ = generation_;
    return rowInk_.data();
}

ShiftedTexels* Texture::shiftedTexels(int threads) {
    // Rows filtered from older texels may still be read by queued draws.
    if (shiftedCount_ > 0 && shifted_[0].preparedFor() != generation_) levels_[0]->waitForDraws();
    if (shiftedCount_ < threads) {
        // No queued draw reads caches that did not exist.
        shifted_ = std::make_unique<ShiftedTexels[]>(static_cast<size_t>(threads));
        shiftedCount_ = threads;
    }
    for (int i = 0; i < threads; ++i) shifted_[static_cast<size_t>(i)].prepare(generation_, width(), height());
    return shifted_.get();
}

VertexBuffer::VertexBuffer(uint32_t lengthBytes, uint32_t usage, uint32_t fvf, Pool pool)
    : bytes_(lengthBytes, 0), usage_(usage), fvf_(fvf), pool_(pool) {}

int VertexBuffer::lock(uint32_t offset, uint32_t size, void** data, uint32_t /*flags*/) {
    if (!data) return kInvalidCall;
    *data = nullptr;
    // Testing offset first keeps the unsigned subtraction from wrapping. With length 100 and
    // offset 60, a size of 50 exceeds the remaining 40 and is refused. A size of 0 passes and
    // still yields the pointer, which VertexBatch relies on.
    if (locked_ || offset > length() || size > length() - offset) return kInvalidCall;
    locked_ = true;
    *data = bytes_.data() + offset;
    return kOk;
}

int VertexBuffer::unlock() {
    if (!locked_) return kInvalidCall;
    locked_ = false;
    return kOk;
}

}  // namespace display
