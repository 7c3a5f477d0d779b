// The baseline (SSE2) build's loops of untextured spans and lines.
#include "platform/display/span_table.h"

namespace display {

template <>
void addBaselineLoops<TexMode::None>(LoopTables& tables) {
    addLoopsOf<TexMode::None>(tables);
}

}  // namespace display
