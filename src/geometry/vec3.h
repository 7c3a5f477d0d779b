// Basic value types of the geometry pipeline: a point or direction, and a vertex colour.
#pragma once

#include <cmath>

// A point or direction in model, world, camera or screen space (double precision).
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& e, const Vec3& f) {
    return {e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x};
}
inline double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

// A vertex colour: 1.0 is full intensity per channel.
struct Colour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// A texture coordinate pair.
struct TexCoord {
    double u = 0.0;
    double v = 0.0;
};
