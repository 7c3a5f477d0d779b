// Triangles: top-left fill rule with pixel centres on integers, exact edge tests in double
// precision per row, attributes as planes over the screen (perspective-correct through rhw).
// Each row's covered span goes to the specialised span loop, or pixel by pixel through the
// general path.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/display/raster_state.h"
#include "platform/display/reference_path.h"
#include "platform/display/span_inline.h"
#include "platform/display/span_pipeline.h"

namespace display {

namespace {

// One directed edge A->B of a clockwise triangle. E(p) = (B.x - A.x)(p.y - A.y) -
// (B.y - A.y)(p.x - A.x) is positive inside. The value is always computed from the edge's
// vertices in one fixed order, so two triangles sharing the edge agree on it exactly.
struct Edge {
    double ax, ay, bx, by;
    double sign;       // -1 when evaluated from B to A
    double slope;      // dx/dy, to guess the crossing of a row
    bool inclusive;    // a top or left edge owns the centres lying on it
    bool horizontal;
    bool leftBound;    // E grows with x, so the edge limits spans on the left

    Edge(double x0, double y0, double x1, double y1) {
        inclusive = (y0 == y1 && x1 > x0) || y1 < y0;
        horizontal = y0 == y1;
        leftBound = y1 < y0;
        const bool flipped = (x1 < x0) || (x1 == x0 && y1 < y0);
        sign = flipped ? -1.0 : 1.0;
        if (flipped) {
            ax = x1; ay = y1; bx = x0; by = y0;
        } else {
            ax = x0; ay = y0; bx = x1; by = y1;
        }
        slope = horizontal ? 0.0 : (bx - ax) / (by - ay);
    }
    // The row part of E, so that E(px) = sign (rowTerm - (by - ay)(px - ax)).
    double rowTerm(double py) const { return (bx - ax) * (py - ay); }
    bool covers(double row, double px) const {
        const double e = sign * (row - (by - ay) * (px - ax));
        return e > 0 || (inclusive && e == 0);
    }
};

// The exact test near a pixel centre: narrows [left, right] on row py to the centres the edge
// covers, starting from the crossing `root`.
template <bool LeftBound>
[[gnu::noinline]] void clipToEdgeExactly(const Edge& e, double py, double root, int& left, int& right) {
    const double row = e.rowTerm(py);
    if constexpr (LeftBound) {
        const double guess = std::clamp(std::ceil(root), static_cast<double>(left), static_cast<double>(right) + 1);
        int x = static_cast<int>(guess);
        while (x <= right && !e.covers(row, x)) ++x;
        while (x > left && e.covers(row, x - 1)) --x;
        left = x;
    } else {
        const double guess = std::clamp(std::floor(root), static_cast<double>(left) - 1, static_cast<double>(right));
        int x = static_cast<int>(guess);
        while (x >= left && !e.covers(row, x)) --x;
        while (x < right && e.covers(row, x + 1)) ++x;
        right = x;
    }
}

// Narrows [left, right] on row py to the centres a non-horizontal edge covers; `root` is where
// the edge crosses the row. `LeftBound` is the edge's own leftBound.
template <bool LeftBound>
[[gnu::always_inline]] inline void clipToEdge(const Edge& e, double py, double root, int& left, int& right) {
    // A crossing far off the target is whole here, which sends it to the exact test.
    int floorRoot = static_cast<int>(std::clamp(root, -1073741824.0, 1073741824.0));
    if (floorRoot > root) --floorRoot;
    const double fraction = root - floorRoot;
    // Far from a pixel centre the crossing decides alone; near one, the exact test does.
    if (fraction > 1e-6 && fraction < 1.0 - 1e-6) [[likely]] {
        if constexpr (LeftBound) left = std::max(left, floorRoot + 1);
        else right = std::min(right, floorRoot);
        return;
    }
    clipToEdgeExactly<LeftBound>(e, py, root, left, right);
}

// clipToEdge for the two edges of a run at once, left edge l and right edge r: `roots` holds
// where each crosses the row (l low, r high). Both floors and fractions come in one pair.
[[gnu::always_inline]] inline void clipToEdges(const Edge& l, const Edge& r, double py, __m128d roots, int& left, int& right) {
    __m128d floors = _mm_cvtepi32_pd(_mm_cvttpd_epi32(roots));
    floors = _mm_sub_pd(floors, _mm_and_pd(_mm_cmpgt_pd(floors, roots), _mm_set1_pd(1.0)));
    const __m128d fraction = _mm_sub_pd(roots, floors);
    const __m128d far = _mm_and_pd(_mm_cmpgt_pd(fraction, _mm_set1_pd(1e-6)), _mm_cmplt_pd(fraction, _mm_set1_pd(1.0 - 1e-6)));
    if (_mm_movemask_pd(far) == 3) [[likely]] {
        const __m128i whole = _mm_cvttpd_epi32(floors);
        left = std::max(left, _mm_cvtsi128_si32(whole) + 1);
        right = std::min(right, _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1)));
        return;
    }
    clipToEdge<true>(l, py, _mm_cvtsd_f64(roots), left, right);
    clipToEdge<false>(r, py, _mm_cvtsd_f64(_mm_unpackhi_pd(roots, roots)), left, right);
}

