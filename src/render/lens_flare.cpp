#include "render/lens_flare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/vertex_batch.h"
#include "geometry/matrix.h"
#include "geometry/primitive_context.h"
#include "overlay/picture.h"
#include "platform/display/device.h"
#include "render/flare_clock.h"

namespace {

using display::RenderState;

uint32_t stateValue(display::Blend blend) { return static_cast<uint32_t>(blend); }

// Size of the fade step per millisecond, relative to the full size: a whole fade takes
// kFadeMilliseconds whatever the full size is.
constexpr double kFadeRate = 1.0 / LensFlare::kFadeMilliseconds;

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

}  // namespace

LensFlare::LensFlare(double size, Picture* flareTexture) {
    texture = flareTexture;
    camera = nullptr;
    makeQuad(size, size, 0xFFFFFF);
    computeExtents();

    // The image spans the square: the planar map straight along the view axis, on a square
    // 1 % larger than the flare so the image edge stays inside the texture.
    const double mapWidth = extents.x * 1.01;
    const double mapHeight = extents.y * 1.01;
    for (Polygon& polygon : polygons) {
        polygon.owner = this;
        polygon.texture = flareTexture;
        for (int corner = 0; corner < 3; ++corner) {
            const Vec3& vertex = vertices[static_cast<size_t>(polygon.indices[corner])];
            polygon.uv[corner].u = vertex.x / mapWidth + 0.5;
            polygon.uv[corner].v = 0.5 - vertex.y / mapHeight;
        }
    }
}

void LensFlare::buildMatrices() {
    const double halfWidth = static_cast<double>(screenWidth / 2 - 1);
    const double halfHeight = static_cast<double>(screenHeight / 2 - 1);
    const Camera noCamera;
    const Camera& eye = camera ? *camera : noCamera;

    // Turning the square by the camera's own rotation cancels the view rotation, so the
    // square always faces the camera.
    buildRotation(eye.pitch, eye.heading, eye.bank, rotation);
    cameraOffset = position - eye.position;
    buildInverseRotation(eye.pitch, eye.heading, eye.bank, viewRotation);

    const double now = flareClockMilliseconds();
    if (fadeOutStart >= 0.0) {
        fadeScale = fadeFrom - (now - fadeOutStart) * kFadeRate * maxScale;
        if (fadeScale < 0.0) fadeScale = 0.0;
    } else if (fadeInStart >= 0.0) {
        fadeScale = fadeFrom + (now - fadeInStart) * kFadeRate * maxScale;
        if (fadeScale > maxScale) fadeScale = maxScale;
    } else {
        fadeScale = maxScale;
    }

    double model[4][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) model[r][c] = rotation[r][c];
    model[3][0] = cameraOffset.x;
    model[3][1] = cameraOffset.y;
    model[3][2] = cameraOffset.z;
    multiplyMatrices(&model[0][0], &viewRotation[0][0], &toCamera[0][0], 4, 3, 3);
    const double axisScale[3] = {scale.x * fadeScale, scale.y * fadeScale, scale.z * fadeScale};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) toCamera[r][c] *= axisScale[r];

    const double focal = eye.zoom;
    for (auto& row : projection)
        for (double& element : row) element = 0.0;
    projection[0][0] = (screenWidth * 0.0015625) / (screenHeight * 0.0020833333333333333);
    projection[1][1] = -1.0;
    projection[2][0] = halfWidth / focal;
    projection[2][1] = halfHeight / focal;
    projection[2][3] = 1.0 / focal;
}

void LensFlare::lightVertex(const Vec3&, Colour&, const Vec3&, const Light&) {}

LensFlare::ScreenPoint LensFlare::centreOnScreen() const {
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

bool LensFlare::probeVisible(ScreenPoint centre, double cameraZ) {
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

void LensFlare::updateFade(bool visible, double now) {
    if (!visible && fadeOutStart < 0.0) {
        fadeOutStart = now;
        fadeFrom = fadeScale;
        fadeInStart = -1.0;
    } else if (visible && fadeInStart < 0.0) {
        fadeInStart = now;
        fadeFrom = fadeScale;
        fadeOutStart = -1.0;
    }
}

void LensFlare::setFog(bool enabled) {
    if (fogRange != 0.0) device->setRenderState(RenderState::FogEnable, enabled ? 1 : 0);
}

void LensFlare::drawSquare() {
    PrimitiveContext context;
    reset(context);
    context.screenWidth = screenWidth;
    context.screenHeight = screenHeight;
    context.fogRange = fogRange;
    context.device = device;
    context.batch = triangleBatch;
    context.fogInAlpha = true;
    // The blend weight is the vertex alpha: the fog factor in a fogged scene, so the flare
    // dims with distance; full weight in a scene without fog.
    if (fogRange == 0.0) context.transparency = 0;

    device->setTexture(0, texture ? texture->texture : nullptr);
    device->setRenderState(RenderState::ZEnable, 0);
    device->setRenderState(RenderState::ZWriteEnable, 0);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, stateValue(display::Blend::SrcAlpha));
    device->setRenderState(RenderState::DestBlend, stateValue(display::Blend::One));
    device->setTextureStageState(0, display::TextureStageState::AlphaArg1, display::kTaDiffuse);

    const Colour white{1.0, 1.0, 1.0};
    for (const Polygon& polygon : polygons) {
        for (int corner = 0; corner < 3; ++corner) {
            const size_t index = static_cast<size_t>(polygon.indices[corner]);
            colours[index] = white;
            context.corners[corner] = &projectedVertices[index];
            context.cornerColours[corner] = &colours[index];
            context.cornerUVs[corner] = &polygon.uv[corner];
        }
        emitTexturedTriangle(context);
    }

    triangleBatch->flushTriangles(device);
    device->setTexture(0, nullptr);
    device->setRenderState(RenderState::ZEnable, 1);
    device->setRenderState(RenderState::ZWriteEnable, 1);
    device->setRenderState(RenderState::AlphaBlendEnable, 0);
    setFog(true);
    triangleBatch->count = 0;
}

void LensFlare::draw(const Light*) {
    if (polygons.empty() || !device || !triangleBatch) return;
    const Vec3& nearest = cameraVertices[static_cast<size_t>(polygons[0].indices[0])];
    if (nearest.z < kNearPlaneZ) return;                          // behind or too near
    if (fogRange != 0.0 && nearest.z >= fogRange) return;         // inside complete fog

    const ScreenPoint centre = centreOnScreen();
    setFog(false);  // the probe and the flare are drawn without device fog
    const bool visible = probeVisible(centre, nearest.z);

    if (fades) {
        updateFade(visible, flareClockMilliseconds());
    } else if (!visible) {
        setFog(true);
        return;
    }
    if (fadeScale == 0.0) {
        setFog(true);
        return;
    }
    drawSquare();
}
