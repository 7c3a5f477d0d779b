// The transport keys of the preview player, pressed as messages: the frame time they give,
// where the music is afterwards, what is drawn.
#include <cmath>

#include "director/music_player.h"
#include "preview_fixture.h"
#include "preview/time_overlay.h"

namespace previewtest {
namespace {

using windowing::kCtrl;
using windowing::kShift;

const std::string kMusicShow =
    "loadscene room room.lws\nloadstream tone.wav\nplaymusic 0\nplayscene room 0 1 0\n";

std::vector<int16_t> renderMusic(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    audio::renderMusic(out.data(), frames);
    return out;
}

TEST_F(PreviewTest, KeysMoveTheFrameTimeAndTheMusicFollows) {
    PreviewPlayer& p = open(kMusicShow);
    p.tick();  // the frame at 0 starts the music
    ASSERT_NE(p.demo().music, nullptr);
    const audio::Handle stream = p.demo().music->stream;

    struct Step {
        const char* name;
        Key key;                 // Key::Other: no key, only the clock moves
        unsigned modifiers;
        uint32_t clockMs;        // the clock moves this far, then one tick
        double time;             // the frame time after the step
        bool paused;
        bool musicAtTime;        // the music is at the frame time (it was moved there)
    };
    const Step steps[] = {
        {"one second of play", Key::Other, 0, 1000, 20, false, false},
        {"Right: 5 s on", Key::Right, 0, 0, 120, false, true},
        {"Shift Right: 1 s on", Key::Right, kShift, 0, 140, false, true},
        {"Left: 5 s back", Key::Left, 0, 0, 40, false, true},
        {"Shift Left: 1 s back", Key::Left, kShift, 0, 20, false, true},
        {"Ctrl Right while playing does nothing", Key::Right, kCtrl, 0, 20, false, false},
        {"Space pauses", Key::Space, 0, 0, 20, true, false},
        {"the clock runs, the show stays", Key::Other, 0, 2000, 20, true, false},
        {"Ctrl Right: one frame on", Key::Right, kCtrl, 0, 21, true, true},
        {"Ctrl Left: one frame back", Key::Left, kCtrl, 0, 20, true, true},
        {"Space resumes", Key::Space, 0, 500, 30, false, false},
        {"Home: the start", Key::Home, 0, 0, 0, false, true},
        {"Left at the start stays there", Key::Left, 0, 0, 0, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.key != Key::Other) press(step.key, step.modifiers);
        clock.advance(step.clockMs);
        p.tick();
        EXPECT_DOUBLE_EQ(p.time(), step.time);
        EXPECT_EQ(p.paused(), step.paused);
        EXPECT_EQ(audio::paused(), step.paused);
        if (!step.musicAtTime) continue;
        const uint64_t frame = static_cast<uint64_t>(step.time) * kFramesPerTick;
        EXPECT_EQ(audio::framePosition(stream), frame);
        if (step.paused) {
            // Paused music is silent and does not move.
            std::vector<int16_t> silence = renderMusic(200);
            EXPECT_EQ(silence, std::vector<int16_t>(400, 0));
            EXPECT_EQ(audio::framePosition(stream), frame);
        } else {
            EXPECT_EQ(renderMusic(300), soundtest::readStereo(folder.file("tone.wav"), static_cast<int64_t>(frame), 300));
        }
    }
}

// Seeks stay before the exit time; reaching it ends the run (exit code 1), or with --watch
// pauses on the last frame.
TEST_F(PreviewTest, TheExitTimeBoundsSeeksAndEndsOrPausesTheShow) {
    for (const bool watch : {false, true}) {
        SCOPED_TRACE(watch ? "watching" : "playing");
        PreviewPlayer& p = open("loadscene room room.lws\nplayscene room 0 1 0\nexit 300\n", watch);
        for (int i = 0; i < 5; ++i) press(Key::Right);
        EXPECT_DOUBLE_EQ(p.time(), 299.0);
        EXPECT_FALSE(p.tick().endProcess);
        clock.advance(100);  // two ticks on: past the exit
        EXPECT_FALSE(p.tick().endProcess);
        const FrameResult atExit = p.tick();
        EXPECT_EQ(atExit.endProcess, !watch);
        if (!watch) {
            EXPECT_EQ(atExit.exitCode, 1);
            continue;
        }
        EXPECT_TRUE(p.paused());
        EXPECT_DOUBLE_EQ(p.time(), 299.0);
        EXPECT_TRUE(p.drewLastTick());
        press(Key::Space);
    }
}

// One-shot events after a jump are what a run from the new time shows: a jump back takes
// back a key switch and a scene setting, a jump forward applies them at its first frame.
TEST_F(PreviewTest, OneShotEventsFollowJumpsBothWays) {
    PreviewPlayer& p = open("loadscene room room.lws\nloadkeys aside aside.lws\nplayscene room 0 1 0\n"
                            "switchkeys aside 100\nflaresize room 100 2.5\n");
    Scene* room = p.demo().findScene("room");
    ASSERT_NE(room, nullptr);
    // The square (blue) is in the middle of the frame with its own keys, out of it with the
    // key set's. The frame drawn is read before it is presented, through a presenter.
    struct Capture : display::Presenter {
        uint32_t centre = 0;
        void present(const display::Surface& frame) override { centre = frame.readPixel(80, 60) & 0xFFFFFF; }
    } capture;
    p.device()->setPresenter(&capture);
    const struct {
        const char* name;
        Key key;
        double time;
        bool squareInMiddle;
        double flareSize;
    } steps[] = {
        {"before the switch", Key::Other, 0, true, 1.0},
        {"a jump past it applies it", Key::Right, 100, false, 2.5},
        {"a jump back takes it back", Key::Home, 0, true, 1.0},
        {"and forward again", Key::Right, 100, false, 2.5},
        {"a second back: before it again", Key::Left, 80, true, 1.0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.key == Key::Left)
            press(Key::Left, kShift);
        else if (step.key != Key::Other)
            press(step.key);
        p.tick();
        EXPECT_DOUBLE_EQ(p.time(), step.time);
        const bool middle = (capture.centre & 0xFF) > 200;
        EXPECT_EQ(middle, step.squareInMiddle) << std::hex << capture.centre;
        EXPECT_DOUBLE_EQ(room->flareSize, step.flareSize);
    }
}

TEST_F(PreviewTest, TShowsTheTimeInACorner) {
    PreviewPlayer& p = open("loadscene room room.lws\nplayscene room 0 1 0\n");
    struct Capture : display::Presenter {
        std::vector<uint32_t> corner;
        void present(const display::Surface& frame) override {
            corner.clear();
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 120; ++x) corner.push_back(frame.readPixel(x, y) & 0xFFFFFF);
        }
    } capture;
    p.device()->setPresenter(&capture);
    press(Key::Space);
    p.tick();
    const std::vector<uint32_t> without = capture.corner;
    press(Key::T);
    EXPECT_TRUE(p.timeShown());
    p.tick();
    EXPECT_TRUE(p.drewLastTick()) << "a paused show draws again when the time is shown";
    EXPECT_NE(capture.corner, without);
    const size_t white = std::count(capture.corner.begin(), capture.corner.end(), 0xFFFFFFu);
    EXPECT_GT(white, 20u) << "the time's letters are white";
    press(Key::T);
    p.tick();
    EXPECT_EQ(capture.corner, without);
    EXPECT_EQ(TimeOverlay::text(758.0, true), "758.00 ticks  37.90 s  paused");
}

}  // namespace
}  // namespace previewtest