inline void clipSpanToEdge(const Edge& e, double py, double root, int& left, int& right) {
    if (e.leftBound) clipToEdge<true>(e, py, root, left, right);
    else clipToEdge<false>(e, py, root, left, right);
}

// Where edge e crosses row y.
inline double crossing(const Edge& e, int y) { return e.ax + (y - e.ay) * e.slope; }

// Plane gradients of an attribute from its three vertex values.
struct Gradient {
    double e1x, e1y, e2x, e2y, invArea;
    void plane(double a0, double a1, double a2, float& at0, float& dx, float& dy) const {
        const double d1 = a1 - a0, d2 = a2 - a0;
        at0 = static_cast<float>(a0);
        dx = static_cast<float>((d1 * e2y - d2 * e1y) * invArea);
        dy = static_cast<float>((d2 * e1x - d1 * e2x) * invArea);
    }
};

// The corners of a triangle in clockwise order, or false when it is degenerate or culled.
struct Corners {
    const RasterVertex* a;
    const RasterVertex* b;
    const RasterVertex* c;
    double area;  // twice the area, positive
};

bool clockwiseCorners(const RasterState& s, const RasterVertex& in0, const RasterVertex& in1, const RasterVertex& in2,
                      Corners& out) {
    const double area = (static_cast<double>(in1.x) - in0.x) * (static_cast<double>(in2.y) - in0.y) -
                        (static_cast<double>(in1.y) - in0.y) * (static_cast<double>(in2.x) - in0.x);
    if (area == 0 || !(std::isfinite(area))) return false;
    if (s.cull == Cull::CW && area > 0) return false;
    if (s.cull == Cull::CCW && area < 0) return false;
    out = area < 0 ? Corners{&in0, &in2, &in1, -area} : Corners{&in0, &in1, &in2, area};
    return true;
}

// A triangle's attribute planes and the loop that draws its spans (null: the reference path).
struct Shading {
    Planes p;
    SpanFn span = nullptr;
    bool gouraud = false;
    bool perspective = false;
};

Shading shadingOf(const RasterState& s, const Corners& k) {
    const RasterVertex& a = *k.a;
    const RasterVertex& b = *k.b;
    const RasterVertex& c = *k.c;
    const bool gouraud = !(a.r == b.r && a.r == c.r && a.g == b.g && a.g == c.g && a.b == b.b && a.b == c.b &&
                           a.a == b.a && a.a == c.a);
    const bool perspective = !(a.rhw == b.rhw && b.rhw == c.rhw) && (gouraud || s.fog || s.sampling);
    const double wa = perspective ? a.rhw : 1.0, wb = perspective ? b.rhw : 1.0, wc = perspective ? c.rhw : 1.0;

    Shading out;
    out.gouraud = gouraud;
    out.perspective = perspective;
    Planes& p = out.p;
    p.x0 = a.x;
    p.y0 = a.y;
    const Gradient g{static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y, static_cast<double>(c.x) - a.x,
                     static_cast<double>(c.y) - a.y, 1.0 / k.area};
    const double zs = s.depthScale;
    g.plane(a.z * zs, b.z * zs, c.z * zs, p.at0[kAttrZ], p.dx[kAttrZ], p.dy[kAttrZ]);
    // Only the planes these states read; the others stay at rhw 1, fog 255 and texel 0.
    for (int i = kAttrW; i < kAttrCount; ++i) p.at0[i] = p.dx[i] = p.dy[i] = 0.0f;
    p.at0[kAttrW] = 1.0f;
    p.at0[kAttrFog] = 255.0f;
    if (perspective) g.plane(wa, wb, wc, p.at0[kAttrW], p.dx[kAttrW], p.dy[kAttrW]);
    if (s.fog) g.plane(a.fog * wa, b.fog * wb, c.fog * wc, p.at0[kAttrFog], p.dx[kAttrFog], p.dy[kAttrFog]);
    if (s.sampling) {
        const double tw = s.texture.width, th = s.texture.height;
        g.plane(a.u * tw * wa, b.u * tw * wb, c.u * tw * wc, p.at0[kAttrS], p.dx[kAttrS], p.dy[kAttrS]);
        g.plane(a.v * th * wa, b.v * th * wb, c.v * th * wc, p.at0[kAttrT], p.dx[kAttrT], p.dy[kAttrT]);
    }
    const auto colourPlanes = [&] {
        g.plane(a.b * wa, b.b * wb, c.b * wc, p.colourAt0[0], p.colourDx[0], p.colourDy[0]);
        g.plane(a.g * wa, b.g * wb, c.g * wc, p.colourAt0[1], p.colourDx[1], p.colourDy[1]);
        g.plane(a.r * wa, b.r * wb, c.r * wc, p.colourAt0[2], p.colourDx[2], p.colourDy[2]);
        g.plane(a.a * wa, b.a * wb, c.a * wc, p.colourAt0[3], p.colourDx[3], p.colourDy[3]);
    };
    if (gouraud) {
        colourPlanes();
    } else {
        // A constant colour needs no perspective division.
        const float flat[4] = {a.b, a.g, a.r, a.a};
        for (int i = 0; i < 4; ++i) {
            p.colourAt0[i] = flat[i];
            p.colourDx[i] = p.colourDy[i] = 0.0f;
        }
    }
    out.span = s.spans[gouraud ? 1 : 0][perspective ? 1 : 0];
    return out;
}

