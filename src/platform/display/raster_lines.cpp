// One-pixel lines (column or row stepping, end pixel included) and one-pixel points.
#include <algorithm>
#include <cmath>

#include "platform/display/raster_state.h"
#include "platform/display/reference_path.h"

namespace display {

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
    LineSteps steps;
    steps.count = static_cast<int>(to - from) + 1;
    steps.xMajor = xMajor;
    steps.major0 = static_cast<int>(from);
    steps.minor0 = major != 0 ? minorStart + (from - start) * minor / major : minorStart;
    steps.dMinor = major != 0 ? minor / major : 0.0;
    steps.t0 = major != 0 ? (from - start) / major : 0.0;
    steps.dt = major != 0 ? 1.0 / major : 0.0;
    return s.line ? s.line(s, a, b, steps) : referenceLine(s, a, b, steps);
}

// A point is the one-pixel square around it: it lights (ceil(x - 0.5), ceil(y - 0.5)).
uint64_t rasterisePoint(const RasterState& s, const RasterVertex& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return 0;
    const double px = std::ceil(static_cast<double>(v.x) - 0.5), py = std::ceil(static_cast<double>(v.y) - 0.5);
    if (px < s.viewport.left || px >= s.viewport.right || py < s.viewport.top || py >= s.viewport.bottom) return 0;
    referencePoint(s, v, static_cast<int>(px), static_cast<int>(py));
    return 1;
}

}  // namespace display
