// One-pixel lines (column or row stepping, end pixel included) and one-pixel points.
#include <algorithm>
#include <cmath>

#include "platform/display/pixel_ops.h"
#include "platform/display/raster_state.h"
#include "platform/display/span_pipeline.h"

namespace display {

namespace {

bool insideViewport(const RasterState& s, int x, int y) {
    return x >= s.viewport.left && x < s.viewport.right && y >= s.viewport.top && y < s.viewport.bottom;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

bool shadeLinePixel(const RasterState& s, const RasterVertex& a, const RasterVertex& b, float t, int x, int y) {
    if (!insideViewport(s, x, y)) return false;
    Fragment f;
    f.z = quantiseDepth(s, lerp(a.z, b.z, t));
    f.r = lerp(a.r, b.r, t);
    f.g = lerp(a.g, b.g, t);
    f.b = lerp(a.b, b.b, t);
    f.a = lerp(a.a, b.a, t);
    f.fog = lerp(a.fog, b.fog, t);
    f.u = lerp(a.u, b.u, t);
    f.v = lerp(a.v, b.v, t);
    shadeFragment(s, f, x, y);
    return true;
}

// Steps whose minor coordinate lies inside the viewport (the major range is clipped already).
uint64_t countLinePixels(const RasterState& s, const LineSteps& st) {
    const int lo = st.xMajor ? s.viewport.top : s.viewport.left;
    const int hi = st.xMajor ? s.viewport.bottom : s.viewport.right;
    const int firstMinor = static_cast<int>(std::ceil(st.minor0 - 0.5));
    const int lastMinor = static_cast<int>(std::ceil(st.minor0 + st.dMinor * (st.count - 1) - 0.5));
    if (std::min(firstMinor, lastMinor) >= lo && std::max(firstMinor, lastMinor) < hi)
        return static_cast<uint64_t>(st.count);
    uint64_t n = 0;
    for (int k = 0; k < st.count; ++k) {
        const int m = static_cast<int>(std::ceil(st.minor0 + st.dMinor * k - 0.5));
        if (m >= lo && m < hi) ++n;
    }
    return n;
}

}  // namespace

// An x-major line lights (c, ceil(y(c) - 0.5)) for every column c from round(x start) to
// round(x end); a y-major line steps rows the same way. Attributes follow t along the line.
uint64_t rasteriseLine(const RasterState& s, const RasterVertex& a, const RasterVertex& b) {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return 0;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double start = xMajor ? a.x : a.y, end = xMajor ? b.x : b.y;
    const double major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const double minorStart = xMajor ? a.y : a.x;
    double from = std::floor(start + 0.5), to = std::floor(end + 0.5);
    if (from > to) std::swap(from, to);
    // Only the steps that can land inside the viewport.
    const double lo = xMajor ? s.viewport.left : s.viewport.top;
    const double hi = (xMajor ? s.viewport.right : s.viewport.bottom) - 1;
    from = std::max(from, lo);
    to = std::min(to, hi);
    if (from > to) return 0;
    if (s.line) {
        LineSteps steps;
        steps.count = static_cast<int>(to - from) + 1;
        steps.xMajor = xMajor;
        steps.major0 = static_cast<int>(from);
        steps.minor0 = major != 0 ? minorStart + (from - start) * minor / major : minorStart;
        steps.dMinor = major != 0 ? minor / major : 0.0;
        steps.t0 = major != 0 ? (from - start) / major : 0.0;
        steps.dt = major != 0 ? 1.0 / major : 0.0;
        s.line(s, a, b, steps);
        return countLinePixels(s, steps);
    }
    uint64_t covered = 0;
    for (double c = from; c <= to; c += 1.0) {
        const double t = major != 0 ? std::clamp((c - start) / major, 0.0, 1.0) : 0.0;
        const double m = major != 0 ? minorStart + (c - start) * minor / major : minorStart;
        const int other = static_cast<int>(std::ceil(m - 0.5));
        const int step = static_cast<int>(c);
        if (shadeLinePixel(s, a, b, static_cast<float>(t), xMajor ? step : other, xMajor ? other : step)) ++covered;
    }
    return covered;
}

// A point is the one-pixel square around it: it lights (ceil(x - 0.5), ceil(y - 0.5)).
uint64_t rasterisePoint(const RasterState& s, const RasterVertex& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return 0;
    const double px = std::ceil(static_cast<double>(v.x) - 0.5), py = std::ceil(static_cast<double>(v.y) - 0.5);
    if (px < s.viewport.left || px >= s.viewport.right || py < s.viewport.top || py >= s.viewport.bottom) return 0;
    Fragment f;
    f.z = quantiseDepth(s, v.z);
    f.r = v.r;
    f.g = v.g;
    f.b = v.b;
    f.a = v.a;
    f.fog = v.fog;
    f.u = v.u;
    f.v = v.v;
    shadeFragment(s, f, static_cast<int>(px), static_cast<int>(py));
    return 1;
}

}  // namespace display
