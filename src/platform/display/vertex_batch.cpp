/*
 * Keeps one vertex buffer open for writing between draws. create allocates and locks it; each
 * flush unlocks it, draws and locks it again, so the write pointer is replaced every time and
 * callers must reread it.
 */
#include "platform/display/vertex_batch.h"

bool VertexBatch::create(display::Device* device) {
    vertices = nullptr;
    // Capacity starts at 0, so the caller must set it before this call.
    if (!device || capacity <= 0) return false;
    const uint32_t length = static_cast<uint32_t>(capacity) * sizeof(ScreenVertex);
    if (display::failed(device->createVertexBuffer(length, 0, kScreenVertexFormat,
                                                   display::Pool::Default, &vertexBuffer)))
        return false;
    void* data = nullptr;
    if (display::failed(vertexBuffer->lock(0, 0, &data, 0))) return false;
    vertices = static_cast<ScreenVertex*>(data);
    device->setVertexShader(kScreenVertexFormat);
    return true;
}

bool VertexBatch::flush(display::Device* device, display::PrimitiveType type, int primitiveCount) {
    if (count == 0) return true;
    if (!vertexBuffer || !device) return false;
    device->setStreamSource(0, vertexBuffer, sizeof(ScreenVertex));
    vertexBuffer->unlock();
    // Cleared before the draw so that a failed relock leaves isWritable false.
    vertices = nullptr;
    device->drawPrimitive(type, 0, primitiveCount);
    device->setStreamSource(0, nullptr, sizeof(ScreenVertex));
    void* data = nullptr;
    if (display::failed(vertexBuffer->lock(0, 0, &data, 0))) return false;
    vertices = static_cast<ScreenVertex*>(data);
    return true;
}

bool VertexBatch::flushTriangles(display::Device* device) {
    // The division drops an incomplete primitive: 7 vertices draw 2 triangles.
    return flush(device, display::PrimitiveType::TriangleList, count / 3);
}

bool VertexBatch::flushLines(display::Device* device) {
    return flush(device, display::PrimitiveType::LineList, count / 2);
}

bool VertexBatch::flushPoints(display::Device* device) {
    return flush(device, display::PrimitiveType::PointList, count);
}

void VertexBatch::release() {
    if (vertexBuffer) {
        // The buffer may already be unlocked if the last flush could not lock it again.
        if (vertexBuffer->isLocked()) vertexBuffer->unlock();
        vertexBuffer = nullptr;
    }
    vertices = nullptr;
}
