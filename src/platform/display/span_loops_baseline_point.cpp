// The baseline (SSE2) build's loops of point-sampled spans and lines.
#include "platform/display/span_table.h"

namespace display {

template <>
void addBaselineLoops<TexMode::Point>(LoopTables& tables) {
    addLoopsOf<TexMode::Point>(tables);
}

}  // namespace display
