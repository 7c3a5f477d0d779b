// Texture coordinates of image maps: planar, spherical and cubic projections.
//
// Each map turns the model by the inverse of the map's axis angles through the object's own
// matrix builder (so a lens flare uses its own), seen by a camera at the origin, and derives
// the coordinates from the turned vertices. The object's transform and camera are restored
// exactly afterwards; nothing is allocated except a temporary camera on the stack.
//
// Coordinates reach the display as floats, so a map never writes one that is not finite there:
// a map size that the planar projection would divide by and that is zero or not finite takes
// the map off the object altogether, and a polygon whose coordinates still come out of range
// (a corner at a non-finite point, a size so small that the image is far smaller than a
// point's distance from the axis) is left as it was.
#include <cmath>
#include <limits>
#include <numbers>

#include "assets/file_units.h"
#include "assets/object_reader.h"
#include "geometry/scene_object.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = std::numbers::pi;
constexpr double kSeamHigh = 4.71238898038469;  // 3 pi / 2
constexpr double kInverseTwoPi = 0.15915494309189535;
constexpr double kInversePi = 0.3183098861837907;
constexpr double kFacingLimit = 0.01;

// Fills cameraVertices with the model vertices turned by the inverse of angles.
void turnModel(SceneObject& object, Camera& camera, const double angles[3]) {
    const Vec3 position = object.position;
    const double pitch = object.pitch, heading = object.heading, bank = object.bank;
    const Vec3 scale = object.scale;
    const Vec3 cameraPosition = camera.position;
    const double cameraPitch = camera.pitch, cameraHeading = camera.heading,
                 cameraBank = camera.bank;

    object.pitch = -angles[0];
    object.heading = -angles[1];
    object.bank = -angles[2];
    object.position = {};
    object.scale = {1.0, 1.0, 1.0};
    camera.position = {};
    camera.pitch = camera.heading = camera.bank = 0.0;
    if (object.cameraVertices.size() != object.vertices.size())
        object.resizeVertexArrays(static_cast<int32_t>(object.vertices.size()));

    object.buildMatrices();
    object.transformToCamera();

    object.position = position;
    object.pitch = pitch;
    object.heading = heading;
    object.bank = bank;
    object.scale = scale;
    camera.position = cameraPosition;
    camera.pitch = cameraPitch;
    camera.heading = cameraHeading;
    camera.bank = cameraBank;
}

bool cornersInside(const SceneObject& object, const Polygon& polygon, int corners) {
    for (int k = 0; k < corners; ++k) {
        const int32_t index = polygon.indices[k];
        if (index < 0 || static_cast<size_t>(index) >= object.cameraVertices.size()) return false;
    }
    return true;
}

double clampUnit(double value) { return value > 1.0 ? 1.0 : (value < -1.0 ? -1.0 : value); }

// A coordinate the display's float vertices hold as a finite number (false for NaN).
bool holdable(double value) { return std::abs(value) <= std::numeric_limits<float>::max(); }

bool holdable(const TexCoord (&uv)[3], int corners) {
    for (int k = 0; k < corners; ++k)
        if (!holdable(uv[k].u) || !holdable(uv[k].v)) return false;
    return true;
}

}  // namespace

bool usableMapSize(double size) { return size != 0.0 && std::isfinite(size); }

void removeMap(SceneObject& object) {
    for (Polygon& polygon : object.polygons) {
        polygon.texture = nullptr;
        for (TexCoord& uv : polygon.uv) uv = {};
    }
    object.texture = nullptr;
}

void mapPlanar(SceneObject& object, Picture* texture, const double angles[3], double width,
               double height) {
    if (!usableMapSize(width) || !usableMapSize(height)) {
        removeMap(object);
        return;
    }
    Camera temporary;
    const bool borrowed = object.camera == nullptr;
    if (borrowed) object.camera = &temporary;
    turnModel(object, *object.camera, angles);
    if (borrowed) object.camera = nullptr;

    for (Polygon& polygon : object.polygons) {
        if (polygon.isLine() || !cornersInside(object, polygon, 3)) continue;
        Vec3 normal;
        object.faceNormal(polygon, normal);
        if (normal.z < kFacingLimit && normal.z > -kFacingLimit) continue;
        TexCoord uv[3];
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = object.cameraVertices[static_cast<size_t>(polygon.indices[k])];
            uv[k] = {p.x / width + 0.5, 0.5 - p.y / height};
        }
        if (!holdable(uv, 3)) continue;
        for (int k = 0; k < 3; ++k) polygon.uv[k] = uv[k];
        polygon.texture = texture;
    }
}

void mapSpherical(SceneObject& object, Picture* texture, const double angles[3]) {
    if (!object.camera) return;
    turnModel(object, *object.camera, angles);

    for (Polygon& polygon : object.polygons) {
        const int corners = polygon.isLine() ? 2 : 3;
        if (!cornersInside(object, polygon, corners)) continue;
        double latitude[3] = {}, longitude[3] = {};
        bool pastHalfTurn = false, belowZero = false;
        for (int k = 0; k < corners; ++k) {
            const Vec3& p = object.cameraVertices[static_cast<size_t>(polygon.indices[k])];
            double r = length(p);
            if (r == 0.0) r = 0.0001;
            double lat = std::asin(clampUnit(p.y / r));
            if (std::cos(lat) == 0.0) lat *= 0.9999000099990001;
            double lon = std::asin(clampUnit(p.z / (r * std::cos(lat))));
            if (p.x <= 0.0) lon = kPi - lon;
            latitude[k] = lat;
            longitude[k] = lon;
            pastHalfTurn = pastHalfTurn || (lon > kPi && lon <= kSeamHigh);
            belowZero = belowZero || (lon >= -kHalfPi && lon < 0.0);
        }
        // A polygon across the seam gets its corners on one side of it.
        if (pastHalfTurn && belowZero)
            for (int k = 0; k < corners; ++k)
                if (longitude[k] >= -kHalfPi && longitude[k] < 0.0) longitude[k] += kTwoPi;
        TexCoord uv[3];
        for (int k = 0; k < corners; ++k)
            uv[k] = {(longitude[k] + kHalfPi) * kInverseTwoPi, (kHalfPi - latitude[k]) * kInversePi};
        if (!holdable(uv, corners)) continue;
        for (int k = 0; k < corners; ++k) polygon.uv[k] = uv[k];
        polygon.texture = texture;
    }
}

void mapCubic(SceneObject& object, Picture* texture, const Vec3& size) {
    const double front[3] = {0.0, 0.0, 0.0};
    const double side[3] = {0.0, 90.0, 0.0};
    const double top[3] = {90.0, 0.0, 0.0};
    if (!usableMapSize(size.x * kMapMargin) || !usableMapSize(size.y * kMapMargin) ||
        !usableMapSize(size.z * kMapMargin)) {
        removeMap(object);
        return;
    }
    mapPlanar(object, texture, front, size.x * kMapMargin, size.y * kMapMargin);
    mapPlanar(object, texture, side, size.z * kMapMargin, size.y * kMapMargin);
    mapPlanar(object, texture, top, size.x * kMapMargin, size.z * kMapMargin);
}
