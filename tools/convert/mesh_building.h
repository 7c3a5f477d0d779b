#pragma once
// Gathering a source's meshes into one LightWave mesh: points merged where they coincide,
// corners in reverse order (the mirror into file space turns the source's counter-clockwise
// front faces over; reversed, (b - a) x (c - a) points out of the visible side, the order the
// renderer shows), quads and n-gons kept where they are flat
// and split into a fan of triangles where they are not, two-corner faces kept as lines.

#include <array>
#include <map>

#include <assimp/mesh.h>

#include "lwob.h"
#include "transform.h"

namespace convert {

class MeshBuilder {
public:
    // Adds the faces of source, its vertices taken to file space by toFile.
    void add(const aiMesh& source, const Affine& toFile);
    // Whether the meshes added carry smooth normals: a good part of their corners have a
    // normal that leans from their face's own.
    bool smooth() const { return corners_ > 0 && leaningCorners_ * 10 > corners_; }
    content::Mesh& mesh() { return mesh_; }

private:
    int point(content::Vec p);
    void addPolygon(std::vector<int> corners);

    content::Mesh mesh_;
    std::map<std::array<float, 3>, int> points_;
    size_t corners_ = 0;
    size_t leaningCorners_ = 0;
};

// A polygon of more than three corners is flat when no corner lies farther from the plane
// through them than a thousandth of the polygon's size.
bool isPlanar(const std::vector<content::Vec>& corners);

// The affine transform of a source matrix.
Affine affineOf(const aiMatrix4x4& m);
// The vertex transform into file space: mirrored and scaled by unitScale.
Affine toFileSpace(const Affine& sourceTransform, double unitScale);

}  // namespace convert
