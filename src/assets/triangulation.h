// Splitting a polygon of an object file into triangles that keep its winding.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/vec3.h"

// Appends corners.size() - 2 triangles (index triples into points, in the polygon's corner
// order) to triangles. A convex polygon becomes a fan from its first corner; any other polygon
// is split by ear clipping in the plane it mostly lies in, which copes with outlines that
// visit a point twice (a hole joined to the outline by a bridge). Fewer than three corners
// give nothing. A polygon of more than 1024 corners that is not convex is split as a fan too
// (ear clipping it would take too long). Every corner index must be below points.size().
void triangulatePolygon(const std::vector<Vec3>& points, std::span<const int32_t> corners,
                        std::vector<std::array<int32_t, 3>>& triangles);
