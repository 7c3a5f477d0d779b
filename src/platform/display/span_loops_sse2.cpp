// The span and line loops for the baseline instruction set.
#include "platform/display/span_loops.h"

namespace display {

const SpanTable& spanTableSse2() { return kSpanTable; }

}  // namespace display
