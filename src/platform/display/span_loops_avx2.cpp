// The span and line loops for processors with AVX2: the same loops, with four pixels' 16-bit
// lanes in one register. Only what this file defines is built for AVX2; the library headers
// come first, so none of their inline functions is.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/display/pixel_formats.h"
#include "platform/display/raster_rules.h"
#include "platform/display/raster_state.h"
#include "platform/display/shifted_texels.h"
#include "platform/display/span_pipeline.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define SHOWREEL_SPAN_ISA avx2
#define SHOWREEL_LANES_AVX2 1
#include "platform/display/span_loops.h"

namespace display {

const SpanTable& spanTableAvx2() { return kSpanTable; }

}  // namespace display

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
