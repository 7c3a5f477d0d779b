#include "platform/display/draw_queue.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/display/shifted_texels.h"

namespace display {

namespace {

// A batch holding this many vertices is drawn before it takes more (about 11 MB).
constexpr size_t kMostQueuedVertices = size_t{1} << 18;

// A batch of this many items or vertices is worth starting while the next is recorded, when
// the threads are free: fewer would cost more in starts and waits than the threads save.
constexpr size_t kBatchItems = 4;
constexpr size_t kBatchVertices = 384;

// Rows of the next band, `rows` rows from its top to the batch's end, when the device chooses:
// half a thread's share of what is left, so that bands shrink towards the end and the threads
// finish at about the same time, within limits: at least 8 rows, so that a triangle is not set
// up again for many bands, and at most 128 (taller bands than 64 measured faster at 640 x 480
// and 1440 x 1080, and no slower at 2880 x 2160).
int chosenBandRows(int rows, int threads) {
    constexpr int kFewest = 8, kMost = 128;
    return std::clamp(rows / (2 * threads), kFewest, kMost);
}

Rect intersection(const Rect& a, int top, int bottom) {
    return Rect{a.left, std::max(a.top, top), a.right, std::min(a.bottom, bottom)};
}

}  // namespace

void Surface::waitForDraws() const {
    if (queue_) queue_->finish();
}

DrawQueue::DrawQueue(int threads, int bandRows)
    : workers_(threads), bandRows_(bandRows), counts_(static_cast<size_t>(threads)) {}

void DrawQueue::Batch::clear() {
    items.clear();
    vertexCount = 0;
    ranges.clear();
}

RasterVertex* DrawQueue::reserveVertices(size_t count) {
    if (recording_.vertexCount + count > kMostQueuedVertices && !recording_.items.empty()) startRecorded();
    Batch& b = recording_;
    reserved_ = b.vertexCount;
    b.vertexCount += count;
    if (b.vertexCount > b.vertexRoom) {
        const size_t room = std::max(b.vertexCount, 2 * b.vertexRoom);
        std::unique_ptr<RasterVertex[]> larger(new RasterVertex[room]);
        std::copy(b.vertices.get(), b.vertices.get() + reserved_, larger.get());
        b.vertices = std::move(larger);
        b.vertexRoom = room;
    }
    return b.vertices.get() + reserved_;
}

void DrawQueue::addDraw(const RasterState& s, PrimitiveType type, int primitives) {
    Batch& b = recording_;
    // Each primitive's rows, and the rows of them all.
    const int per = type == PrimitiveType::TriangleList ? 3 : type == PrimitiveType::LineList ? 2 : 1;
    const size_t firstRange = b.ranges.size();
    float top = INFINITY, bottom = -INFINITY;
    for (int p = 0; p < primitives; ++p) {
        const RowRange r = rowRangeOf(b.vertices.get() + reserved_ + static_cast<size_t>(per * p), per);
        b.ranges.push_back(r);
        if (r.top > r.bottom) continue;
        top = std::min(top, r.top);
        bottom = std::max(bottom, r.bottom);
    }
    // (No primitive that can be placed leaves top > bottom: nothing to draw.)
    const bool any = top <= bottom;
    const int rowTop = any ? std::max(s.rowTop, static_cast<int>(std::clamp(std::floor(top) - 1.0f, -1e9f, 1e9f))) : 0;
    const int rowBottom = any ? std::min(s.rowBottom, static_cast<int>(std::clamp(std::ceil(bottom) + 2.0f, -1e9f, 1e9f))) : 0;
    if (rowTop >= rowBottom) {
        b.vertexCount = reserved_;
        b.ranges.resize(firstRange);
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
    Batch& b = recording_;
    b.rowsTop = b.items.empty() ? item.top : std::min(b.rowsTop, item.top);
    b.rowsBottom = b.items.empty() ? item.bottom : std::max(b.rowsBottom, item.bottom);
    b.items.push_back(item);
    // A batch is drawn while the next is recorded once it holds enough work to be worth a
    // start (a clear is: it fills every pixel of its area), and the threads have finished the
    // one before. With more threads than processors, the threads that would draw it take
    // processor time from the one that records: everything waits for the first read-back.
    const bool worthDrawing = item.clear || b.items.size() >= kBatchItems || b.vertexCount >= kBatchVertices;
    if (worthDrawing && workers_.eachHasAProcessor() && (!drawing_ || workers_.idle()) && !finishing_) startRecorded();
}

uint64_t DrawQueue::Batch::drawRows(int top, int bottom, int thread) const {
    uint64_t covered = 0;
    for (const Item& item : items) {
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
        covered += rasteriseList(s, item.type, vertices.get() + item.firstVertex, item.primitives, ranges.data() + item.firstRange);
    }
    return covered;
}

void DrawQueue::joinDrawing() {
    if (!drawing_) return;
    workers_.join();
    for (Count& c : counts_) {
        covered_ += c.covered;
        c.covered = 0;
    }
    drawn_.clear();
    drawing_ = false;
}

void DrawQueue::startRecorded() {
    joinDrawing();
    if (recording_.items.empty()) return;
    std::swap(recording_, drawn_);
    reserved_ = 0;
    drawing_ = true;
    const int top = drawn_.rowsTop, bottom = drawn_.rowsBottom;
    bandTops_.clear();
    for (int at = top; at < bottom;) {
        bandTops_.push_back(at);
        at += bandRows_ > 0 ? bandRows_ : chosenBandRows(bottom - at, threads());
    }
    bandTops_.push_back(bottom);
    workers_.start(static_cast<int>(bandTops_.size()) - 1, [this](int band, int thread) {
        const size_t b = static_cast<size_t>(band);
        counts_[static_cast<size_t>(thread)].covered += drawn_.drawRows(bandTops_[b], bandTops_[b + 1], thread);
    });
}

void DrawQueue::finish() {
    if (finishing_) return;
    finishing_ = true;
    startRecorded();
    joinDrawing();
    finishing_ = false;
}

uint64_t DrawQueue::takeCovered() {
    const uint64_t covered = covered_;
    covered_ = 0;
    return covered;
}

}  // namespace display
