// Lists of points, lines and triangles, primitive by primitive.
#include <algorithm>
#include <cmath>

#include "platform/display/raster_state.h"

namespace display {

namespace {

// Whether n placeable vertices from v can light a pixel on the rows this call writes: every
// pixel a primitive lights lies within a row of its vertices' rows.
bool reachesRows(const RasterState& s, const RasterVertex* v, int n) {
    float top = v[0].y, bottom = v[0].y;
    for (int i = 1; i < n; ++i) {
        top = std::min(top, v[i].y);
        bottom = std::max(bottom, v[i].y);
    }
    return bottom >= static_cast<float>(s.rowTop) - 1.0f && top <= static_cast<float>(s.rowBottom) + 1.0f;
}

bool allPlaceable(const RasterVertex* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!placeable(v[i])) return false;
    return true;
}

uint64_t rasteriseTriangles(const RasterState& s, const RasterVertex* v, int count) {
    uint64_t covered = 0;
    int p = 0;
    // Two at a time: quads come as two triangles, which may be drawn as one.
    for (; p + 1 < count; p += 2) {
        const RasterVertex* pair = v + 3 * p;
        if (allPlaceable(pair, 6)) {
            if (reachesRows(s, pair, 6)) covered += rasteriseTrianglePair(s, pair);
            continue;
        }
        for (int t = 0; t < 2; ++t) {
            const RasterVertex* one = pair + 3 * t;
            if (allPlaceable(one, 3) && reachesRows(s, one, 3)) covered += rasteriseTriangle(s, one[0], one[1], one[2]);
        }
    }
    if (p < count) {
        const RasterVertex* last = v + 3 * p;
        if (allPlaceable(last, 3) && reachesRows(s, last, 3)) covered += rasteriseTriangle(s, last[0], last[1], last[2]);
    }
    return covered;
}

}  // namespace

bool placeable(const RasterVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.rhw);
}

uint64_t rasteriseList(const RasterState& s, PrimitiveType type, const RasterVertex* v, int primitives) {
    uint64_t covered = 0;
    switch (type) {
        case PrimitiveType::TriangleList:
            return rasteriseTriangles(s, v, primitives);
        case PrimitiveType::LineList:
            for (int p = 0; p < primitives; ++p) {
                const RasterVertex* line = v + 2 * p;
                if (allPlaceable(line, 2) && reachesRows(s, line, 2)) covered += rasteriseLine(s, line[0], line[1]);
            }
            return covered;
        case PrimitiveType::PointList:
            for (int p = 0; p < primitives; ++p)
                if (placeable(v[p]) && reachesRows(s, v + p, 1)) covered += rasterisePoint(s, v[p]);
            return covered;
    }
    return covered;
}

}  // namespace display
