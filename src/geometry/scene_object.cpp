/*
 * Takes a mesh from model space to the screen and derives its normals and size. The matrices come
 * first: transformToCamera reads toCamera, and projectAll reads projection and the camera-space
 * vertices that transformToCamera wrote, which computeVertexNormals needs too. Points are row
 * vectors, so translation sits in the last matrix row. The per-vertex arrays run in parallel under
 * one index, and loops that touch several of them stop at the shortest.
 */
#include "geometry/scene_object.h"

#include <algorithm>
#include <cmath>

#include "geometry/matrix.h"

namespace {

// The number of vertices every per-vertex array can serve; equal to vertexCount when the
// arrays were sized together, as the readers and makeQuad do.
size_t usableVertexCount(const SceneObject& object) {
    // A negative vertexCount counts as 0; cast directly it would become a huge size_t.
    size_t count = static_cast<size_t>(std::max(object.vertexCount, 0));
    count = std::min({count, object.vertices.size(), object.cameraVertices.size(),
                      object.projectedVertices.size(), object.normals.size(),
                      object.colours.size()});
    return count;
}

// True when `index` names one of the first `count` vertices.
bool validIndex(size_t count, int32_t index) { return index >= 0 && static_cast<size_t>(index) < count; }

}  // namespace

void SceneObject::buildMatrices() {
    buildRotation(pitch, heading, bank, rotation);
    const Camera noCamera;
    buildCameraMatrices(camera ? *camera : noCamera, 1.0);
}

void SceneObject::buildCameraMatrices(const Camera& eye, double scaleFactor) {
    const double halfWidth = static_cast<double>(screenWidth / 2 - 1);
    const double halfHeight = static_cast<double>(screenHeight / 2 - 1);

    cameraOffset = position - eye.position;
    buildInverseRotation(eye.pitch, eye.heading, eye.bank, viewRotation);

    // Rows 0 to 2 hold the rotated model axes and row 3 the offset from the eye, so one 4x3 by 3x3
    // product turns both into camera space.
    double model[4][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) model[r][c] = rotation[r][c];
    model[3][0] = cameraOffset.x;
    model[3][1] = cameraOffset.y;
    model[3][2] = cameraOffset.z;
    multiplyMatrices(&model[0][0], &viewRotation[0][0], &toCamera[0][0], 4, 3, 3);
    // Scaling row r after the product scales model axis r before any rotation. Row 3 is left out,
    // so scale changes an object's size but not its place.
    const double axisScale[3] = {scale.x * scaleFactor, scale.y * scaleFactor, scale.z * scaleFactor};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) toCamera[r][c] *= axisScale[r];

    const double focal = eye.zoom;
    for (auto& row : projection)
        for (double& element : row) element = 0.0;
    // With w = z / focal, projectPoint yields x * p[0][0] * focal / z + halfWidth and -y * focal /
    // z + halfHeight. On a 640 x 480 screen with focal 800, p[0][0] is 1 and the point (1, 2, 100)
    // lands at 8 + 319 = 327 and -16 + 239 = 223.
    projection[0][0] = (screenWidth * 0.0015625) / (screenHeight * 0.0020833333333333333);
    projection[1][1] = -1.0;
    projection[2][0] = halfWidth / focal;
    projection[2][1] = halfHeight / focal;
    projection[2][3] = 1.0 / focal;
}

void SceneObject::transformToCamera() {
    const size_t count = usableVertexCount(*this);
    const double (*m)[3] = toCamera;
    for (size_t i = 0; i < count; ++i) {
        const Vec3& p = vertices[i];
        Vec3& out = cameraVertices[i];
        out.x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
        out.y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
        out.z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
    }
}

void SceneObject::projectAll() {
    const size_t count = usableVertexCount(*this);
    for (size_t i = 0; i < count; ++i) {
        const Vec3& p = cameraVertices[i];
        // w is z / focal, so z = 0 would divide by zero. Written as a negated test, the check also
        // skips a NaN depth.
        if (!(p.z > 0.0)) continue;  // behind or on the camera plane: left as it was
        Vec3& out = projectedVertices[i];
        out.x = p.x;
        out.y = p.y;
        out.z = p.z;
        projectPoint(out);
    }
}

