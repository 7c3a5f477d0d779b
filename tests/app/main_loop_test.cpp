/*
 * Checks how MainLoop turns clock readings and window messages into frames, presents and an
 * ending. The tests drive it either by hand, with start and then one frameTick per frame, or
 * through run, which takes its turns from a scripted message queue. A virtual clock stands in for
 * real time, so frame times are exact numbers. The recording show notes the time it is handed, and
 * the device's present counter tells which frames were carried through to the display.
 */
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

#include "stage/main_loop.h"
#include "platform/display/device.h"
#include "platform/window/clock.h"

namespace {

using windowing::Key;
using windowing::Message;
using windowing::MessageKind;

// Records the time of every frame; asks to end the process at a chosen frame.
class RecordingShow : public Show {
public:
    std::vector<double> times;
    int endAtFrame = -1;  // index of the frame that ends the process
    int endCode = 1;

    bool init(const ShowSurroundings&) override { return true; }
    FrameResult frame(double demoTime) override {
        times.push_back(demoTime);
        // The time is pushed first, so size minus one is this frame's index from zero, and the
        // ending frame is in times too. The default -1 never matches, as the index is at least 0.
        if (static_cast<int>(times.size()) - 1 == endAtFrame) return FrameResult::endWith(endCode);
        return FrameResult::carryOn();
    }
};

// One entry per loop turn: a message, or nothing waiting (the loop then draws a frame).
class ScriptedMessages : public windowing::MessageSource {
public:
    std::deque<std::optional<Message>> turns;
    bool peekMessage(Message* message) override {
        // A used-up script reports no message for good, so a run needs an Escape in its turns or a
        // show that ends it.
        if (turns.empty()) return false;
        const std::optional<Message> next = turns.front();
        // The entry is removed even when it is empty, so it stands for one turn; left in place it
        // would hide the entries behind it.
        turns.pop_front();
        if (!next) return false;
        *message = *next;
        return true;
    }
};

// Members are built in this order: loop takes the show, the device and the clock, so it must stay
// last.
struct LoopFixture : ::testing::Test {
    display::Device device{display::DeviceOptions{}};
    windowing::VirtualClock clock;
    RecordingShow show;
    MainLoop loop{show, &device, clock};
};

struct ClockCase {
    const char* name;
    uint32_t startMs;
    std::vector<uint32_t> readings;  // the clock after each frame
    std::vector<double> frameTimes;  // DemoTime of each frame, one more than readings
};

TEST_F(LoopFixture, DemoTimeFollowsTheMillisecondClock) {
    // The expected times rest on 0.02 per millisecond: 7 to 57 is 50 ms and adds 1.0. In the wrap
    // case 0x100 minus 0xFFFFFF00 is 512 in unsigned 32-bit arithmetic, which gives 10.24.
    const ClockCase cases[] = {
        {"first frame at zero, 1000 ms add 20", 0, {1000}, {0.0, 20.0}},
        {"steps add up", 7, {57, 107, 1107}, {0.0, 1.0, 2.0, 22.0}},
        {"no time passes", 300, {300}, {0.0, 0.0}},
        {"counter wraps", 0xFFFFFF00u, {0x00000100u}, {0.0, 512 * 0.02}},
        {"wrap lands exactly on zero", 0xFFFFFFFFu, {0u}, {0.0, 0.02}},
    };
    for (const ClockCase& c : cases) {
        RecordingShow recorder;
        windowing::VirtualClock virtualClock(c.startMs);
        MainLoop caseLoop(recorder, &device, virtualClock);
        caseLoop.start();
        for (uint32_t reading : c.readings) {
            virtualClock.set(reading);
            caseLoop.frameTick();
        }
        // A tick hands over the time reached so far and only then adds the elapsed milliseconds,
        // so one more tick is needed to bring out the last reading.
        caseLoop.frameTick();
        ASSERT_EQ(recorder.times.size(), c.frameTimes.size()) << c.name;
        for (size_t i = 0; i < c.frameTimes.size(); ++i)
            EXPECT_NEAR(recorder.times[i], c.frameTimes[i], 1e-9) << c.name << ", frame " << i;
    }
}

TEST_F(LoopFixture, EveryFrameIsPresentedOnce) {
    loop.start();
    for (int i = 0; i < 3; ++i) loop.frameTick();
    EXPECT_EQ(device.stats().presents, 3u);
}

TEST_F(LoopFixture, AFrameThatEndsTheProcessIsNeitherTimedNorPresented) {
    show.endAtFrame = 1;
    loop.start();
    clock.set(100);
    EXPECT_FALSE(loop.frameTick().endProcess);
    // The first tick brought the demo clock to 2.0. The second ends before its own 100 ms are
    // added, which would make it 4.0.
    clock.set(200);
    const FrameResult end = loop.frameTick();
    EXPECT_TRUE(end.endProcess);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(device.stats().presents, 1u);
    EXPECT_DOUBLE_EQ(loop.demoClock(), 2.0);
}

TEST(MainLoopWithoutDevice, DrawsNothing) {
    RecordingShow show;
    windowing::VirtualClock clock;
    MainLoop loop(show, nullptr, clock);
    loop.start();
    EXPECT_FALSE(loop.frameTick().endProcess);
    EXPECT_TRUE(show.times.empty());
}

TEST(WindowProc, OnlyDestroyAndEscapeQuit) {
    const struct {
        Message message;
        bool quits;
    } cases[] = {
        {{MessageKind::Destroy, Key::Other}, true},
        {{MessageKind::KeyDown, Key::Escape}, true},
        {{MessageKind::KeyDown, Key::Other}, false},
        {{MessageKind::Paint, Key::Other}, false},
        {{MessageKind::SetCursor, Key::Other}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowProc(c.message), c.quits) << static_cast<int>(c.message.kind);
}

TEST_F(LoopFixture, RunDrawsAFrameWheneverNoMessageWaitsUntilEscape) {
    ScriptedMessages messages;
    messages.turns = {std::nullopt,
                      Message{MessageKind::KeyDown, Key::Other},
                      Message{MessageKind::Paint, Key::Other},
                      std::nullopt,
                      std::nullopt,
                      Message{MessageKind::KeyDown, Key::Escape},
                      std::nullopt};
    const FrameResult end = loop.run(messages);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.message, nullptr);
    EXPECT_EQ(show.times.size(), 3u);
    EXPECT_EQ(device.stats().presents, 3u);
    // The last empty turn is still queued, which is why three frames were drawn and not four.
    EXPECT_EQ(messages.turns.size(), 1u) << "the loop must stop at Escape";
}

TEST_F(LoopFixture, RunReturnsTheExitCodeAShowAsksFor) {
    ScriptedMessages messages;  // never a message: frames back to back
    show.endAtFrame = 4;
    show.endCode = 1;
    const FrameResult end = loop.run(messages);
    EXPECT_TRUE(end.endProcess);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(show.times.size(), 5u);
    EXPECT_EQ(device.stats().presents, 4u);
}

TEST_F(LoopFixture, ABatchLeftWithoutItsLockEndsTheLoopLikeAMissingDevice) {
    VertexBatch unlocked;  // never created: nothing may be written through it
    VertexBatch fine;
    fine.capacity = 3;
    ASSERT_TRUE(fine.create(&device));
    // One usable batch beside the unlocked one shows that a single bad batch is enough. The show
    // never asks to end here, so the ending comes from the loop itself.
    loop.watchBatches(&fine, &unlocked);
    loop.start();
    const FrameResult end = loop.frameTick();
    EXPECT_TRUE(end.endProcess);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_NE(end.message, nullptr);
    EXPECT_EQ(device.stats().presents, 0u);
}

}  // namespace
