// The main loop: frames back to back whenever no message is waiting, timed by a millisecond
// clock turned into DemoTime.
//
// The first frame is drawn at DemoTime 0.0. After each frame the clock is read, the elapsed
// milliseconds since the previous reading (a signed 32-bit difference, so a wrap of the
// counter gives a small positive step) times 0.02 are added to DemoTime, and the frame is
// presented. One DemoTime unit is 1/20 s.
#pragma once

#include <cstdint>

#include "platform/display/device.h"
#include "platform/display/vertex_batch.h"
#include "platform/window/clock.h"
#include "platform/window/message.h"
#include "stage/show.h"

constexpr double kDemoTicksPerMillisecond = 0.02;

// Milliseconds from `last` to `now` on a wrapping 32-bit counter.
int32_t elapsedMilliseconds(uint32_t now, uint32_t last);

class MainLoop {
public:
    // device may be null: frames are then skipped.
    MainLoop(Show& show, display::Device* device, windowing::Clock& clock);

    // Batches that must hold their lock after every frame. A frame that leaves one without
    // it ends the loop like a device that cannot be made: exit code 0 and a message.
    void watchBatches(const VertexBatch* primary, const VertexBatch* secondary);

    // Takes the first clock reading; call just before the first frame.
    void start();
    // One frame: draws it at the current DemoTime, advances the time by the clock, presents.
    // A show that asks to end returns that request before anything is presented.
    FrameResult frameTick();
    // Runs until a message asks to quit (exit code 0, no message) or a frame asks to end the
    // process (its request is returned). Calls start() itself.
    FrameResult run(windowing::MessageSource& messages);

    double demoClock() const { return demoClock_; }

private:
    Show& show_;
    display::Device* device_;
    windowing::Clock& clock_;
    const VertexBatch* watched_[2] = {nullptr, nullptr};
    double demoClock_ = 0.0;
    uint32_t lastTickMs_ = 0;
};

// The window procedure: true when the message asks the loop to quit (destroy, or Escape
// pressed). Every other message is swallowed.
bool windowProc(const windowing::Message& message);