// True when two shadings give every pixel the same values.
bool sameShading(const Shading& x, const Shading& y) {
    const Planes &p = x.p, &q = y.p;
    const auto same = [](const auto& u, const auto& v) { return std::memcmp(&u, &v, sizeof u) == 0; };
    return x.span == y.span && x.gouraud == y.gouraud && x.perspective == y.perspective && same(p.x0, q.x0) && same(p.y0, q.y0) && same(p.at0, q.at0) &&
           same(p.dx, q.dx) && same(p.dy, q.dy) && same(p.colourAt0, q.colourAt0) && same(p.colourDx, q.colourDx) &&
           same(p.colourDy, q.colourDy);
}

// Hands a triangle's covered rows to its span loop in batches, so the loop sets up once for
// many of them, or draws them pixel by pixel when there is no loop for its states.
class RowSink {
public:
    RowSink(const RasterState& s, const Shading& shading) : s_(s), shading_(shading) {}
    ~RowSink() {
        if (batched_ > 0) shading_.span(s_, shading_.p, batch_, batched_);
    }

    void row(int y, int left, int right) {
        if (shading_.span) {
            add(y, left, right);
            drawIfFull();
        } else if (left <= right) {
            covered_ += static_cast<uint64_t>(right - left + 1);
            referenceSpan(s_, shading_.p, shading_.gouraud, shading_.perspective, y, left, right);
        }
    }

    // Rows the batch takes before it is drawn (0: every row goes on its own), for a loop that
    // adds that many with `add` and then calls `drawIfFull`, calling nothing in between.
    int room() const { return shading_.span ? kBatchRows - batched_ : 0; }
    void add(int y, int left, int right) {
        if (left > right) return;
        covered_ += static_cast<uint64_t>(right - left + 1);
        batch_[batched_++] = SpanRow{y, left, right};
    }
    void drawIfFull() {
        if (batched_ < kBatchRows) return;
        shading_.span(s_, shading_.p, batch_, batched_);
        batched_ = 0;
    }
    uint64_t covered() const { return covered_; }

private:

    static constexpr int kBatchRows = 64;
    const RasterState& s_;
    const Shading& shading_;
    SpanRow batch_[kBatchRows];
    int batched_ = 0;
    uint64_t covered_ = 0;
};

// v limited to [lo, hi], as a whole number.
inline int within(double v, int lo, int hi) { return static_cast<int>(std::clamp<double>(v, lo, hi)); }

