// Opens an AVX2 build of span loops (span_loops_avx2_*.cpp; span_avx2_end.h closes it). Every
// header whose inline functions the rest of the program shares comes first, built for the
// baseline instruction set; only what follows, the loops in their own namespace, is built for
// AVX2.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/display/pixel_formats.h"
#include "platform/display/raster_rules.h"
#include "platform/display/raster_state.h"
#include "platform/display/shifted_texels.h"
#include "platform/display/span_inline.h"
#include "platform/display/span_key.h"
#include "platform/display/span_pipeline.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#undef SHOWREEL_SPAN_ISA
#define SHOWREEL_SPAN_ISA avx2
#define SHOWREEL_LANES_AVX2 1
#include "platform/display/span_table.h"
