/*
 * Runs a show frame by frame: waiting messages are taken first, and a frame is drawn only when
 * none is left. Each frame is drawn at the time built up by the frames before it and the clock is
 * read after drawing, so a slow frame pushes the next one further ahead.
 */
#include "stage/main_loop.h"

// For example, last 0xFFFFFFF0 and now 0x00000010 give 32.
int32_t elapsedMilliseconds(uint32_t now, uint32_t last) {
    // Unsigned subtraction wraps; reading the result as signed gives the short step across a
    // wrap of the counter.
    return static_cast<int32_t>(now - last);
}

MainLoop::MainLoop(Show& show, display::Device* device, windowing::Clock& clock)
    : show_(show), device_(device), clock_(clock) {}

void MainLoop::watchBatches(const VertexBatch* primary, const VertexBatch* secondary) {
    watched_[0] = primary;
    watched_[1] = secondary;
}

void MainLoop::start() { lastTickMs_ = clock_.milliseconds(); }

FrameResult MainLoop::frameTick() {
    // The time stands still as well, while run goes on taking messages.
    if (!device_) return FrameResult::carryOn();
    const FrameResult result = show_.frame(demoClock_);
    if (result.endProcess) return result;
    for (const VertexBatch* batch : watched_) {
        if (batch && !batch->isWritable())
            return FrameResult::endWith(0, "a vertex buffer could not be locked again");
    }
    // Read once and kept as the next starting point, so no time is lost between frames. A step of
    // 50 ms adds 1.0.
    const uint32_t now = clock_.milliseconds();
    demoClock_ += elapsedMilliseconds(now, lastTickMs_) * kDemoTicksPerMillisecond;
    lastTickMs_ = now;
    device_->present();  // a failed present is ignored: the next frame tries again
    return FrameResult::carryOn();
}

FrameResult MainLoop::run(windowing::MessageSource& messages) {
    start();
    for (;;) {
        windowing::Message message;
        if (messages.peekMessage(&message)) {
            if (windowProc(message)) return FrameResult::endWith(0);
            continue;
        }
        const FrameResult result = frameTick();
        if (result.endProcess) return result;
    }
}

bool windowProc(const windowing::Message& message) {
    switch (message.kind) {
        case windowing::MessageKind::Destroy:
            return true;
        case windowing::MessageKind::KeyDown:
            return message.key == windowing::Key::Escape;
        case windowing::MessageKind::Paint:
        case windowing::MessageKind::SetCursor:
            return false;  // the window repaints and sets its cursor itself
    }
    return false;
}