// The rows of a clockwise triangle, walked edge by edge.
void walkRows(const RasterState& s, const Corners& k, RowSink& sink) {
    const RasterVertex& a = *k.a;
    const RasterVertex& b = *k.b;
    const RasterVertex& c = *k.c;
    const double minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const double minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    // Kept within the viewport before they become whole numbers: corners may lie anywhere.
    const int top = within(std::ceil(minY), s.viewport.top, s.viewport.bottom);
    const int bottom = within(std::floor(maxY), s.viewport.top - 1, s.viewport.bottom - 1);
    const int spanMin = within(std::ceil(minX), s.viewport.left, s.viewport.right);
    const int spanMax = within(std::floor(maxX), s.viewport.left - 1, s.viewport.right - 1);
    if (top > bottom || spanMin > spanMax) return;

    const Edge all[3] = {Edge(a.x, a.y, b.x, b.y), Edge(b.x, b.y, c.x, c.y), Edge(c.x, c.y, a.x, a.y)};
    // A horizontal edge only limits the rows: a top edge keeps its own row, a bottom edge not.
    Edge edges[3] = {all[0], all[1], all[2]};
    int edgeCount = 0;
    int firstRow = top, lastRow = bottom;
    for (const Edge& e : all) {
        if (!e.horizontal) {
            edges[edgeCount++] = e;
            continue;
        }
        if (e.inclusive) firstRow = std::max(firstRow, within(std::ceil(e.ay), top, bottom + 1));
        else lastRow = std::min(lastRow, within(std::ceil(e.ay), top, bottom + 1) - 1);
    }
    // Only the rows this call writes. Every row's span is worked out from the edges alone, so
    // the rows come out the same however the target's rows are shared out.
    firstRow = std::max(firstRow, s.rowTop);
    lastRow = std::min(lastRow, s.rowBottom - 1);
    if (firstRow > lastRow) return;

    // An edge limits only the rows its own vertices span: on any other row the covered part
    // lies strictly inside it (the triangle is convex), so it is not evaluated there. The rows
    // fall into runs limited by the same edges: cut at the first row, at the middle corner's
    // row and the one after it, and after the last row (in that order, so already sorted).
    const double rowsBefore = firstRow - 1.0, rowsAfter = lastRow + 1.0;
    int edgeFirst[3], edgeLast[3];
    for (int i = 0; i < edgeCount; ++i) {
        edgeFirst[i] = static_cast<int>(std::clamp(std::ceil(std::min(edges[i].ay, edges[i].by)), rowsBefore, rowsAfter));
        edgeLast[i] = static_cast<int>(std::clamp(std::floor(std::max(edges[i].ay, edges[i].by)), rowsBefore, rowsAfter));
    }
    const double middle = std::max(std::min(a.y, b.y), std::min(std::max(a.y, b.y), c.y));
    const double middleY = std::clamp(middle, rowsBefore, rowsAfter);
    const int cuts[4] = {firstRow, std::clamp(static_cast<int>(std::ceil(middleY)), firstRow, lastRow + 1),
                         std::clamp(static_cast<int>(std::floor(middleY)) + 1, firstRow, lastRow + 1), lastRow + 1};
    constexpr int cutCount = 4;
    for (int k = 0; k + 1 < cutCount; ++k) {
        const int y0 = cuts[k], y1 = cuts[k + 1];
        if (y0 == y1) continue;
        int active[3], activeCount = 0, leftCount = 0;
        for (int i = 0; i < edgeCount; ++i) {
            if (y0 < edgeFirst[i] || y0 > edgeLast[i]) continue;
            active[activeCount++] = i;
            if (edges[i].leftBound) ++leftCount;
        }
        if (activeCount == 2 && leftCount == 1) {
            // The common run: one edge on each side.
            const bool firstIsLeft = edges[active[0]].leftBound;
            const Edge& l = edges[active[firstIsLeft ? 0 : 1]];
            const Edge& r = edges[active[firstIsLeft ? 1 : 0]];
            const __m128d slopes = _mm_set_pd(r.slope, l.slope);
            const __m128d xs = _mm_set_pd(r.ax, l.ax), ys = _mm_set_pd(r.ay, l.ay);
            // The row number counts in doubles too, exactly.
            __m128d rowNumber = _mm_set1_pd(y0);
            const auto rowOfRun = [&](int y) SHOWREEL_INLINE_LAMBDA {
                // crossing() of both edges.
                const __m128d roots = _mm_add_pd(xs, _mm_mul_pd(_mm_sub_pd(rowNumber, ys), slopes));
                rowNumber = _mm_add_pd(rowNumber, _mm_set1_pd(1.0));
                int left = spanMin, right = spanMax;
                clipToEdges(l, r, y, roots, left, right);
                return SpanRow{y, left, right};
            };
            for (int y = y0; y < y1;) {
                const int room = sink.room();
                if (room == 0) {
                    const SpanRow row = rowOfRun(y++);
                    sink.row(row.y, row.x0, row.x1);
                    continue;
                }
                // As many rows as the batch takes before it is drawn: nothing is called in this
                // loop, so the run's values can stay in registers.
                for (const int stop = std::min(y1, y + room); y < stop; ++y) {
                    const SpanRow row = rowOfRun(y);
                    sink.add(row.y, row.x0, row.x1);
                }
                sink.drawIfFull();
            }
            continue;
        }
        // Rows on which the edges of a corner meet: each active edge in turn.
        for (int y = y0; y < y1; ++y) {
            int left = spanMin, right = spanMax;
            for (int i = 0; i < activeCount; ++i) {
                const Edge& e = edges[active[i]];
                clipSpanToEdge(e, y, crossing(e, y), left, right);
            }
            sink.row(y, left, right);
        }
    }
}

