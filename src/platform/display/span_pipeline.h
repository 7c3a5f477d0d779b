// The fast pixel paths: span and line loops specialised at compile time for one key (texture
// filter, colour interpolation, perspective, fog, depth mode, blend mode), drawing into a
// 32-bit target, built for the baseline instruction set and for AVX2. Draws whose states fall
// outside the keys (alpha test, 16-bit targets, other blend factors or stage arguments) take
// the reference path, which every loop matches bit for bit.
#pragma once

#include <array>

#include "platform/display/raster_state.h"
#include "platform/display/span_key.h"

namespace display {

// The loops of one instruction set, indexed by packKey; null where a key is never chosen.
struct LoopTables {
    std::array<SpanFn, kSpanKeyCount> spans{};
    std::array<LineFn, kSpanKeyCount> lines{};
};

// Fill in the loops of every key of one texture mode (span_loops_baseline_*.cpp and
// span_loops_avx2_*.cpp). The AVX2 loops may only run where the processor has AVX2.
template <TexMode Tex>
void addBaselineLoops(LoopTables& tables);
template <TexMode Tex>
void addAvx2Loops(LoopTables& tables);

bool processorHasAvx2();

// Fills s.spans and s.line with the loops of `path` (Baseline or Avx2) specialised for its
// states, or leaves them null when the states need the reference path (or `path` is Reference).
void chooseFastPath(RasterState& s, RasterPath path);

}  // namespace display
