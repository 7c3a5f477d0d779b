// The AVX2 build's loops of point-sampled spans and lines.
#include "platform/display/span_avx2_begin.h"

namespace display {

template <>
void addAvx2Loops<TexMode::Point>(LoopTables& tables) {
    addLoopsOf<TexMode::Point>(tables);
}

}  // namespace display

#include "platform/display/span_avx2_end.h"