// An upright rectangle with corners at x0 < x1 and y0 < y1: the centres the top-left rule
// gives it, its left and top edges included.
struct UprightRectangle {
    double x0, y0, x1, y1;
};

// Whether two triangles are the two halves of an upright rectangle cut along one diagonal:
// four corners on two columns and two rows, each triangle on three of them, the corners the
// two leave out facing each other across the rectangle.
bool halvesOfRectangle(const RasterVertex* v, UprightRectangle& r) {
    double xs[2] = {v[0].x, v[0].x}, ys[2] = {v[0].y, v[0].y};
    for (int i = 1; i < 6; ++i) {
        xs[0] = std::min<double>(xs[0], v[i].x), xs[1] = std::max<double>(xs[1], v[i].x);
        ys[0] = std::min<double>(ys[0], v[i].y), ys[1] = std::max<double>(ys[1], v[i].y);
    }
    if (!(xs[0] < xs[1] && ys[0] < ys[1]) || !std::isfinite(xs[1] - xs[0]) || !std::isfinite(ys[1] - ys[0])) return false;
    int left[2] = {0, 0};  // the corners each triangle leaves out, one bit per corner
    for (int t = 0; t < 2; ++t) {
        int seen = 0;
        for (int i = 3 * t; i < 3 * t + 3; ++i) {
            const bool right = v[i].x == xs[1], bottom = v[i].y == ys[1];
            if ((!right && v[i].x != xs[0]) || (!bottom && v[i].y != ys[0])) return false;
            seen |= 1 << ((bottom ? 2 : 0) + (right ? 1 : 0));
        }
        if (std::popcount(static_cast<unsigned>(seen)) != 3) return false;
        left[t] = 15 & ~seen;
    }
    // Corners 0 and 3, or 1 and 2, face each other.
    if ((left[0] | left[1]) != 9 && (left[0] | left[1]) != 6) return false;
    r = {xs[0], ys[0], xs[1], ys[1]};
    return true;
}

void fillRectangle(const RasterState& s, const UprightRectangle& r, RowSink& sink) {
    const int top = within(std::ceil(r.y0), s.rowTop, s.rowBottom);
    const int bottom = within(std::ceil(r.y1), s.rowTop, s.rowBottom) - 1;
    const int left = within(std::ceil(r.x0), s.viewport.left, s.viewport.right);
    const int right = within(std::ceil(r.x1), s.viewport.left, s.viewport.right) - 1;
    if (left > right) return;
    for (int y = top; y <= bottom; ++y) sink.row(y, left, right);
}

}  // namespace

uint64_t rasteriseTriangle(const RasterState& s, const RasterVertex& in0, const RasterVertex& in1,
                           const RasterVertex& in2) {
    Corners k;
    if (!clockwiseCorners(s, in0, in1, in2, k)) return 0;
    const Shading shading = shadingOf(s, k);
    RowSink sink(s, shading);
    walkRows(s, k, sink);
    return sink.covered();
}

uint64_t rasteriseTrianglePair(const RasterState& s, const RasterVertex* v) {
    // Two halves of an upright rectangle, shaded alike, light the rectangle's centres once
    // each; their shared diagonal splits every row in two for nothing. They go row by row as
    // one span per row.
    UprightRectangle r;
    Corners first, second;
    if (halvesOfRectangle(v, r) && clockwiseCorners(s, v[0], v[1], v[2], first) &&
        clockwiseCorners(s, v[3], v[4], v[5], second)) {
        const Shading shading = shadingOf(s, first);
        if (sameShading(shading, shadingOf(s, second))) {
            RowSink sink(s, shading);
            fillRectangle(s, r, sink);
            return sink.covered();
        }
    }
    return rasteriseTriangle(s, v[0], v[1], v[2]) + rasteriseTriangle(s, v[3], v[4], v[5]);
}

}  // namespace display
