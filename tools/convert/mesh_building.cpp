/*
 * Turns the faces of source meshes into polygons over shared points in file space. For a face, add
 * transforms the corners, has point find or create an index for each, and passes the indices to
 * addPolygon, which stores one polygon, a fan of triangles or nothing. The point map, the mesh and
 * the two corner counters persist between calls of add, so several meshes merge into one. The
 * transform given to add must mirror, as that of toFileSpace does, because add reverses the corner
 * order to match.
 */
#include "mesh_building.h"

#include <algorithm>
#include <cmath>

namespace convert {

namespace {

// The Newell normal of a polygon (not normalised): robust for any flat or nearly flat outline.
content::Vec newellNormal(const std::vector<content::Vec>& c) {
    // The length of the sum is twice the polygon's area, so it is zero when the corners coincide
    // or lie on one line; callers test for that before dividing.
    content::Vec n;
    for (size_t i = 0; i < c.size(); ++i) {
        const content::Vec& a = c[i];
        const content::Vec& b = c[(i + 1) % c.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

double length(content::Vec v) { return std::sqrt(content::dot(v, v)); }

content::Vec vecOf(const aiVector3D& v) { return {v.x, v.y, v.z}; }

// Counts the corners of one face whose normal leans more than a degree from the face's.
size_t leaningCorners(const aiMesh& source, const aiFace& face) {
    if (!source.HasNormals() || face.mNumIndices < 3) return 0;
    std::vector<content::Vec> corners;
    for (unsigned k = 0; k < face.mNumIndices; ++k) corners.push_back(vecOf(source.mVertices[face.mIndices[k]]));
    // Face and corner normals are compared in source space and in the source's corner order, so
    // neither the mirror nor the reversal in add affects the angle.
    const content::Vec n = newellNormal(corners);
    const double nl = length(n);
    if (!(nl > 0)) return 0;
    size_t count = 0;
    for (unsigned k = 0; k < face.mNumIndices; ++k) {
        const content::Vec v = vecOf(source.mNormals[face.mIndices[k]]);
        const double vl = length(v);
        if (vl > 0 && content::dot(n, v) / (nl * vl) < 0.99985) ++count;  // cos 1 degree
    }
    return count;
}

}  // namespace

Affine affineOf(const aiMatrix4x4& m) {
    Affine a;
    const ai_real* rows[3] = {m[0], m[1], m[2]};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) a.linear[i][j] = rows[i][j];
        a.translation[i] = rows[i][3];
    }
    return a;
}

Affine toFileSpace(const Affine& sourceTransform, double unitScale) {
    // S * m: the source point placed by m, then mirrored. (S * m * S places points that are
    // mirrored already, as a scene item's transform does.)
    Affine a = mirrored(sourceTransform, unitScale);
    // mirrored gives S * m * S; negating the third column cancels the right-hand S. The
    // translation already carries unitScale, so only the linear part is scaled here.
    for (auto& row : a.linear) {
        row[2] = -row[2];
        for (double& v : row) v *= unitScale;
    }
    return a;
}

bool isPlanar(const std::vector<content::Vec>& corners) {
    if (corners.size() <= 3) return true;
    const content::Vec n = newellNormal(corners);
    const double nl = length(n);
    // An outline without area has no plane to measure from; it counts as not flat, and addPolygon
    // then splits it.
    if (!(nl > 0)) return false;
    double size = 0;
    // Size is the greatest distance from the first corner: a 2 x 2 square gives 2.83, so a corner
    // may lie 0.00283 off the plane.
    for (const content::Vec& c : corners) size = std::max(size, length(c - corners[0]));
    for (const content::Vec& c : corners)
        if (std::fabs(content::dot(c - corners[0], n)) / nl > size * 1e-3) return false;
    return true;
}

int MeshBuilder::point(content::Vec p) {
    const std::array<float, 3> key{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    auto found = points_.find(key);
    if (found != points_.end()) return found->second;
    // The stored point takes the rounded floats of the key, so points equal in the file are also
    // equal in the map.
    const int index = mesh_.addPoint({key[0], key[1], key[2]});
    points_.emplace(key, index);
    return index;
}

void MeshBuilder::addPolygon(std::vector<int> corners) {
    // Corners merged into one point follow each other (or close the loop): keep one of each.
    std::vector<int> distinct;
    // Corners 5, 5, 7, 9, 5 become 5, 7, 9: the repeat is skipped here and the closing 5 is
    // removed by the loop below.
    for (int c : corners)
        if (distinct.empty() || distinct.back() != c) distinct.push_back(c);
    while (distinct.size() > 1 && distinct.back() == distinct.front()) distinct.pop_back();
    if (distinct.size() < 2) return;
    if (corners.size() == 2 || distinct.size() == 2) {
        // Only a face that began with two corners is kept as a line; a larger face that collapsed
        // to two points is dropped.
        if (corners.size() == 2) mesh_.polygons.push_back(distinct);
        return;
    }
    std::vector<content::Vec> positions;
    for (int c : distinct) positions.push_back(mesh_.points[c]);
    if (isPlanar(positions)) {
        mesh_.polygons.push_back(distinct);
        return;
    }
    // Corners 0 to 4 give (0,1,2), (0,2,3) and (0,3,4), each in the winding of the polygon.
    for (size_t k = 1; k + 1 < distinct.size(); ++k) mesh_.polygons.push_back({distinct[0], distinct[k], distinct[k + 1]});
}

void MeshBuilder::add(const aiMesh& source, const Affine& toFile) {
    for (unsigned f = 0; f < source.mNumFaces; ++f) {
        const aiFace& face = source.mFaces[f];
        if (face.mNumIndices < 2) continue;
        std::vector<content::Vec> positions;
        bool finite = true;
        for (unsigned k = face.mNumIndices; k-- > 0;) {  // reversed: the mirror turns the facing
            const content::Vec p = toFile.apply(vecOf(source.mVertices[face.mIndices[k]]));
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
            positions.push_back(p);
        }
        // The whole face goes before point sees it: a NaN in a key would break the ordering the
        // map relies on.
        if (!finite) continue;
        std::vector<int> corners;
        for (const content::Vec& p : positions) corners.push_back(point(p));
        // Lines are not counted, since leaningCorners gives 0 for them and they would dilute the
        // share that smooth tests.
        corners_ += face.mNumIndices >= 3 ? face.mNumIndices : 0;
        leaningCorners_ += leaningCorners(source, face);
        addPolygon(std::move(corners));
    }
}

}  // namespace convert
