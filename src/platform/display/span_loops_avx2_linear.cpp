// The AVX2 build's loops of bilinear spans and lines.
#include "platform/display/span_avx2_begin.h"

namespace display {

template <>
void addAvx2Loops<TexMode::Linear>(LoopTables& tables) {
    addLoopsOf<TexMode::Linear>(tables);
}

}  // namespace display

#include "platform/display/span_avx2_end.h"
