// Triangles: top-left fill rule with pixel centres on integers, exact edge tests in double
// precision per row, attributes as planes over the screen (perspective-correct through rhw).
#include <algorithm>
#include <cmath>

#include "platform/display/pixel_ops.h"
#include "platform/display/raster_state.h"

namespace display {

namespace {

// One directed edge A->B of a clockwise triangle. E(p) = (B.x - A.x)(p.y - A.y) -
// (B.y - A.y)(p.x - A.x) is positive inside. The value is always computed from the edge's
// vertices in one fixed order, so two triangles sharing the edge agree on it exactly.
struct Edge {
    double ax, ay, bx, by;
    bool flipped;    // evaluated from B to A and negated
    bool inclusive;  // a top or left edge owns the centres lying on it

    Edge(double x0, double y0, double x1, double y1) {
        inclusive = (y0 == y1 && x1 > x0) || y1 < y0;
        flipped = (x1 < x0) || (x1 == x0 && y1 < y0);
        if (flipped) {
            ax = x1; ay = y1; bx = x0; by = y0;
        } else {
            ax = x0; ay = y0; bx = x1; by = y1;
        }
    }
    double value(double px, double py) const {
        const double e = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        return flipped ? -e : e;
    }
    bool covers(double px, double py) const {
        const double e = value(px, py);
        return e > 0 || (inclusive && e == 0);
    }
    // dE/dx in the edge's own direction: negative means E grows with x (a left edge).
    double dy() const { return flipped ? -(by - ay) : (by - ay); }
    double rootX(double py) const {  // where E = 0 on row py
        return ax + (bx - ax) * (py - ay) / (by - ay);
    }
};

// Narrows [left, right] on row y to the centres the edge covers.
void clipSpanToEdge(const Edge& e, int y, int& left, int& right) {
    const double py = y;
    const double dy = e.dy();
    if (dy == 0) {
        if (!e.covers(left, py)) right = left - 1;
        return;
    }
    const double root = e.rootX(py);
    if (dy < 0) {  // E increases with x: the edge bounds the span on the left
        double guess = std::ceil(root);
        if (guess > right + 1) { right = left - 1; return; }
        int x = static_cast<int>(std::max(guess, static_cast<double>(left)));
        while (x <= right && !e.covers(x, py)) ++x;
        while (x > left && e.covers(x - 1, py)) --x;
        left = x;
    } else {  // the edge bounds the span on the right
        double guess = std::floor(root);
        if (guess < left - 1) { right = left - 1; return; }
        int x = static_cast<int>(std::min(guess, static_cast<double>(right)));
        while (x >= left && !e.covers(x, py)) --x;
        while (x < right && e.covers(x + 1, py)) ++x;
        right = x;
    }
}

// An attribute as a plane: value(x, y) = at0 + dx (x - x0) + dy (y - y0).
struct Plane {
    float at0, dx, dy;
};

struct TriangleSetup {
    double x0, y0;
    double e1x, e1y, e2x, e2y, area;
    Plane plane(float a0, float a1, float a2) const {
        const double d1 = static_cast<double>(a1) - a0, d2 = static_cast<double>(a2) - a0;
        return Plane{a0, static_cast<float>((d1 * e2y - d2 * e1y) / area),
                     static_cast<float>((d2 * e1x - d1 * e2x) / area)};
    }
};

}  // namespace

uint64_t rasteriseTriangle(const RasterState& s, const RasterVertex& in0, const RasterVertex& in1,
                       const RasterVertex& in2) {
    const double area = (static_cast<double>(in1.x) - in0.x) * (static_cast<double>(in2.y) - in0.y) -
                        (static_cast<double>(in1.y) - in0.y) * (static_cast<double>(in2.x) - in0.x);
    if (area == 0 || !(std::isfinite(area))) return 0;
    if (s.cull == Cull::CW && area > 0) return 0;
    if (s.cull == Cull::CCW && area < 0) return 0;

    const RasterVertex* v[3] = {&in0, &in1, &in2};
    if (area < 0) std::swap(v[1], v[2]);
    const RasterVertex& a = *v[0];
    const RasterVertex& b = *v[1];
    const RasterVertex& c = *v[2];

    const Edge edges[3] = {Edge(a.x, a.y, b.x, b.y), Edge(b.x, b.y, c.x, c.y), Edge(c.x, c.y, a.x, a.y)};

    TriangleSetup t{a.x, a.y, static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y,
                    static_cast<double>(c.x) - a.x, static_cast<double>(c.y) - a.y, std::fabs(area)};

    const bool perspective = !(a.rhw == b.rhw && b.rhw == c.rhw);
    const float wa = perspective ? a.rhw : 1.0f, wb = perspective ? b.rhw : 1.0f, wc = perspective ? c.rhw : 1.0f;
    const Plane pz = t.plane(a.z, b.z, c.z);
    const Plane pw = t.plane(wa, wb, wc);
    const Plane pr = t.plane(a.r * wa, b.r * wb, c.r * wc);
    const Plane pg = t.plane(a.g * wa, b.g * wb, c.g * wc);
    const Plane pb = t.plane(a.b * wa, b.b * wb, c.b * wc);
    const Plane pa = t.plane(a.a * wa, b.a * wb, c.a * wc);
    const Plane pf = t.plane(a.fog * wa, b.fog * wb, c.fog * wc);
    const Plane pu = t.plane(a.u * wa, b.u * wb, c.u * wc);
    const Plane pv = t.plane(a.v * wa, b.v * wb, c.v * wc);

    const double minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const double minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const int top = static_cast<int>(std::max<double>(s.viewport.top, std::ceil(minY)));
    const int bottom = static_cast<int>(std::min<double>(s.viewport.bottom - 1, std::floor(maxY)));
    const int spanMin = static_cast<int>(std::max<double>(s.viewport.left, std::ceil(minX)));
    const int spanMax = static_cast<int>(std::min<double>(s.viewport.right - 1, std::floor(maxX)));
    if (top > bottom || spanMin > spanMax) return 0;
    uint64_t covered = 0;

    auto at = [](const Plane& p, float dx, float dy) { return p.at0 + p.dx * dx + p.dy * dy; };
    for (int y = top; y <= bottom; ++y) {
        int left = spanMin, right = spanMax;
        for (const Edge& e : edges) {
            clipSpanToEdge(e, y, left, right);
            if (left > right) break;
        }
        if (left > right) continue;
        covered += static_cast<uint64_t>(right - left + 1);
        const float dy = static_cast<float>(y - t.y0);
        for (int x = left; x <= right; ++x) {
            const float dx = static_cast<float>(x - t.x0);
            const float w = at(pw, dx, dy);
            const float inv = perspective ? 1.0f / w : 1.0f;
            Fragment f;
            f.z = quantiseDepth(s, at(pz, dx, dy));
            f.r = at(pr, dx, dy) * inv;
            f.g = at(pg, dx, dy) * inv;
            f.b = at(pb, dx, dy) * inv;
            f.a = at(pa, dx, dy) * inv;
            f.fog = at(pf, dx, dy) * inv;
            f.u = at(pu, dx, dy) * inv;
            f.v = at(pv, dx, dy) * inv;
            shadeFragment(s, f, x, y);
        }
    }
    return covered;
}

}  // namespace display
