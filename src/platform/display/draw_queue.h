// Draws recorded as the application makes them and done later by several threads at once.
// The target's rows are cut into bands, and each band is drawn by one thread at a time, with
// the draws in the order they were made: every pixel comes out as one thread draws it.
//
// The draws go in batches. A band goes through the batches in order, but it need not wait
// for the other bands: while the application records, each of the pool's threads draws its
// own bands of every batch recorded so far, and the bands of the application's thread wait
// for it to finish recording. A band keeps its thread from batch to batch and frame to frame,
// so that its pixels stay in that thread's caches; when a thread has drawn all its bands
// while another still has some to draw, it takes them over, and they are its own from then
// on. The bands' owners so follow the work.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/draw_workers.h"
#include "platform/display/raster_state.h"

namespace display {

class DrawQueue {
public:
    // `bandRows` rows per band, 0 to choose for a target of `height` rows.
    DrawQueue(int threads, int bandRows, int height);
    // Waits for the batches being drawn, which read the queue's own copies.
    ~DrawQueue();
    DrawQueue(const DrawQueue&) = delete;
    DrawQueue& operator=(const DrawQueue&) = delete;

    int threads() const { return workers_->threads(); }

    // Room for the vertices of the next draw, valid until the next call.
    RasterVertex* reserveVertices(size_t count);
    // Queues `primitives` primitives of `type` over the vertices last reserved. Drawing starts
    // by itself when the queue holds enough.
    void addDraw(const RasterState& s, PrimitiveType type, int primitives);
    // Queues a clear of `area` of colour (when not null) and depth (when not null).
    void addClear(Surface* colour, Surface* depth, const Rect& area, uint32_t argb, float z);

    // Does everything queued (the caller's thread helping); the queue is then empty.
    void finish();
    // Does everything queued on rows [top, bottom) of every target, the caller's thread
    // helping; the other rows may still be drawn after it returns.
    void finishRows(int top, int bottom);
    // The pixels the draws done since the last call covered.
    uint64_t takeCovered();

private:
    struct Item {
        bool clear = false;
        // A draw.
        RasterState state;
        PrimitiveType type = PrimitiveType::TriangleList;
        size_t firstVertex = 0;
        size_t firstRange = 0;  // each primitive's rows, in ranges_
        int primitives = 0;
        // A clear.
        Surface* colour = nullptr;
        Surface* depth = nullptr;
        Rect area;
        uint32_t argb = 0;
        float z = 0.0f;
        // The rows it can touch: [top, bottom).
        int top = 0, bottom = 0;
    };
    // A batch of items and what they read.
    struct Batch {
        std::vector<Item> items;
        // The draws' vertices: the first vertexCount of vertexRoom (left unset until written).
        std::unique_ptr<RasterVertex[]> vertices;
        size_t vertexCount = 0, vertexRoom = 0;
        std::vector<RowRange> ranges;
        int rowsTop = 0, rowsBottom = 0;  // the rows every item together can touch

        // Empty again, keeping its room.
        void clear();
        // The items' work on rows [top, bottom), done by drawing thread `thread`.
        uint64_t drawRows(int top, int bottom, int thread) const;
    };
    // Rows [top, bottom) of every target, drawn by one thread at a time.
    struct alignas(64) Band {
        int top = 0, bottom = 0;
        std::atomic<int64_t> done{0};  // the batches drawn on these rows (all before the `done`th)
        std::atomic<bool> taken{false};  // a thread is drawing them
        std::atomic<int> owner{0};       // the thread that draws them first; changed while taken
        // Time spent drawing them (time-stamp counter ticks) since the caller last waited for
        // the queue, and a running mean of the times before, which tells the threads which
        // bands to draw first.
        std::atomic<uint64_t> spent{0};
        std::atomic<uint64_t> spentBefore{0};
    };
    struct alignas(64) Count {
        std::atomic<uint64_t> covered{0};  // written by its thread alone
    };
    // Batches handed over and not yet known to be drawn on every band: batch i in slot
    // (i - first_) % kRing.
    static constexpr int64_t kRing = 64;

    // Queues an item, widening the rows the batch can touch; hands the batch to the threads
    // when it is worth drawing and one of them has nothing to do.
    void push(const Item& item);
    // The batch recorded becomes the next to draw (after every band has drawn the batch whose
    // slot it takes).
    void publish();
    // Draws every batch handed over, the caller's thread helping, taking bands over as needed.
    void drawPublished();
    // Draws the batches waiting on one band: one of `thread`'s own, or any when `takeOver`,
    // the one that took longest before first. False when there was none.
    bool drawSomeBand(int thread, bool takeOver);
    // Takes a band for the calling thread to draw; false when another thread holds it.
    static bool takeBand(Band& band);
    // Draws the batches waiting on a band this thread has taken, then lets it go.
    void drawBand(Band& band, int thread);
    // A moment's wait while other threads draw what the caller waits for: a pause where
    // each thread has a processor, else the processor given up.
    void waitForOthers() const;
    // The fewest batches any band has drawn.
    int64_t leastDone() const;
    // Where batch `i` is kept (read after published_ tells that it is there).
    Batch& slotOf(int64_t i) { return ring_[static_cast<size_t>((i - first_.load(std::memory_order_relaxed)) % kRing)]; }

    int bandCount_ = 0;
    std::unique_ptr<Band[]> bands_;
    std::array<Batch, kRing> ring_;
    std::atomic<int64_t> published_{0};  // the batches handed to the threads
    std::atomic<int64_t> first_{0};      // the batch in the first slot, set when all are drawn
    std::atomic<bool> finishing_{false};  // the caller waits: bands may be taken over
    Batch recording_;      // the batch the application adds to
    size_t reserved_ = 0;  // where the vertices last reserved begin
    bool inFinish_ = false;
    std::unique_ptr<Count[]> counts_;  // pixels covered by each thread
    uint64_t coveredTaken_ = 0;
    // Last, so that its threads stop before what they read goes.
    std::unique_ptr<DrawWorkers> workers_;
};

// Fills `area` of a colour surface with a colour, or of a depth surface with a depth.
void fillColour(Surface& target, const Rect& area, uint32_t argb);
void fillDepth(Surface& depth, const Rect& area, float z);

}  // namespace display
