// Draws recorded as the application makes them and done later by several threads at once,
// each thread on its own bands of rows. A pixel lies on one row, so it is drawn by one thread,
// with the draws in the order they were made: every pixel comes out as one thread draws it.
// The draws go in batches: while the pool's threads draw one, the application records the
// next, and a batch starts only when the one before is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/draw_workers.h"
#include "platform/display/raster_state.h"

namespace display {

class DrawQueue {
public:
    // `bandRows` rows per band; 0 chooses.
    DrawQueue(int threads, int bandRows);
    // Waits for the batch being drawn, which reads the queue's own copies.
    ~DrawQueue() { joinDrawing(); }
    DrawQueue(const DrawQueue&) = delete;
    DrawQueue& operator=(const DrawQueue&) = delete;

    int threads() const { return workers_.threads(); }

    // Room for the vertices of the next draw, valid until the next call.
    RasterVertex* reserveVertices(size_t count);
    // Queues `primitives` primitives of `type` over the vertices last reserved. Drawing starts
    // by itself when the queue holds many vertices.
    void addDraw(const RasterState& s, PrimitiveType type, int primitives);
    // Queues a clear of `area` of colour (when not null) and depth (when not null).
    void addClear(Surface* colour, Surface* depth, const Rect& area, uint32_t argb, float z);

    // Does everything queued (the caller's thread helping); the queue is then empty.
    void finish();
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
    struct alignas(64) Count {
        uint64_t covered = 0;
    };

    // Queues an item, widening the rows the batch can touch; starts the batch when it is worth
    // drawing and the threads are free.
    void push(const Item& item);
    // Waits for the batch being drawn, if any, then starts drawing the one recorded.
    void startRecorded();
    // Waits for the batch being drawn, if any, the caller's thread helping.
    void joinDrawing();

    DrawWorkers workers_;
    int bandRows_;
    Batch recording_;      // the batch the application adds to
    Batch drawn_;          // the batch the threads draw, while drawing_
    bool drawing_ = false;
    size_t reserved_ = 0;  // where the vertices last reserved begin
    bool finishing_ = false;
    std::vector<int> bandTops_;  // the first row of each band of the batch being drawn, then its end
    std::vector<Count> counts_;  // pixels covered by each thread in the batch being drawn
    uint64_t covered_ = 0;
};

// Fills `area` of a colour surface with a colour, or of a depth surface with a depth.
void fillColour(Surface& target, const Rect& area, uint32_t argb);
void fillDepth(Surface& depth, const Rect& area, float z);

}  // namespace display
