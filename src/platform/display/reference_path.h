// The reference path: every pixel of a span, a line or a point worked out on
// its own by the device's rules (raster_rules.h). It draws whatever the fast
// loops do not (alpha test, 16-bit targets, unusual blends and stage
// operations) and, on a device made with RasterPath::Reference, everything: it
// is what the fast loops are checked against.
#pragma once

#include <cstdint>

#include "platform/display/raster_state.h"

namespace display {

// The pixels x0 .. x1 of row y of a triangle with planes `p`. A flat triangle's
// colour is its colour planes' base; a perspective-correct one's other planes
// are divided by the interpolated rhw.
void referenceSpan(const RasterState &s, const Planes &p, bool gouraud, bool perspective, int y,
                   int x0, int x1);

// The steps of a line from a to b; returns how many landed inside the viewport.
uint64_t referenceLine(const RasterState &s, const RasterVertex &a, const RasterVertex &b,
                       const LineSteps &steps);

// A point's one pixel (x, y), inside the viewport, with the vertex's own
// attributes.
void referencePoint(const RasterState &s, const RasterVertex &v, int x, int y);

}  // namespace display
