// The queue between capture's drawing and its encoder: order, bounded memory, a taker that
// stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "frame_queue.h"

namespace {

using Frame = FrameQueue::Frame;

void fillWith(Frame& frame, uint32_t value) { frame.assign(16, value); }

// A slow taker against a fast drawer: every frame arrives once, in order, and the drawer is
// never more than the queue's buffers ahead (no frame is held in memory beyond them).
TEST(FrameQueue, HandsEveryFrameOverInOrderWithinItsBuffers) {
    constexpr size_t kBuffers = 3;
    constexpr uint32_t kFrames = 40;
    std::vector<uint32_t> taken;
    std::set<const uint32_t*> buffersSeen;
    std::atomic<uint32_t> takenCount{0};
    FrameQueue queue(kBuffers, [&](const Frame& frame) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        EXPECT_EQ(frame, Frame(16, frame.front())) << "a frame was changed while it was queued";
        taken.push_back(frame.front());
        buffersSeen.insert(frame.data());
        ++takenCount;
        return true;
    });
    uint32_t mostAhead = 0;
    for (uint32_t n = 0; n < kFrames; ++n) {
        ASSERT_TRUE(queue.push([&](Frame& frame) {
            mostAhead = std::max(mostAhead, n - takenCount.load());
            fillWith(frame, n);
        }));
    }
    ASSERT_TRUE(queue.finish());
    ASSERT_EQ(taken.size(), kFrames);
    for (uint32_t n = 0; n < kFrames; ++n) EXPECT_EQ(taken[n], n);
    EXPECT_LE(buffersSeen.size(), kBuffers);
    EXPECT_LE(mostAhead, kBuffers);
}

// The encoder stops reading: the drawer learns it at one of its next pushes instead of
// waiting for ever, nothing more is handed over, and finishing reports the failure.
TEST(FrameQueue, ATakerThatFailsStopsThePushes) {
    std::atomic<int> calls{0};
    FrameQueue queue(2, [&](const Frame& frame) {
        ++calls;
        return frame.front() < 5;
    });
    uint32_t pushed = 0;
    while (pushed < 1000 && queue.push([&](Frame& frame) { fillWith(frame, pushed); })) ++pushed;
    EXPECT_GE(pushed, 6u);
    EXPECT_LT(pushed, 1000u) << "pushes went on after the taker failed";
    EXPECT_FALSE(queue.finish());
    EXPECT_EQ(calls.load(), 6) << "frames were handed over after the failure";
    EXPECT_FALSE(queue.push([](Frame&) { ADD_FAILURE() << "filled after finishing"; }));
}

TEST(FrameQueue, FinishingAnEmptyQueueSucceeds) {
    bool called = false;
    FrameQueue queue(2, [&](const Frame&) { return called = true; });
    EXPECT_TRUE(queue.finish());
    EXPECT_FALSE(called);
}

}  // namespace
