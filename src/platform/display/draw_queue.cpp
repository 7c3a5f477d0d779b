#include "platform/display/draw_queue.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/display/shifted_texels.h"

namespace display {

namespace {

// A queue holding this many vertices is drawn before it takes more (about 11 MB).
constexpr size_t kMostQueuedVertices = size_t{1} << 18;

// Rows per band when the device chooses: about four bands a thread, so that threads that come
// free early take more of them, within limits: a band no taller than a band's colour and depth
// can stay in the processor's cache at the widths drawn, and not so short that a triangle is
// set up again for many bands.
int chosenBandRows(int rows, int threads) {
    constexpr int kFewest = 16, kMost = 64;
    return std::clamp(rows / (4 * threads), kFewest, kMost);
}

Rect intersection(const Rect& a, int top, int bottom) {
    return Rect{a.left, std::max(a.top, top), a.right, std::min(a.bottom, bottom)};
}

}  // namespace

void Surface::waitForDraws() const {
    if (queue_) queue_->finish();
}

DrawQueue::DrawQueue(int threads, int bandRows) : workers_(threads), bandRows_(bandRows) {}

RasterVertex* DrawQueue::reserveVertices(size_t count) {
    if (vertexCount_ + count > kMostQueuedVertices && !items_.empty()) finish();
    reserved_ = vertexCount_;
    vertexCount_ += count;
    if (vertexCount_ > vertexRoom_) {
        const size_t room = std::max(vertexCount_, 2 * vertexRoom_);
        std::unique_ptr<RasterVertex[]> larger(new RasterVertex[room]);
        std::copy(vertices_.get(), vertices_.get() + reserved_, larger.get());
        vertices_ = std::move(larger);
        vertexRoom_ = room;
    }
    return vertices_.get() + reserved_;
}

void DrawQueue::addDraw(const RasterState& s, PrimitiveType type, int primitives) {
    // Each primitive's rows, and the rows of them all.
    const int per = type == PrimitiveType::TriangleList ? 3 : type == PrimitiveType::LineList ? 2 : 1;
    const size_t firstRange = ranges_.size();
    float top = INFINITY, bottom = -INFINITY;
    for (int p = 0; p < primitives; ++p) {
        const RowRange r = rowRangeOf(vertices_.get() + reserved_ + static_cast<size_t>(per * p), per);
        ranges_.push_back(r);
        if (r.top > r.bottom) continue;
        top = std::min(top, r.top);
        bottom = std::max(bottom, r.bottom);
    }
    // (No primitive that can be placed leaves top > bottom: nothing to draw.)
    const bool any = top <= bottom;
    const int rowTop = any ? std::max(s.rowTop, static_cast<int>(std::clamp(std::floor(top) - 1.0f, -1e9f, 1e9f))) : 0;
    const int rowBottom = any ? std::min(s.rowBottom, static_cast<int>(std::clamp(std::ceil(bottom) + 2.0f, -1e9f, 1e9f))) : 0;
    if (rowTop >= rowBottom) {
        vertexCount_ = reserved_;
        ranges_.resize(firstRange);
        return;
    }
    Item item;
    item.state = s;
    item.type = type;
    item.firstVertex = reserved_;
    item.firstRange = firstRange;
    item.primitives = primitives;
    item.top = rowTop;
    item.bottom = rowBottom;
    push(item);
}

void DrawQueue::addClear(Surface* colour, Surface* depth, const Rect& area, uint32_t argb, float z) {
    if (area.top >= area.bottom || area.left >= area.right) return;
    Item item;
    item.clear = true;
    item.colour = colour;
    item.depth = depth;
    item.area = area;
    item.argb = argb;
    item.z = z;
    item.top = area.top;
    item.bottom = area.bottom;
    push(item);
}

void DrawQueue::push(const Item& item) {
    rowsTop_ = items_.empty() ? item.top : std::min(rowsTop_, item.top);
    rowsBottom_ = items_.empty() ? item.bottom : std::max(rowsBottom_, item.bottom);
    items_.push_back(item);
}

uint64_t DrawQueue::drawRows(int top, int bottom, int thread) const {
    uint64_t covered = 0;
    for (const Item& item : items_) {
        if (item.bottom <= top || item.top >= bottom) continue;
        if (item.clear) {
            const Rect rows = intersection(item.area, top, bottom);
            if (item.colour) fillColour(*item.colour, rows, item.argb);
            if (item.depth) fillDepth(*item.depth, rows, item.z);
            continue;
        }
        RasterState s = item.state;
        s.rowTop = std::max(s.rowTop, top);
        s.rowBottom = std::min(s.rowBottom, bottom);
        if (s.texture.shifted) s.texture.shifted += thread;
        covered += rasteriseList(s, item.type, vertices_.get() + item.firstVertex, item.primitives,
                                 ranges_.data() + item.firstRange);
    }
    return covered;
}

void DrawQueue::finish() {
    if (items_.empty() || finishing_) return;
    finishing_ = true;
    const int rows = bandRows_ > 0 ? bandRows_ : chosenBandRows(rowsBottom_ - rowsTop_, threads());
    const int bands = (rowsBottom_ - rowsTop_ + rows - 1) / rows;
    struct alignas(64) Count {
        uint64_t covered = 0;
    };
    std::vector<Count> counts(static_cast<size_t>(threads()));
    workers_.run(bands, [&](int band, int thread) {
        const int top = rowsTop_ + band * rows;
        counts[static_cast<size_t>(thread)].covered += drawRows(top, std::min(top + rows, rowsBottom_), thread);
    });
    for (const Count& c : counts) covered_ += c.covered;
    items_.clear();
    vertexCount_ = 0;
    ranges_.clear();
    reserved_ = 0;
    finishing_ = false;
}

uint64_t DrawQueue::takeCovered() {
    const uint64_t covered = covered_;
    covered_ = 0;
    return covered;
}

}  // namespace display
