#include "platform/window/clock.h"

#include <chrono>

namespace windowing {

uint32_t RealClock::milliseconds() {
    using std::chrono::steady_clock;
    static const steady_clock::time_point origin = steady_clock::now();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - origin).count();
    // Truncation to 32 bits is the counter's wrap.
    return static_cast<uint32_t>(static_cast<uint64_t>(elapsed));
}

}  // namespace windowing
