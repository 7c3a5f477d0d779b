// Render targets, clears, rectangle copies and presentation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "platform/display/device.h"
#include "platform/display/device_impl.h"
#include "platform/display/draw_queue.h"
#include "platform/display/pixel_formats.h"

namespace display {

namespace {

// Edges are half-open, so right may equal the width and bottom the height. Empty and inverted
// rectangles are refused too: on a 640 by 480 surface {0, 0, 640, 480} fits, {10, 10, 10, 20} does
// not.
bool rectFits(const Rect& r, const Surface& s) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= s.width() &&
           r.bottom <= s.height();
}

// Sets n 32-bit words from p on to `word`, sixteen bytes per store (the vector stores and the
// byte copies may write any type's storage: depth floats too).
void fillWords(void* at, size_t n, uint32_t word) {
    uint8_t* p = static_cast<uint8_t*>(at);
    const __m128i four = _mm_set1_epi32(static_cast<int>(word));
    size_t i = 0;
    // i counts words, not bytes, so each turn writes 64 bytes. A run of 23 words takes one turn
    // here, one store of four below and three single copies. The stores are unaligned because a
    // run may start at any pixel.
    for (; i + 16 <= n; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * i), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * i + 16), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * i + 32), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * i + 48), four);
    }
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * i), four);
    for (; i < n; ++i) std::memcpy(p + 4 * i, &word, sizeof word);
}

// Waits for the queued draws a copy from `source` to `destination` must follow: those on the
// rows it reads or writes. (Queued draws write only their targets' rows; the texels they
// sample are copies taken when they were recorded.)
template <typename SourceRect, typename DestinationRect>
void waitForCopy(DrawQueue* queue, const Surface* source, const Surface* destination, int count,
                 const SourceRect& sourceRect, const DestinationRect& destinationRect) {
    if (!queue) return;
    const auto waitForRows = [&](const Surface* surface, const Rect& rows) {
        if (surface->queued()) queue->finishRows(rows.top, rows.bottom);
    };
    // Both sides matter: a draw still waiting on the source rows would be missing from the copy,
    // and one finishing later on the destination rows would paint over it.
    for (int k = 0; k < count; ++k) {
        waitForRows(source, sourceRect(k));
        waitForRows(destination, destinationRect(k));
    }
}

}  // namespace

// Encodes the colour once in the target's format and repeats those bytes along each row. The area
// is not clipped here, so it must lie inside the target with left no greater than right.
void fillColour(Surface& target, const Rect& area, uint32_t argb) {
    const int bpp = bytesPerPixel(target.format());
    uint8_t encoded[4] = {};
    encodePixel(target.format(), encoded, argb);
    for (int y = area.top; y < area.bottom; ++y) {
        uint8_t* row = target.drawingData() + static_cast<size_t>(y) * static_cast<size_t>(target.pitch());
        if (bpp == 4) {
            uint32_t word;
            std::memcpy(&word, encoded, 4);
            fillWords(row + static_cast<size_t>(area.left) * 4, static_cast<size_t>(area.right - area.left), word);
        } else {
            for (int x = area.left; x < area.right; ++x) std::memcpy(row + x * bpp, encoded, static_cast<size_t>(bpp));
        }
    }
}

void fillDepth(Surface& depth, const Rect& area, float z) {
    // Depth is kept as a float holding a whole number of steps. With a scale of 65535, z = 0.5
    // gives 32767.5, stored as 32768 in the default rounding mode; z outside 0..1 is clamped
    // first.
    const float stored = std::nearbyint(std::clamp(z, 0.0f, 1.0f) * depth.depthScale());
    const int right = std::min(area.right, depth.width());
    const int bottom = std::min(area.bottom, depth.height());
    uint32_t word;
    std::memcpy(&word, &stored, sizeof word);
    for (int y = area.top; y < bottom; ++y) {
        // Depth rows are width() floats apart, whereas colour rows are pitch() bytes apart.
        float* row = depth.drawingDepth() + static_cast<size_t>(y) * static_cast<size_t>(depth.width());
        // Clipping can bring right down to area.left or below it; a negative difference cast to
        // size_t would become an enormous count.
        if (right > area.left)
            fillWords(row + area.left, static_cast<size_t>(right - area.left), word);
    }
}

int Device::getBackBuffer(Surface** out) {
    if (!out) return kInvalidCall;
    *out = impl_->backBuffer;
    return kOk;
}

int Device::getRenderTarget(Surface** out) {
    if (!out) return kInvalidCall;
    *out = impl_->colourTarget;
    return kOk;
}

// Without a depth surface the result is kFail, yet *out is still written, as null.
int Device::getDepthStencilSurface(Surface** out) {
    if (!out) return kInvalidCall;
    *out = impl_->depthTarget;
    return impl_->depthTarget ? kOk : kFail;
}

