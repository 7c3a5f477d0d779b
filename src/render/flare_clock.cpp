/*
 * Answers each time query from one process-wide clock pointer, falling back to a steady clock
 * while that pointer is null.
 */
#include "render/flare_clock.h"

#include <chrono>

namespace {

// Milliseconds of a steady clock, counted from the first reading.
class RealClock final : public FlareClock {
public:
    double milliseconds() override {
        const auto elapsed = std::chrono::steady_clock::now() - origin_;
        return std::chrono::duration<double, std::milli>(elapsed).count();
    }

private:
    std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

RealClock& realClock() {
    // Built on the first call that needs it, so its origin is that moment and not program start.
    static RealClock clock;
    return clock;
}

FlareClock* installedClock = nullptr;

}  // namespace

void setFlareClock(FlareClock* clock) { installedClock = clock; }

double flareClockMilliseconds() {
    FlareClock* clock = installedClock ? installedClock : &realClock();
    return clock->milliseconds();
}
