// Millisecond clocks. The player reads the real clock; the tool and the tests drive a virtual
// one, so that a run can be repeated frame for frame.
#pragma once

#include <cstdint>

namespace windowing {

// A 32-bit millisecond counter. It wraps after about 49.7 days; callers take differences of
// two readings as signed 32-bit values, which stays right across a wrap.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t milliseconds() = 0;
};

// Milliseconds since the first reading of any RealClock in the process (steady, monotonic).
class RealClock : public Clock {
public:
    uint32_t milliseconds() override;
};

// A clock that only moves when told to.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(uint32_t start = 0) : now_(start) {}
    uint32_t milliseconds() override { return now_; }
    void set(uint32_t now) { now_ = now; }
    // Wraps like the real counter.
    void advance(uint32_t delta) { now_ += delta; }

private:
    uint32_t now_;
};

}  // namespace windowing