Vec3& SceneObject::projectPoint(Vec3& point) const {
    const double (*p)[4] = projection;
    const double w = point.x * p[0][3] + point.y * p[1][3] + point.z * p[2][3] + p[3][3];
    const double sx = (point.x * p[0][0] + point.y * p[1][0] + point.z * p[2][0] + p[3][0]) / w;
    const double sy = (point.x * p[0][1] + point.y * p[1][1] + point.z * p[2][1] + p[3][1]) / w;
    // Both results are computed before either is stored, because sy still reads point.x. z stays
    // the camera-space depth.
    point.x = sx;
    point.y = sy;
    return point;
}

void SceneObject::faceNormal(const Polygon& polygon, Vec3& out) const {
    // A line has no third corner and therefore no face.
    const size_t count = usableVertexCount(*this);
    if (polygon.indices[2] < 0 || !validIndex(count, polygon.indices[0]) || !validIndex(count, polygon.indices[1]) ||
        !validIndex(count, polygon.indices[2])) {
        out = Vec3{};
        return;
    }
    const Vec3& p0 = cameraVertices[static_cast<size_t>(polygon.indices[0])];
    const Vec3& p1 = cameraVertices[static_cast<size_t>(polygon.indices[1])];
    const Vec3& p2 = cameraVertices[static_cast<size_t>(polygon.indices[2])];
    // Not normalised: the length is twice the triangle's area, so larger faces weigh more in the
    // sums of computeVertexNormals, and a degenerate triangle adds nothing.
    out = cross(p1 - p0, p2 - p0);
}

void SceneObject::computeVertexNormals() {
    const size_t count = usableVertexCount(*this);
    std::fill(normals.begin(), normals.begin() + static_cast<std::ptrdiff_t>(count), Vec3{});
    const size_t polygonTotal =
        std::min(static_cast<size_t>(std::max(polygonCount, 0)), polygons.size());
    for (size_t p = 0; p < polygonTotal; ++p) {
        const Polygon& polygon = polygons[p];
        Vec3 normal;
        faceNormal(polygon, normal);
        for (int corner = 0; corner < 3; ++corner) {
            const int32_t index = polygon.indices[corner];
            if (!validIndex(count, index)) continue;
            Vec3& sum = normals[static_cast<size_t>(index)];
            sum = sum + normal;
        }
    }
}

// The measure is symmetric about the model origin, not the width of the bounding box: x from -3 to
// 1 gives 6, not 4. Without vertices the extents are zero.
void SceneObject::computeExtents() {
    Vec3 largest;
    const size_t count = std::min(static_cast<size_t>(std::max(vertexCount, 0)), vertices.size());
    for (size_t i = 0; i < count; ++i) {
        largest.x = std::max(largest.x, std::fabs(vertices[i].x));
        largest.y = std::max(largest.y, std::fabs(vertices[i].y));
        largest.z = std::max(largest.z, std::fabs(vertices[i].z));
    }
    extents = largest * 2.0;
}

void SceneObject::resizeVertexArrays(int32_t count) {
    const size_t size = static_cast<size_t>(std::max(count, 0));
    vertexCount = static_cast<int32_t>(size);
    // Positions survive up to the new size while the derived arrays are reset, so the pipeline
    // must run again before those are read.
    vertices.resize(size);
    cameraVertices.assign(size, Vec3{});
    projectedVertices.assign(size, Vec3{});
    normals.assign(size, Vec3{});
    colours.assign(size, Colour{});
}

void SceneObject::makeQuad(double width, double height, uint32_t colour) {
    resizeVertexArrays(8);
    const double w = width / 2.0;
    const double h = height / 2.0;
    const double corners[4][2] = {{-w, h}, {w, h}, {w, -h}, {-w, -h}};
    // Each side gets its own four vertices. With shared ones the opposite face normals would
    // cancel out in computeVertexNormals.
    for (int group = 0; group < 2; ++group) {
        const double z = group == 0 ? 0.0 : 0.01;
        for (int c = 0; c < 4; ++c)
            vertices[static_cast<size_t>(group * 4 + c)] = Vec3{corners[c][0], corners[c][1], z};
    }
    // The first two triangles have normals towards -z; the last two are wound the other way and
    // face +z.
    static constexpr int32_t kQuadTriangles[4][3] = {{0, 1, 2}, {0, 2, 3}, {5, 4, 7}, {5, 7, 6}};
    polygonCount = 4;
    polygons.resize(4);
    for (size_t p = 0; p < 4; ++p) {
        for (int c = 0; c < 3; ++c) polygons[p].indices[c] = kQuadTriangles[p][c];
        polygons[p].colour = colour;
    }
    position = Vec3{};
    pitch = 0.0;
    heading = 0.0;
    bank = 0.0;
}
