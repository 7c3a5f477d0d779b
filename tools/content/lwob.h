#pragma once
// LightWave objects (FORM LWOB) as the show needs them: one surface, triangles and two-point
// lines, at most one image map.

#include <string>
#include <vector>

#include "bytes.h"

namespace content {

struct Vec {
    double x = 0, y = 0, z = 0;
};

inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Surface flag bits of the FLAG sub-chunk.
constexpr unsigned kFlagOutline = 2;
constexpr unsigned kFlagSmoothing = 4;
constexpr unsigned kFlagDoubleSided = 256;

// Axis bits of the TFLG sub-chunk (planar and cubic maps); the spherical map's orientation
// is chosen by bits 1, 8 and 64.
constexpr unsigned kAxisX = 1;
constexpr unsigned kAxisY = 2;
constexpr unsigned kAxisZ = 4;

struct ImageMap {
    std::string kind;   // "Planar Image Map", "Cubic Image Map", "Spherical Image Map"
    std::string image;  // path of the picture, backslash style
    unsigned flags = kAxisZ;
    Vec size{1, 1, 1};
};

struct Surface {
    std::string name = "Default";
    unsigned red = 200, green = 200, blue = 200;
    unsigned flags = 0;
    unsigned transparency = 0;  // 0..256, 256 = fully transparent
    bool hasMap = false;
    ImageMap map;
};

struct Mesh {
    std::vector<Vec> points;
    // Two or three point indices; a two-point polygon has -1 as its third index.
    std::vector<std::vector<int>> polygons;
    Surface surface;

    int addPoint(Vec p) {
        points.push_back(p);
        return static_cast<int>(points.size()) - 1;
    }
    // A triangle that shows towards `outward`: its corners are ordered so that the face
    // normal (b - a) x (c - a) points that way, which is the order the renderer keeps.
    void addTriangle(int a, int b, int c, Vec outward);
    void addLine(int a, int b) { polygons.push_back({a, b}); }
    // Appends another mesh's points and polygons (its surface is ignored).
    void append(const Mesh& other);
};

Bytes encodeLwob(const Mesh& mesh);

}  // namespace content
