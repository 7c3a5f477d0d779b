// Drawing a lens flare: the visibility probe, the fade and the additive square.
#include "render/flare_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/lens_flare.h"
#include "geometry/primitive_context.h"
#include "pictures/picture.h"
#include "platform/display/device.h"
#include "platform/display/vertex_batch.h"

namespace {

using display::RenderState;

uint32_t stateValue(display::Blend blend) { return static_cast<uint32_t>(blend); }

// Reads pixel (0, 0) of a surface as bytes bytes (2 or 4).
uint32_t readFirstPixel(display::Surface* surface, int bytes) {
    display::LockedRect locked;
    if (display::failed(surface->lockRect(&locked, nullptr, 0))) return 0;
    uint32_t value = 0;
    if (bytes == 2) {
        uint16_t pixel = 0;
        std::memcpy(&pixel, locked.bits, sizeof pixel);
        value = pixel;
    } else {
        std::memcpy(&value, locked.bits, sizeof value);
    }
    surface->unlockRect();
    return value;
}

void writeFirstPixel(display::Surface* surface, int bytes, uint32_t value) {
    display::LockedRect locked;
    if (display::failed(surface->lockRect(&locked, nullptr, 0))) return;
    if (bytes == 2) {
        const uint16_t pixel = static_cast<uint16_t>(value);
        std::memcpy(locked.bits, &pixel, sizeof pixel);
    } else {
        std::memcpy(locked.bits, &value, sizeof value);
    }
    surface->unlockRect();
}

// A screen coordinate truncated toward zero and limited to the pixels 0 .. size - 1 (done in
// double precision, so coordinates far off the screen cannot overflow).
int screenPixel(double coordinate, int32_t size) {
    const double last = std::max(size - 1, 0);
    if (!(coordinate > 0.0)) return 0;  // also NaN
    return static_cast<int>(std::min(std::trunc(coordinate), last));
}

// Where the flare's centre lands on the screen, limited to the screen.
struct ScreenPoint {
    int x = 0;
    int y = 0;
};

ScreenPoint centreOnScreen(const LensFlare& flare) {
    const auto& polygons = flare.polygons;
    const auto& projectedVertices = flare.projectedVertices;
    const int32_t screenWidth = flare.screenWidth;
    const int32_t screenHeight = flare.screenHeight;
    const Polygon& first = polygons[0];
    const Vec3& c0 = projectedVertices[static_cast<size_t>(first.indices[0])];
    const Vec3& c1 = projectedVertices[static_cast<size_t>(first.indices[1])];
    const Vec3& c2 = projectedVertices[static_cast<size_t>(first.indices[2])];
    // The square projects to an axis-aligned square; of the first triangle's corners c0 and
    // c1 or c2 lie on opposite sides in each direction.
    const double otherY = std::trunc(c1.y) == std::trunc(c0.y) ? c2.y : c1.y;
    const double otherX = std::trunc(c1.x) == std::trunc(c0.x) ? c2.x : c1.x;
    ScreenPoint centre;
    centre.y = screenPixel((c0.y + otherY) / 2.0, screenHeight);
    centre.x = screenPixel((c0.x + otherX) / 2.0, screenWidth);
    return centre;
}

// Draws the probe point at centre with depth z and reports whether the pixel changed. The
// target pixel is left as it was.
bool probeVisible(LensFlare& flare, ScreenPoint centre, double cameraZ) {
    display::Surface* probeSurface = flare.probeSurface;
    display::Device* device = flare.device;
    VertexBatch* triangleBatch = flare.triangleBatch;
    // Without a probe surface nothing can be read back: the flare counts as visible.
    if (!probeSurface || !triangleBatch || !device) return true;

    display::DisplayMode mode;
    device->getDisplayMode(&mode);
    int bytes = mode.format == display::Format::R5G6B5 ? 2 : 4;
    bytes = std::min(bytes, display::bytesPerPixel(probeSurface->format()));

    display::Surface* target = nullptr;
    if (display::failed(device->getRenderTarget(&target)) || !target) return true;

    const display::Rect pixel{centre.x, centre.y, centre.x + 1, centre.y + 1};
    const display::Point origin{0, 0};
    device->copyRects(target, &pixel, 1, probeSurface, &origin);
    const uint32_t before = readFirstPixel(probeSurface, bytes);

    // One point of a colour that differs from the pixel it lands on, depth-tested against
    // the scene drawn so far but not written into the depth buffer.
    VertexBatch& batch = *triangleBatch;
    if (batch.count >= batch.capacity - 1) {
        batch.flushPoints(device);
        batch.count = 0;
    }
    if (batch.isWritable()) {
        ScreenVertex& point = batch.vertices[batch.count];
        point.x = static_cast<float>(centre.x);
        point.y = static_cast<float>(centre.y);
        point.z = depthValue(cameraZ);
        point.rhw = 1.0f;
        point.diffuse = before != 0 ? 0x000000u : 0xFFFFFFu;
        point.specular = 0;
        point.u = 0.0f;
        point.v = 0.0f;
        batch.count += 1;
    }
    device->setRenderState(RenderState::ZWriteEnable, 0);
    batch.flushPoints(device);
    batch.count = 0;
    device->setRenderState(RenderState::ZWriteEnable, 1);

    device->copyRects(target, &pixel, 1, probeSurface, &origin);
    const uint32_t after = readFirstPixel(probeSurface, bytes);

    // Put the frame back as it was.
    writeFirstPixel(probeSurface, bytes, before);
    const display::Rect single{0, 0, 1, 1};
    const display::Point back{centre.x, centre.y};
    device->copyRects(probeSurface, &single, 1, target, &back);

    return after != before;
}

void setFog(LensFlare& flare, bool enabled) {
    if (flare.fogRange != 0.0) flare.device->setRenderState(RenderState::FogEnable, enabled ? 1 : 0);
}

void drawSquare(LensFlare& flare) {
    display::Device* device = flare.device;
    VertexBatch* triangleBatch = flare.triangleBatch;
    PrimitiveContext context;
    reset(context);
    context.screenWidth = flare.screenWidth;
    context.screenHeight = flare.screenHeight;
    context.fogRange = flare.fogRange;
    context.device = device;
    context.batch = triangleBatch;
    context.fogInAlpha = true;
    // The blend weight is the vertex alpha: the fog factor in a fogged scene, so the flare
    // dims with distance; full weight in a scene without fog.
    if (flare.fogRange == 0.0) context.transparency = 0;

    device->setTexture(0, flare.texture ? flare.texture->texture : nullptr);
    device->setRenderState(RenderState::ZEnable, 0);
    device->setRenderState(RenderState::ZWriteEnable, 0);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, stateValue(display::Blend::SrcAlpha));
    device->setRenderState(RenderState::DestBlend, stateValue(display::Blend::One));
    device->setTextureStageState(0, display::TextureStageState::AlphaArg1, display::kTaDiffuse);

