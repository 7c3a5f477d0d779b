#pragma once
// Procedural meshes for the show's scenes. Every closed shape shows its outside.

#include "lwob.h"

namespace content {

// A flat grid of cols x rows cells spanning `across` and `along` from `origin`, facing `normal`.
Mesh grid(Vec origin, Vec across, Vec along, int cols, int rows, Vec normal);
// An axis-aligned box with its centre at `centre`; each face split into n x n cells.
Mesh box(Vec centre, Vec size, int cells = 1);
Mesh sphere(Vec centre, double radius, int segments, int rings);
// A ring around the y axis: tube radius `minor` at distance `major` from the centre.
Mesh torus(Vec centre, double major, double minor, int segments, int sides);
// A twenty-sided crystal, optionally stretched along y.
Mesh crystal(Vec centre, double radius, double stretch = 1.0);
// Lines of latitude and longitude of a sphere (two-point polygons only).
Mesh wireGlobe(Vec centre, double radius, int meridians, int parallels, int steps);
// A straight line of `segments` two-point polygons.
Mesh wireLine(Vec from, Vec to, int segments);

}  // namespace content