// A null colour surface keeps the current one. The viewport becomes the whole colour surface.
int Device::setRenderTarget(Surface* colour, Surface* depth) {
    // All checks come before the first assignment, so a refused call leaves targets and viewport
    // as they were. A null depth, unlike a null colour, detaches the current depth surface.
    Surface* newColour = colour ? colour : impl_->colourTarget;
    if (isDepthFormat(newColour->format()) || !(newColour->usage() & kUsageRenderTarget))
        return kInvalidCall;
    // The depth surface may be larger than the colour surface but not smaller, so every colour
    // pixel has a depth value: 640 by 480 colour accepts 1024 by 512 depth.
    if (depth && (!isDepthFormat(depth->format()) || depth->width() < newColour->width() ||
                  depth->height() < newColour->height()))
        return kInvalidCall;
    impl_->colourTarget = newColour;
    impl_->depthTarget = depth;
    impl_->viewport = Rect{0, 0, newColour->width(), newColour->height()};
    return kOk;
}

// Clears only the viewport's area. A flag whose surface is absent is ignored and the call still
// returns kOk.
int Device::clear(uint32_t flags, uint32_t colour, float z, uint32_t /*stencil*/) {
    Impl& d = *impl_;
    Surface* colourSurface = (flags & kClearTarget) ? d.colourTarget : nullptr;
    Surface* depthSurface = (flags & kClearZBuffer) ? d.depthTarget : nullptr;
    if (d.queue) {
        // The clear joins the queue because filling here at once would overtake draws still
        // waiting in it.
        d.queue->addClear(colourSurface, depthSurface, d.viewport, colour, z);
    } else {
        if (colourSurface) fillColour(*colourSurface, d.viewport, colour);
        if (depthSurface) fillDepth(*depthSurface, d.viewport, z);
    }
    if (colourSurface) colourSurface->markChanged();
    return kOk;
}

int Device::copyRects(Surface* source, const Rect* rects, int rectCount, Surface* destination,
                      const Point* points) {
    if (!source || !destination || source == destination) return kInvalidCall;
    if (source->format() != destination->format() || isDepthFormat(source->format()) ||
        !isColourFormat(source->format()))
        return kInvalidCall;
    // A count of zero means the whole source, copied to the destination's top left corner; rects
    // and points are then ignored.
    if (rectCount < 0 || (rectCount > 0 && !rects)) return kInvalidCall;

    const Rect whole{0, 0, source->width(), source->height()};
    const int count = rectCount > 0 ? rectCount : 1;
    auto sourceRect = [&](int k) { return rectCount > 0 ? rects[k] : whole; };
    // The size comes from the source rectangle and the position from points, or from the source's
    // own position when points is null. Source {10, 20, 30, 50} with point {100, 5} gives {100, 5,
    // 120, 35}.
    auto destinationRect = [&](int k) {
        const Rect r = sourceRect(k);
        Point at = rectCount > 0 ? Point{r.left, r.top} : Point{0, 0};
        if (rectCount > 0 && points) at = points[k];
        return Rect{at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top)};
    };
    // Every rectangle is checked before any is copied, so a refused call leaves the destination
    // untouched.
    for (int k = 0; k < count; ++k)
        if (!rectFits(sourceRect(k), *source) || !rectFits(destinationRect(k), *destination))
            return kInvalidCall;

    waitForCopy(impl_->queue.get(), source, destination, count, sourceRect, destinationRect);
    const int bpp = bytesPerPixel(source->format());
    uint8_t* const sourcePixels = source->drawingData();
    uint8_t* const destinationPixels = destination->drawingData();
    for (int k = 0; k < count; ++k) {
        const Rect from = sourceRect(k), to = destinationRect(k);
        const size_t rowBytes = static_cast<size_t>(from.right - from.left) * static_cast<size_t>(bpp);
        // Copied row by row because the two pitches may differ. Rectangles go in order, so where
        // destinations overlap the later one wins.
        for (int y = 0; y < from.bottom - from.top; ++y) {
            const uint8_t* src = sourcePixels + static_cast<size_t>(from.top + y) * static_cast<size_t>(source->pitch()) +
                                 static_cast<size_t>(from.left) * static_cast<size_t>(bpp);
            uint8_t* dst = destinationPixels + static_cast<size_t>(to.top + y) * static_cast<size_t>(destination->pitch()) +
                           static_cast<size_t>(to.left) * static_cast<size_t>(bpp);
            std::memcpy(dst, src, rowBytes);
        }
    }
    destination->markChanged();
    return kOk;
}

// The presenter sees the finished back buffer; then front and back exchange their pixels, so
// the back buffer holds the previous frame while every surface pointer stays valid.
int Device::present() {
    Impl& d = *impl_;
    // Queued drawing must be complete before the back buffer is read and its pixels exchanged.
    finishDrawing();
    // The presenter is optional; without one the swap and the count still happen. It must run
    // before the swap, after which the back buffer holds the older frame.
    if (presenter_) presenter_->present(*d.backBuffer);
    d.backBuffer->swapContents(*d.frontBuffer);
    ++stats_.presents;
    return kOk;
}

}  // namespace display
