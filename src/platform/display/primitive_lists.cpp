// Lists of points, lines and triangles, primitive by primitive.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/display/raster_state.h"

namespace display {

namespace {

// x, y, z and rhw of a vertex: v - v is 0 exactly when v is finite, and a sum of such
// differences is 0 exactly when every one is.
inline __m128 placeError(const RasterVertex& v) {
    static_assert(offsetof(RasterVertex, rhw) == offsetof(RasterVertex, x) + 3 * sizeof(float));
    const __m128 place = _mm_loadu_ps(&v.x);
    return _mm_sub_ps(place, place);
}

inline bool noPlaceError(__m128 error) { return _mm_movemask_ps(_mm_cmpeq_ps(error, _mm_setzero_ps())) == 0xF; }

bool allPlaceable(const RasterVertex* v, int n) {
    __m128 error = placeError(v[0]);
    for (int i = 1; i < n; ++i) error = _mm_add_ps(error, placeError(v[i]));
    return noPlaceError(error);
}

// Which primitives a list draws: those whose vertices can all be placed, and, when the rows
// each spans are given, only those that can reach the rows this call writes (every pixel a
// primitive lights lies within a row of its vertices' rows).
class Selection {
public:
    Selection(const RasterState& s, const RasterVertex* v, const RowRange* ranges, int perPrimitive)
        : v_(v), ranges_(ranges), per_(perPrimitive), top_(static_cast<float>(s.rowTop) - 1.0f),
          bottom_(static_cast<float>(s.rowBottom) + 1.0f) {}

    bool drawn(int p) const {
        if (!ranges_) return allPlaceable(v_ + per_ * p, per_);
        const RowRange& r = ranges_[p];  // empty when a vertex cannot be placed
        return r.bottom >= top_ && r.top <= bottom_ && r.top <= r.bottom;
    }

private:
    const RasterVertex* v_;
    const RowRange* ranges_;
    int per_;
    float top_, bottom_;
};

uint64_t rasteriseTriangles(const RasterState& s, const RasterVertex* v, int count, const Selection& selection) {
    uint64_t covered = 0;
    for (int p = 0; p < count; ++p) {
        const RasterVertex* t = v + 3 * p;
        if (!selection.drawn(p)) continue;
        // Two at a time where both are drawn: quads come as two triangles, which may be drawn
        // as one.
        if ((p & 1) == 0 && p + 1 < count && selection.drawn(p + 1)) {
            covered += rasteriseTrianglePair(s, t);
            ++p;
            continue;
        }
        covered += rasteriseTriangle(s, t[0], t[1], t[2]);
    }
    return covered;
}

}  // namespace

bool placeable(const RasterVertex& v) { return noPlaceError(placeError(v)); }

RowRange rowRangeOf(const RasterVertex* v, int n) {
    if (!allPlaceable(v, n)) return RowRange{INFINITY, -INFINITY};
    RowRange r{v[0].y, v[0].y};
    float farthest = 0.0f;
    for (int i = 0; i < n; ++i) {
        r.top = std::min(r.top, v[i].y);
        r.bottom = std::max(r.bottom, v[i].y);
        farthest = std::max({farthest, std::fabs(v[i].x), std::fabs(v[i].y)});
    }
    if (n == 2 && farthest > kLineRowsExactTo) return RowRange{-INFINITY, INFINITY};
    return r;
}

uint64_t rasteriseList(const RasterState& s, PrimitiveType type, const RasterVertex* v, int primitives,
                       const RowRange* ranges) {
    uint64_t covered = 0;
    switch (type) {
        case PrimitiveType::TriangleList:
            return rasteriseTriangles(s, v, primitives, Selection(s, v, ranges, 3));
        case PrimitiveType::LineList: {
            const Selection selection(s, v, ranges, 2);
            for (int p = 0; p < primitives; ++p)
                if (selection.drawn(p)) covered += rasteriseLine(s, v[2 * p], v[2 * p + 1]);
            return covered;
        }
        case PrimitiveType::PointList: {
            const Selection selection(s, v, ranges, 1);
            for (int p = 0; p < primitives; ++p)
                if (selection.drawn(p)) covered += rasterisePoint(s, v[p]);
            return covered;
        }
    }
    return covered;
}

}  // namespace display