    const Colour white{1.0, 1.0, 1.0};
    for (const Polygon& polygon : flare.polygons) {
        for (int corner = 0; corner < 3; ++corner) {
            const size_t index = static_cast<size_t>(polygon.indices[corner]);
            flare.colours[index] = white;
            context.corners[corner] = &flare.projectedVertices[index];
            context.cornerColours[corner] = &flare.colours[index];
            context.cornerUVs[corner] = &polygon.uv[corner];
        }
        emitTexturedTriangle(context);
    }

    triangleBatch->flushTriangles(device);
    device->setTexture(0, nullptr);
    device->setRenderState(RenderState::ZEnable, 1);
    device->setRenderState(RenderState::ZWriteEnable, 1);
    device->setRenderState(RenderState::AlphaBlendEnable, 0);
    setFog(flare, true);
    triangleBatch->count = 0;
}

}  // namespace

void drawLensFlare(LensFlare& flare) {
    if (flare.polygons.empty() || !flare.device || !flare.triangleBatch) return;
    const Vec3& nearest = flare.cameraVertices[static_cast<size_t>(flare.polygons[0].indices[0])];
    if (nearest.z < kNearPlaneZ) return;                                  // behind or too near
    if (flare.fogRange != 0.0 && nearest.z >= flare.fogRange) return;     // inside complete fog

    const ScreenPoint centre = centreOnScreen(flare);
    setFog(flare, false);  // the probe and the flare are drawn without device fog
    const bool visible = probeVisible(flare, centre, nearest.z);

    if (flare.fades) {
        flare.noteVisibility(visible, flare.now());
    } else if (!visible) {
        setFog(flare, true);
        return;
    }
    if (flare.fadeScale == 0.0) {
        setFog(flare, true);
        return;
    }
    drawSquare(flare);
}
