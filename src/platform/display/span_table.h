// The loop tables of one instruction set, filled a texture mode at a time (one source file
// each, so the builds of the loops run side by side): the span loop of every key the triangle
// setup can choose (spanKeyChosen) and the line loop of every key lines use (lineKeyChosen);
// null elsewhere.
#pragma once

#include <utility>

#include "platform/display/line_loop.h"
#include "platform/display/span_key.h"
#include "platform/display/span_loops.h"
#include "platform/display/span_pipeline.h"

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

template <int I>
constexpr SpanFn spanLoopOf() {
    constexpr SpanKey k = unpackKey(I);
    if constexpr (!spanKeyChosen(k)) return nullptr;
    else return &SpanLoop<k.tex, k.gouraud, k.perspective, k.fog, k.depth, k.blend>::span;
}

template <int I>
constexpr LineFn lineLoopOf() {
    constexpr SpanKey k = unpackKey(I);
    if constexpr (!lineKeyChosen(k)) return nullptr;
    else return &LineLoop<k.tex, k.fog, k.depth, k.blend>::line;
}

// The keys of one texture mode are one run of the packed keys (the texture mode is packed
// first), from packKey({Tex}).
template <TexMode Tex, int... I>
void addLoopsOf(LoopTables& tables, std::integer_sequence<int, I...>) {
    constexpr int first = packKey(SpanKey{Tex});
    static_assert(unpackKey(first).tex == Tex && unpackKey(first + kSpanKeyCount / kTexModes - 1).tex == Tex);
    ((tables.spans[first + I] = spanLoopOf<first + I>()), ...);
    ((tables.lines[first + I] = lineLoopOf<first + I>()), ...);
}

template <TexMode Tex>
void addLoopsOf(LoopTables& tables) {
    addLoopsOf<Tex>(tables, std::make_integer_sequence<int, kSpanKeyCount / kTexModes>{});
}

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
