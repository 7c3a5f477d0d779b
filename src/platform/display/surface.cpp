// Surfaces: pixel storage in the surface's own format, locking, and single-pixel access.
#include <utility>

#include "platform/display/device.h"
#include "platform/display/pixel_formats.h"

namespace display {

// Stores a surface's pixels in one of two buffers: encoded bytes for colour formats, one float per
// pixel for depth formats. Locks and single-pixel access reach the colour bytes only, and wait for
// pending draws first. Changes are reported to the owner through markChanged.
int bytesPerPixel(Format format) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::D24S8:
            return 4;
        case Format::R5G6B5:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4:
        case Format::D16:
            return 2;
        // Size 0 leaves a surface of such a format with no bytes and a pitch of 0.
        default:
            return 0;
    }
}

bool isDepthFormat(Format format) { return format == Format::D24S8 || format == Format::D16; }

// Negative sizes become 0. The pitch is computed from width_, so width_ must be declared before
// pitch_.
Surface::Surface(int width, int height, Format format, uint32_t usage, Pool pool)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      format_(format),
      usage_(usage),
      pool_(pool),
      pitch_(width_ * bytesPerPixel(format)) {
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    if (isDepthFormat(format)) {
        // Depth is held as floats whatever the format, so a D16 row takes 4 bytes a pixel and not
        // 2.
        pitch_ = width_ * static_cast<int>(sizeof(float));
        // Starts at the farthest depth, the value fillDepth stores for z = 1.
        depth_.assign(pixels, depthScale());
    } else {
        data_.assign(pixels * static_cast<size_t>(bytesPerPixel(format)), 0);
    }
}

int Surface::getDesc(SurfaceDesc* desc) const {
    if (!desc) return kInvalidCall;
    desc->format = format_;
    desc->usage = usage_;
    desc->pool = pool_;
    desc->width = width_;
    desc->height = height_;
    return kOk;
}

int Surface::lockRect(LockedRect* locked, const Rect* rect, uint32_t /*flags*/) {
    // One lock at a time; a second fails until unlockRect.
    if (!locked || locked_ || isDepthFormat(format_)) return kInvalidCall;
    waitForDraws();
    int left = 0, top = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > width_ || rect->bottom > height_ ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return kInvalidCall;
        left = rect->left;
        top = rect->top;
    }
    locked->pitch = pitch_;
    // With pitch 40 and 4 bytes a pixel, left 3 and top 2 give offset 2 * 40 + 3 * 4 = 92.
    locked->bits = data_.data() + static_cast<size_t>(top) * static_cast<size_t>(pitch_) +
                   static_cast<size_t>(left) * static_cast<size_t>(bytesPerPixel(format_));
    locked_ = true;
    return kOk;
}

int Surface::unlockRect() {
    if (!locked_) return kInvalidCall;
    locked_ = false;
    // Writes through the locked pointer go unseen, so every unlock counts as a change.
    markChanged();
    return kOk;
}

uint32_t Surface::readPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || isDepthFormat(format_)) return 0;
    waitForDraws();
    return decodePixel(format_, data_.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch_) +
                                    static_cast<size_t>(x) * static_cast<size_t>(bytesPerPixel(format_)));
}

void Surface::writePixel(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || isDepthFormat(format_)) return;
    waitForDraws();
    encodePixel(format_, data_.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch_) +
                             static_cast<size_t>(x) * static_cast<size_t>(bytesPerPixel(format_)),
                argb);
    markChanged();
}

float Surface::depthScale() const {
    if (format_ == Format::D16) return 65535.0f;
    return 16777215.0f;
}

void Surface::markChanged() {
    if (owner_) owner_->touch();
}

// Only the buffers change hands; size, format and pitch stay, so both surfaces must match in
// these.
void Surface::swapContents(Surface& other) {
    waitForDraws();
    other.waitForDraws();
    data_.swap(other.data_);
    depth_.swap(other.depth_);
    markChanged();
    other.markChanged();
}

}  // namespace display
