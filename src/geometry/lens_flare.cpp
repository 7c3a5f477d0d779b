#include "geometry/lens_flare.h"

#include "geometry/matrix.h"

namespace {

// Size of the fade step per millisecond, relative to the full size: a whole fade takes
// kFadeMilliseconds whatever the full size is.
constexpr double kFadeRate = 1.0 / LensFlare::kFadeMilliseconds;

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
    const Camera noCamera;
    const Camera& eye = camera ? *camera : noCamera;

    const double time = now();
    if (fadeOutStart >= 0.0) {
        fadeScale = fadeFrom - (time - fadeOutStart) * kFadeRate * maxScale;
        if (fadeScale < 0.0) fadeScale = 0.0;
    } else if (fadeInStart >= 0.0) {
        fadeScale = fadeFrom + (time - fadeInStart) * kFadeRate * maxScale;
        if (fadeScale > maxScale) fadeScale = maxScale;
    } else {
        fadeScale = maxScale;
    }

    // Turning the square by the camera's own rotation cancels the view rotation, so the
    // square always faces the camera.
    buildRotation(eye.pitch, eye.heading, eye.bank, rotation);
    buildCameraMatrices(eye, fadeScale);
}

void LensFlare::lightVertex(const Vec3&, Colour&, const Vec3&, const Light&) {}

void LensFlare::noteVisibility(bool visible, double time) {
    if (!visible && fadeOutStart < 0.0) {
        fadeOutStart = time;
        fadeFrom = fadeScale;
        fadeInStart = -1.0;
    } else if (visible && fadeInStart < 0.0) {
        fadeInStart = time;
        fadeFrom = fadeScale;
        fadeOutStart = -1.0;
    }
}
