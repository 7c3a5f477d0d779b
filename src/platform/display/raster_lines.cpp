// One-pixel lines (column or row stepping, end pixel included) and one-pixel points.
#include <algorithm>
#include <cmath>

#include "platform/display/raster_rules.h"
#include "platform/display/raster_state.h"
#include "platform/display/reference_path.h"

namespace display {

namespace {

// Narrows the steps of a line to those that can land on the rows this call writes (all of
// them when it writes every row of the viewport). Each step's pixel stays what it is.
bool stepsOnRows(const RasterState& s, LineSteps& st) {
    if (s.rowTop <= s.viewport.top && s.rowBottom >= s.viewport.bottom) return true;
    double first = 0.0, last = st.count - 1.0;
    if (!st.xMajor) {
        first = std::max(first, s.rowTop - static_cast<double>(st.major0));
        last = std::min(last, s.rowBottom - 1.0 - st.major0);
    } else if (st.dMinor != 0.0) {
        // Row ceil(minor0 + dMinor k - 0.5) lies in [rowTop, rowBottom) only where
        // minor0 + dMinor k lies within a row of it; a step to spare on each side.
        const double a = (s.rowTop - 1.0 - st.minor0) / st.dMinor, b = (s.rowBottom + 1.0 - st.minor0) / st.dMinor;
        first = std::max(first, std::floor(std::min(a, b)) - 1.0);
        last = std::min(last, std::ceil(std::max(a, b)) + 1.0);
    }
    if (!(first <= last)) return false;
    st.first = static_cast<int>(first);
    st.count = static_cast<int>(last) + 1;
    return true;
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
    LineSteps steps;
    steps.first = 0;
    steps.count = static_cast<int>(to - from) + 1;
    steps.xMajor = xMajor;
    steps.major0 = static_cast<int>(from);
    steps.minor0 = major != 0 ? minorStart + (from - start) * minor / major : minorStart;
    steps.dMinor = major != 0 ? minor / major : 0.0;
    steps.t0 = major != 0 ? (from - start) / major : 0.0;
    steps.dt = major != 0 ? 1.0 / major : 0.0;
    if (!stepsOnRows(s, steps)) return 0;
    return s.line ? s.line(s, a, b, steps) : referenceLine(s, a, b, steps);
}

// A point is the one-pixel square around it: it lights (ceil(x - 0.5), ceil(y - 0.5)).
uint64_t rasterisePoint(const RasterState& s, const RasterVertex& v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return 0;
    const double px = std::ceil(static_cast<double>(v.x) - 0.5), py = std::ceil(static_cast<double>(v.y) - 0.5);
    if (px < s.viewport.left || px >= s.viewport.right || py < s.rowTop || py >= s.rowBottom) return 0;
    referencePoint(s, v, static_cast<int>(px), static_cast<int>(py));
    return 1;
}

namespace rules {

namespace {

// The first k in [lo, hi) where holds(k), given that it holds on a run reaching hi; hi when
// it holds nowhere.
template <typename Holds>
int firstStepWhere(int lo, int hi, Holds holds) {
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (holds(mid)) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

}  // namespace

LineRun lineRun(const RasterState &s, const LineSteps &st) {
    int begin = st.first, end = st.count;
    double lo = st.xMajor ? s.viewport.top : s.viewport.left;
    double hi = st.xMajor ? s.viewport.bottom : s.viewport.right;
    if (st.xMajor) {
        lo = std::max(lo, static_cast<double>(s.rowTop));
        hi = std::min(hi, static_cast<double>(s.rowBottom));
    } else {
        begin = std::max(begin, s.rowTop - st.major0);
        end = std::min(end, s.rowBottom - st.major0);
    }
    if (begin >= end) return {begin, begin};
    const auto above = [&](int k) { return lineMinor(st, k) > lo - 1.0; };
    const auto below = [&](int k) { return lineMinor(st, k) <= hi - 1.0; };
    if (st.dMinor >= 0.0) {
        begin = firstStepWhere(begin, end, above);
        end = firstStepWhere(begin, end, [&](int k) { return !below(k); });
    } else {
        begin = firstStepWhere(begin, end, below);
        end = firstStepWhere(begin, end, [&](int k) { return !above(k); });
    }
    return {begin, end};
}

}  // namespace rules

}  // namespace display
