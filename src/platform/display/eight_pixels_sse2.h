// The baseline build has no step of eight pixels: its quad loops go four pixels at a time
// (kEightLanes is false, so nothing of this is ever asked for). Included through span_quads.h.
#pragma once

#include "platform/display/span_key.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

template <TexMode Tex, bool Gouraud, bool Persp, bool Fog, DepthMode Depth, BlendMode Blend>
struct EightPixels {};

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
