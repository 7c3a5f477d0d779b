// The AVX2 build's loops of untextured spans and lines.
#include "platform/display/span_avx2_begin.h"

namespace display {

template <>
void addAvx2Loops<TexMode::None>(LoopTables& tables) {
    addLoopsOf<TexMode::None>(tables);
}

}  // namespace display

#include "platform/display/span_avx2_end.h"
