#include "platform/display/draw_queue.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include <immintrin.h>

#include "platform/display/shifted_texels.h"

namespace display {

namespace {

// A batch holding this many vertices is handed over before it takes more (about 11 MB).
constexpr size_t kMostQueuedVertices = size_t{1} << 18;

// A batch of this many items or vertices is worth handing over while the next is recorded,
// when a thread has nothing to do: fewer would cost more in hand-overs than the threads save.
constexpr size_t kBatchItems = 4;
constexpr size_t kBatchVertices = 384;

// Rows of a band of a target `height` rows tall, when the device chooses: four bands a
// thread, so that bands can go from a thread with more work to one with less, within limits:
// at least 8 rows, so that a triangle or a line is not set up again for many bands, and at
// most 128. (Eight bands a thread measured 4 % slower at 640 x 480 on two threads, as every
// primitive is set up again for each band it crosses; two bands a thread 5 % slower at
// 1440 x 1080, where the work no longer evens out.)
int chosenBandRows(int height, int threads) {
    constexpr int kFewest = 8, kMost = 128;
    return std::clamp(height / (4 * threads), kFewest, kMost);
}

Rect intersection(const Rect& a, int top, int bottom) {
    return Rect{a.left, std::max(a.top, top), a.right, std::min(a.bottom, bottom)};
}

}  // namespace

void Surface::waitForDraws() const {
    if (queue_) queue_->finish();
}

DrawQueue::DrawQueue(int threads, int bandRows, int height) {
    const int rows = bandRows > 0 ? bandRows : chosenBandRows(height, threads);
    bandCount_ = std::max(1, (std::max(height, 1) + rows - 1) / rows);
    bands_ = std::make_unique<Band[]>(static_cast<size_t>(bandCount_));
    for (int b = 0; b < bandCount_; ++b) {
        Band& band = bands_[static_cast<size_t>(b)];
        // The first and the last band reach past the target, for taller ones.
        band.top = b == 0 ? std::numeric_limits<int>::min() : b * rows;
        band.bottom = b == bandCount_ - 1 ? std::numeric_limits<int>::max() : (b + 1) * rows;
        // Each thread starts with an even share of the bands, the caller's first.
        band.owner.store(static_cast<int>(static_cast<int64_t>(b) * threads / bandCount_), std::memory_order_relaxed);
    }
    counts_ = std::make_unique<Count[]>(static_cast<size_t>(threads));
    workers_ = std::make_unique<DrawWorkers>(threads, [this](int thread) {
        return drawSomeBand(thread, finishing_.load(std::memory_order_acquire));
    });
}

DrawQueue::~DrawQueue() {
    drawPublished();
    workers_.reset();
}

void DrawQueue::Batch::clear() {
    items.clear();
    vertexCount = 0;
    ranges.clear();
}

RasterVertex* DrawQueue::reserveVertices(size_t count) {
    if (recording_.vertexCount + count > kMostQueuedVertices && !recording_.items.empty()) publish();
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
    // A batch is handed over while the next is recorded once it holds enough work to be worth
    // it (a clear is: it fills every pixel of its area) and a thread has nothing to do. With
    // more threads than processors, the threads that would draw it take processor time from
    // the one that records: everything waits for the first read-back.
    const bool worthDrawing = item.clear || b.items.size() >= kBatchItems || b.vertexCount >= kBatchVertices;
    if (worthDrawing && workers_->eachHasAProcessor() && !inFinish_ && workers_->anyIdle()) publish();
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

void DrawQueue::publish() {
    if (recording_.items.empty()) return;
    const int64_t next = published_.load(std::memory_order_relaxed);
    // Once the ring is full, the slot's batch before must be drawn on every band first.
    if (next - first_.load(std::memory_order_relaxed) >= kRing && leastDone() <= next - kRing) drawPublished();
    Batch& slot = slotOf(next);
    std::swap(slot, recording_);
    recording_.clear();
    reserved_ = 0;
    published_.store(next + 1, std::memory_order_release);
    workers_->wake();
}

int64_t DrawQueue::leastDone() const {
    int64_t least = published_.load(std::memory_order_relaxed);
    for (int b = 0; b < bandCount_; ++b) least = std::min(least, bands_[static_cast<size_t>(b)].done.load(std::memory_order_acquire));
    return least;
}

bool DrawQueue::takeBand(Band& band) {
    return !band.taken.load(std::memory_order_relaxed) && !band.taken.exchange(true, std::memory_order_acquire);
}

bool DrawQueue::drawSomeBand(int thread, bool takeOver) {
    const int64_t published = published_.load(std::memory_order_acquire);
    // The longest first, so that the last to finish is a short one: of the thread's own
    // bands, or, when it has none left and may take one over, of all.
    const auto longestWaiting = [&](bool own) {
        Band* longest = nullptr;
        uint64_t most = 0;
        for (int b = 0; b < bandCount_; ++b) {
            Band& band = bands_[static_cast<size_t>(b)];
            if (band.done.load(std::memory_order_relaxed) >= published || band.taken.load(std::memory_order_relaxed)) continue;
            if (own && band.owner.load(std::memory_order_relaxed) != thread) continue;
            const uint64_t spent = band.spentBefore.load(std::memory_order_relaxed);
            if (!longest || spent > most) longest = &band, most = spent;
        }
        return longest;
    };
    for (Band* band = longestWaiting(true); band; band = longestWaiting(true)) {
        if (!takeBand(*band)) continue;
        if (band->owner.load(std::memory_order_relaxed) != thread) {
            band->taken.store(false, std::memory_order_release);  // taken over meanwhile
            continue;
        }
        drawBand(*band, thread);
        return true;
    }
    if (!takeOver) return false;
    for (Band* band = longestWaiting(false); band; band = longestWaiting(false)) {
        if (!takeBand(*band)) continue;
        band->owner.store(thread, std::memory_order_relaxed);
        drawBand(*band, thread);
        return true;
    }
    return false;
}

void DrawQueue::drawBand(Band& band, int thread) {
    const uint64_t start = __rdtsc();
    int64_t done = band.done.load(std::memory_order_relaxed);
    uint64_t covered = 0;
    for (int64_t published = published_.load(std::memory_order_acquire); done < published;
         published = published_.load(std::memory_order_acquire)) {
        for (; done < published; ++done) {
            const Batch& batch = slotOf(done);
            if (batch.rowsBottom > band.top && batch.rowsTop < band.bottom)
                covered += batch.drawRows(band.top, band.bottom, thread);
        }
    }
    Count& count = counts_[static_cast<size_t>(thread)];
    count.covered.store(count.covered.load(std::memory_order_relaxed) + covered, std::memory_order_relaxed);
    band.spent.store(band.spent.load(std::memory_order_relaxed) + (__rdtsc() - start), std::memory_order_relaxed);
    band.done.store(done, std::memory_order_release);
    band.taken.store(false, std::memory_order_release);
}

void DrawQueue::drawPublished() {
    const int64_t target = published_.load(std::memory_order_relaxed);
    if (leastDone() < target) {
        finishing_.store(true, std::memory_order_release);
        workers_->wake();
        while (leastDone() < target) {
            if (drawSomeBand(0, true)) continue;
            // The last bands are being drawn by other threads.
            waitForOthers();
        }
        finishing_.store(false, std::memory_order_relaxed);
        // What each band took, weighed with what it took before.
        for (int b = 0; b < bandCount_; ++b) {
            Band& band = bands_[static_cast<size_t>(b)];
            const uint64_t before = band.spentBefore.load(std::memory_order_relaxed);
            band.spentBefore.store(before / 2 + band.spent.load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
            band.spent.store(0, std::memory_order_relaxed);
        }
    }
    // Every batch is drawn: the next takes the first slot again, so that a frame of few
    // batches keeps to the first few slots' room.
    first_.store(target, std::memory_order_relaxed);
}

void DrawQueue::waitForOthers() const {
    if (workers_->eachHasAProcessor()) _mm_pause();
    else std::this_thread::yield();
}

void DrawQueue::finish() {
    if (inFinish_) return;
    inFinish_ = true;
    publish();
    drawPublished();
    inFinish_ = false;
}

void DrawQueue::finishRows(int top, int bottom) {
    if (inFinish_ || top >= bottom) return;
    publish();
    const int64_t target = published_.load(std::memory_order_relaxed);
    for (int b = 0; b < bandCount_; ++b) {
        Band& band = bands_[static_cast<size_t>(b)];
        if (band.bottom <= top || band.top >= bottom) continue;
        // Drawn here whoever owns it, and left with its owner.
        while (band.done.load(std::memory_order_acquire) < target) {
            if (takeBand(band)) drawBand(band, 0);
            else waitForOthers();
        }
    }
}

uint64_t DrawQueue::takeCovered() {
    uint64_t covered = 0;
    for (int t = 0; t < threads(); ++t) covered += counts_[static_cast<size_t>(t)].covered.load(std::memory_order_relaxed);
    const uint64_t since = covered - coveredTaken_;
    coveredTaken_ = covered;
    return since;
}

}  // namespace display
