/*
 * Builds meshes from plain dimensions: solids made of triangles, and wire shapes made of two-point
 * lines. Points go in first, in a fixed order, so that small index functions can find them again
 * when the faces are joined. Each triangle is passed on with a direction pointing out of the
 * solid, because the corner order here does not run the same way round on all faces.
 */
#include "shapes.h"

#include <cmath>

#include "content.h"

namespace content {

namespace {

// A zero vector comes back unchanged, which avoids dividing by zero.
Vec unit(Vec v) {
    double length = std::sqrt(dot(v, v));
    return length > 0 ? v * (1.0 / length) : v;
}

}  // namespace

// Both counts must be at least 1, since they are divisors. A grid of 2 by 1 cells has six points
// and four triangles.
Mesh grid(Vec origin, Vec across, Vec along, int cols, int rows, Vec normal) {
    Mesh mesh;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            mesh.addPoint(origin + across * (double(c) / cols) + along * (double(r) / rows));
    // Must match the row-by-row order above: with two columns a row holds three points, so at(1,
    // 1) is 4.
    auto at = [cols](int c, int r) { return r * (cols + 1) + c; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            mesh.addTriangle(at(c, r), at(c + 1, r), at(c + 1, r + 1), normal);
            mesh.addTriangle(at(c, r), at(c + 1, r + 1), at(c, r + 1), normal);
        }
    return mesh;
}

Mesh box(Vec centre, Vec size, int cells) {
    Mesh mesh;
    Vec h = size * 0.5;
    struct Face {
        Vec normal, across, along;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        // The axes are unit vectors, so multiplying by components picks out one dimension. For
        // size 2, 4, 6 the upper face gets n = (0, 2, 0), a = (2, 0, 0), b = (0, 0, 6), and its
        // origin lies at (-1, 2, -3) from the centre.
        Vec n{f.normal.x * h.x, f.normal.y * h.y, f.normal.z * h.z};
        Vec a{f.across.x * size.x, f.across.y * size.y, f.across.z * size.z};
        Vec b{f.along.x * size.x, f.along.y * size.y, f.along.z * size.z};
        Vec origin = centre + n - a * 0.5 - b * 0.5;
        mesh.append(grid(origin, a, b, cells, cells, f.normal));
    }
    return mesh;
}

// The poles are single points and only the rings between them hold a full circle, so rings must be
// at least 2. Four rings give circles at latitudes 45, 0 and -45 degrees.
Mesh sphere(Vec centre, double radius, int segments, int rings) {
    Mesh mesh;
    int top = mesh.addPoint(centre + Vec{0, radius, 0});
    for (int r = 1; r < rings; ++r) {
        double lat = kPi / 2 - kPi * r / rings;
        for (int s = 0; s < segments; ++s) {
            double lon = 2 * kPi * s / segments;
            mesh.addPoint(centre + Vec{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)} * radius);
        }
    }
    int bottom = mesh.addPoint(centre + Vec{0, -radius, 0});
    // Index 0 is the top pole, hence the leading 1. The remainder closes the seam: with 8
    // segments, at(2, 8) is 9, the first point of the second circle.
    auto at = [segments](int ring, int s) { return 1 + (ring - 1) * segments + (s % segments); };
    auto outward = [&](int a, int b, int c) {
        return (mesh.points[a] + mesh.points[b] + mesh.points[c]) * (1.0 / 3) - centre;
    };
    for (int s = 0; s < segments; ++s) {
        mesh.addTriangle(top, at(1, s), at(1, s + 1), outward(top, at(1, s), at(1, s + 1)));
        mesh.addTriangle(bottom, at(rings - 1, s), at(rings - 1, s + 1),
                         outward(bottom, at(rings - 1, s), at(rings - 1, s + 1)));
        // Stops before the last circle, which the bottom fan already joins to the pole.
        for (int r = 1; r < rings - 1; ++r) {
            int a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
            mesh.addTriangle(a, b, c, outward(a, b, c));
            mesh.addTriangle(a, c, d, outward(a, c, d));
        }
    }
    return mesh;
}

