// The baseline (SSE2) build's loops of bilinear spans and lines.
#include "platform/display/span_table.h"

namespace display {

template <>
void addBaselineLoops<TexMode::Linear>(LoopTables& tables) {
    addLoopsOf<TexMode::Linear>(tables);
}

}  // namespace display
