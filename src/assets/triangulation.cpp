// Fan and ear-clipping triangulation of object-file polygons.
#include "assets/triangulation.h"

#include <cmath>

namespace {

struct Point2 {
    double a = 0.0;
    double b = 0.0;
};

// Twice the signed area of the triangle (p, q, r); positive when counter-clockwise.
double turn(const Point2& p, const Point2& q, const Point2& r) {
    return (q.a - p.a) * (r.b - p.b) - (q.b - p.b) * (r.a - p.a);
}

bool samePoint(const Point2& p, const Point2& q) { return p.a == q.a && p.b == q.b; }

// Projects the polygon onto the coordinate plane facing its Newell normal most, keeping the
// orientation the normal gives it.
std::vector<Point2> projectToPlane(const std::vector<Vec3>& points,
                                   std::span<const int32_t> corners) {
    Vec3 normal;
    const size_t n = corners.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = points[static_cast<size_t>(corners[i])];
        const Vec3& q = points[static_cast<size_t>(corners[(i + 1) % n])];
        normal.x += (p.y - q.y) * (p.z + q.z);
        normal.y += (p.z - q.z) * (p.x + q.x);
        normal.z += (p.x - q.x) * (p.y + q.y);
    }
    const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    std::vector<Point2> projected(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = points[static_cast<size_t>(corners[i])];
        if (az >= ax && az >= ay)
            projected[i] = {p.x, p.y};
        else if (ax >= ay)
            projected[i] = {p.y, p.z};
        else
            projected[i] = {p.z, p.x};
    }
    return projected;
}

double signedArea(const std::vector<Point2>& polygon) {
    double area = 0.0;
    for (size_t i = 0, n = polygon.size(); i < n; ++i) {
        const Point2& p = polygon[i];
        const Point2& q = polygon[(i + 1) % n];
        area += p.a * q.b - q.a * p.b;
    }
    return area * 0.5;
}

bool isConvex(const std::vector<Point2>& polygon, double orientation) {
    for (size_t i = 0, n = polygon.size(); i < n; ++i) {
        double t = turn(polygon[(i + n - 1) % n], polygon[i], polygon[(i + 1) % n]);
        if (t * orientation < 0.0) return false;
    }
    return true;
}

// Whether p lies inside or on the triangle (a, b, c) of the given orientation. With strict
// set, points on an edge count as outside.
bool insideTriangle(const Point2& p, const Point2& a, const Point2& b, const Point2& c,
                    double orientation, bool strict) {
    const double t1 = turn(a, b, p) * orientation;
    const double t2 = turn(b, c, p) * orientation;
    const double t3 = turn(c, a, p) * orientation;
    return strict ? (t1 > 0 && t2 > 0 && t3 > 0) : (t1 >= 0 && t2 >= 0 && t3 >= 0);
}

class EarClipper {
public:
    EarClipper(const std::vector<Point2>& polygon, double orientation)
        : polygon_(polygon), orientation_(orientation) {
        for (size_t i = 0; i < polygon.size(); ++i) remaining_.push_back(i);
    }

    // Positions (into the polygon) of the next ear's corners, removing its middle corner.
    std::array<size_t, 3> clipNext() {
        size_t chosen = findEar(false);
        if (chosen == kNone) chosen = findEar(true);
        if (chosen == kNone) chosen = flattestCorner();
        const size_t n = remaining_.size();
        std::array<size_t, 3> ear = {remaining_[(chosen + n - 1) % n], remaining_[chosen],
                                     remaining_[(chosen + 1) % n]};
        remaining_.erase(remaining_.begin() + static_cast<std::ptrdiff_t>(chosen));
        return ear;
    }

    size_t remainingCount() const { return remaining_.size(); }
    size_t at(size_t k) const { return remaining_[k]; }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    size_t findEar(bool strict) const {
        const size_t n = remaining_.size();
        for (size_t k = 0; k < n; ++k) {
            const Point2& a = polygon_[remaining_[(k + n - 1) % n]];
            const Point2& b = polygon_[remaining_[k]];
            const Point2& c = polygon_[remaining_[(k + 1) % n]];
            if (turn(a, b, c) * orientation_ <= 0.0) continue;
            bool blocked = false;
            for (size_t other = 0; other < n && !blocked; ++other) {
                if (other == k || other == (k + n - 1) % n || other == (k + 1) % n) continue;
                const Point2& p = polygon_[remaining_[other]];
                // A point that coincides with a corner is the other end of a bridge.
                if (samePoint(p, a) || samePoint(p, b) || samePoint(p, c)) continue;
                blocked = insideTriangle(p, a, b, c, orientation_, strict);
            }
            if (!blocked) return k;
        }
        return kNone;
    }

    // Last resort for degenerate outlines: the corner whose triangle is smallest.
    size_t flattestCorner() const {
        const size_t n = remaining_.size();
        size_t best = 0;
        double bestArea = INFINITY;
        for (size_t k = 0; k < n; ++k) {
            double area = std::fabs(turn(polygon_[remaining_[(k + n - 1) % n]],
                                         polygon_[remaining_[k]],
                                         polygon_[remaining_[(k + 1) % n]]));
            if (area < bestArea) {
                bestArea = area;
                best = k;
            }
        }
        return best;
    }

    const std::vector<Point2>& polygon_;
    double orientation_;
    std::vector<size_t> remaining_;
};

}  // namespace

constexpr size_t kMaxEarClippedCorners = 1024;

void triangulatePolygon(const std::vector<Vec3>& points, std::span<const int32_t> corners,
                        std::vector<std::array<int32_t, 3>>& triangles) {
    const size_t n = corners.size();
    if (n < 3) return;
    const std::vector<Point2> polygon = projectToPlane(points, corners);
    const double area = signedArea(polygon);
    const double orientation = area >= 0.0 ? 1.0 : -1.0;
    if (n == 3 || area == 0.0 || isConvex(polygon, orientation)) {
        for (size_t i = 1; i + 1 < n; ++i) triangles.push_back({corners[0], corners[i], corners[i + 1]});
        return;
    }
    // Ear clipping costs up to n^3 steps on a tangled outline: a hostile file with one polygon
    // of thousands of corners would stall loading for minutes. Outlines that large are not
    // drawn by hand; they get the fan, which keeps the triangle count and the winding.
    if (n > kMaxEarClippedCorners) {
        for (size_t i = 1; i + 1 < n; ++i) triangles.push_back({corners[0], corners[i], corners[i + 1]});
        return;
    }
    EarClipper clipper(polygon, orientation);
    while (clipper.remainingCount() > 3) {
        std::array<size_t, 3> ear = clipper.clipNext();
        triangles.push_back({corners[ear[0]], corners[ear[1]], corners[ear[2]]});
    }
    triangles.push_back({corners[clipper.at(0)], corners[clipper.at(1)], corners[clipper.at(2)]});
}
