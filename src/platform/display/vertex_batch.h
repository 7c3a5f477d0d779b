// A vertex buffer of ScreenVertex records that stays locked while callers write into it,
// and is drawn as a triangle, line or point list when full or when a pass ends.
//
// Caller protocol: before appending k vertices of one primitive (3, 2 or 1), if
// count >= capacity - k, flush that primitive kind and set count to 0; write the vertices at
// vertices[count..] and add k; at the end of a pass flush and set count to 0. A flush never
// changes count: resetting it is the caller's step.
#pragma once

#include "platform/display/screen_vertex.h"
#include "platform/display/device.h"

constexpr int kBatchCapacity = 12000;
// Where the device draws with several threads, the triangles a batch holds go to it once
// there are this many vertices, so that its threads start on them while the rest are made.
constexpr int kBatchHandOver = 768;

class VertexBatch {
public:
    VertexBatch() = default;
    virtual ~VertexBatch() = default;

    display::VertexBuffer* vertexBuffer = nullptr;
    int capacity = 0;
    int count = 0;
    // The vertices of triangles at which the triangle emitter flushes the batch before it is
    // full (0: only when full). A full batch may be flushed before any triangle, so no caller
    // changes a state the waiting triangles are to be drawn with: the pixels stay the same,
    // only the draw calls are more.
    int handOver = 0;
    ScreenVertex* vertices = nullptr;

    // Creates the buffer (capacity x 32 bytes), locks it whole and selects the screen vertex
    // format. False when the buffer cannot be created or locked.
    bool create(display::Device* device);
    // Draws the first count vertices (count / 3 triangles, count / 2 lines, count points)
    // and locks the buffer again. Nothing happens when count is 0. False when the buffer
    // cannot be locked again: vertices is then null and nothing may be written.
    bool flushTriangles(display::Device* device);
    bool flushLines(display::Device* device);
    bool flushPoints(display::Device* device);
    // Unlocks and forgets the buffer (the device owns its memory).
    void release();

    // True when vertices may be written.
    bool isWritable() const { return vertices != nullptr; }

private:
    bool flush(display::Device* device, display::PrimitiveType type, int primitiveCount);
};
