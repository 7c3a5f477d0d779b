// The scale shared by the object reader, the scene reader and motion: one unit of a
// LightWave file is 100 of the model units the engine draws in. And the margin by which an
// image map's size is widened, so that a surface's outermost points land just inside its map.
#pragma once

inline constexpr double kFileToModel = 100.0;
inline constexpr double kMapMargin = 1.01;