Mesh torus(Vec centre, double major, double minor, int segments, int sides) {
    Mesh mesh;
    for (int s = 0; s < segments; ++s) {
        double u = 2 * kPi * s / segments;
        Vec ring{std::sin(u), 0, std::cos(u)};
        for (int t = 0; t < sides; ++t) {
            double v = 2 * kPi * t / sides;
            mesh.addPoint(centre + ring * (major + minor * std::cos(v)) + Vec{0, minor * std::sin(v), 0});
        }
    }
    auto at = [&](int s, int t) { return (s % segments) * sides + (t % sides); };
    // Outward is measured from the middle of the tube, halfway between two rings. Measured from
    // the torus centre, it would point into the tube on the inner side.
    auto tubeCentre = [&](int s) {
        double u = 2 * kPi * (s + 0.5) / segments;
        return centre + Vec{std::sin(u), 0, std::cos(u)} * major;
    };
    for (int s = 0; s < segments; ++s)
        for (int t = 0; t < sides; ++t) {
            int a = at(s, t), b = at(s + 1, t), c = at(s + 1, t + 1), d = at(s, t + 1);
            Vec mid = (mesh.points[a] + mesh.points[c]) * 0.5;
            mesh.addTriangle(a, b, c, mid - tubeCentre(s));
            mesh.addTriangle(a, c, d, mid - tubeCentre(s));
        }
    return mesh;
}

// An icosahedron, with corners built from the golden ratio and optionally stretched in height.
Mesh crystal(Vec centre, double radius, double stretch) {
    Mesh mesh;
    const double t = (1 + std::sqrt(5.0)) / 2;
    const Vec corners[12] = {{-1, t, 0}, {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                             {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (const Vec& c : corners) {
        Vec p = unit(c) * radius;
        // Stretching follows the scaling to the radius, so only the height changes; a stretch of 1
        // keeps all corners on the sphere.
        mesh.addPoint(centre + Vec{p.x, p.y * stretch, p.z});
    }
    // These triples index the corners by position, so reordering that table breaks the faces.
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9},  {5, 11, 4},
                              {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6},  {3, 6, 8},
                              {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (const auto& f : faces) {
        Vec mid = (mesh.points[f[0]] + mesh.points[f[1]] + mesh.points[f[2]]) * (1.0 / 3);
        mesh.addTriangle(f[0], f[1], f[2], mid - centre);
    }
    return mesh;
}

// Meridians and parallels are separate chains that cross without sharing points; each meridian
// also has its own two pole points.
Mesh wireGlobe(Vec centre, double radius, int meridians, int parallels, int steps) {
    Mesh mesh;
    auto point = [&](double lat, double lon) {
        return centre + Vec{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)} * radius;
    };
    for (int m = 0; m < meridians; ++m) {
        double lon = 2 * kPi * m / meridians;
        int previous = mesh.addPoint(point(-kPi / 2, lon));
        for (int i = 1; i <= steps; ++i) {
            int next = mesh.addPoint(point(-kPi / 2 + kPi * i / steps, lon));
            mesh.addLine(previous, next);
            previous = next;
        }
    }
    for (int p = 1; p <= parallels; ++p) {
        // Dividing by parallels + 1 keeps the circles off the poles: three of them lie at -45, 0
        // and 45 degrees.
        double lat = -kPi / 2 + kPi * p / (parallels + 1);
        int first = mesh.addPoint(point(lat, 0));
        int previous = first;
        // A full circle takes twice the steps of a half one, so pieces on the equator are as long
        // as those on a meridian.
        for (int i = 1; i < 2 * steps; ++i) {
            int next = mesh.addPoint(point(lat, 2 * kPi * i / (2 * steps)));
            mesh.addLine(previous, next);
            previous = next;
        }
        // Closes the circle on its first point instead of adding a second one in the same place.
        mesh.addLine(previous, first);
    }
    return mesh;
}

Mesh wireLine(Vec from, Vec to, int segments) {
    Mesh mesh;
    int previous = mesh.addPoint(from);
    for (int i = 1; i <= segments; ++i) {
        int next = mesh.addPoint(from + (to - from) * (double(i) / segments));
        mesh.addLine(previous, next);
        previous = next;
    }
    return mesh;
}

}  // namespace content
