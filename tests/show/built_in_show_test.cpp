// The built-in show played frame by frame on the software device, from the generated folder:
// the station after the opening fade, the scrollers over the forms, black after the last fade.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "stage/show_stage.h"
#include "stage/display_settings.h"
#include "director/demo.h"
#include "generated_show.h"
#include "platform/display/device.h"
#include "geometry/lens_flare.h"
#include "show/script.h"

namespace {

struct FrameStats {
    double meanBrightness = 0;  // 0..255, over all three channels
    int maxChannel = 0;
};

class BuiltInShow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(showtest::sharedShow().empty());
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        folder_ = std::make_unique<showtest::WorkingFolder>(showtest::sharedShow());
    }
    void TearDown() override {
        demo_.reset();
        stage_.reset();
        folder_.reset();
    }

    // Loads a script the way the player does, on a fresh device drawing through `path` with
    // `threads` threads (0: the device's choice) at width x height.
    bool start(const std::string& script, display::RasterPath path = display::RasterPath::Auto, int threads = 0,
               int width = 640, int height = 480) {
        demo_.reset();
        stage_.reset();
        DisplaySettings settings;
        settings.fullscreen = false;
        settings.rasterPath = path;
        settings.threads = threads;
        settings.width = width;
        settings.height = height;
        stage_ = ShowStage::create(settings, display::Format::X8R8G8B8);
        if (!stage_) return false;
        demo_ = std::make_unique<Demo>();
        demo_->setScript(script);
        demo_->flareClock = flareClock_;
        demo_->takeSurroundings(stage_->surroundings(nullptr));
        return demo_->init();
    }

    // A 64-bit FNV-1a hash of the back buffer's pixels, row by row.
    uint64_t frameHash() {
        display::Surface* back = nullptr;
        if (display::failed(stage_->device()->getBackBuffer(&back)) || !back) return 0;
        uint64_t hash = 1469598103934665603ull;
        const uint8_t* bits = back->data();
        const size_t rowBytes = static_cast<size_t>(back->width()) * 4;
        for (int y = 0; y < back->height(); ++y) {
            const uint8_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(back->pitch());
            for (size_t i = 0; i < rowBytes; i += 4) {
                uint32_t word;
                std::memcpy(&word, row + i, 4);
                hash = (hash ^ word) * 1099511628211ull;
            }
        }
        return hash;
    }

    uint32_t pixel(int x, int y) {
        display::Surface* back = nullptr;
        if (display::failed(stage_->device()->getBackBuffer(&back)) || !back) return 0xDEADBEEF;
        return back->readPixel(x, y);
    }

    FrameStats stats(int top = 0, int bottom = 480) {
        FrameStats s;
        double sum = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 640; ++x) {
                uint32_t p = pixel(x, y);
                int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                sum += r + g + b;
                s.maxChannel = std::max({s.maxChannel, r, g, b});
            }
        s.meanBrightness = sum / (3.0 * 640 * (bottom - top));
        return s;
    }

    std::unique_ptr<ShowStage> stage_;
    std::unique_ptr<Demo> demo_;
    FlareClock* flareClock_ = nullptr;  // null: each scene's own steady clock

private:
    std::unique_ptr<showtest::WorkingFolder> folder_;
};

TEST_F(BuiltInShow, StationShowsAfterTheOpeningFadeAndTheEndIsBlack) {
    ASSERT_TRUE(start(builtInScript())) << demo_->loadFailure;
    EXPECT_EQ(demo_->drawFrame(0), Demo::FrameStatus::Drawn);
    EXPECT_LT(stats().meanBrightness, 2.0) << "the show opens in black";
    EXPECT_EQ(demo_->drawFrame(400), Demo::FrameStatus::Drawn);
    FrameStats station = stats();
    EXPECT_GT(station.meanBrightness, 12.0);
    EXPECT_GT(station.maxChannel, 150);
    EXPECT_EQ(demo_->drawFrame(2000), Demo::FrameStatus::Drawn);
    EXPECT_GT(stats().meanBrightness, 8.0);
    EXPECT_EQ(demo_->drawFrame(5310), Demo::FrameStatus::Drawn);
    EXPECT_EQ(stats().maxChannel, 0) << "black after the final fade";
    EXPECT_EQ(demo_->drawFrame(5320), Demo::FrameStatus::ExitTimeReached);
}

// The scrollers are found by drawing the same frame without them: the bands where the script
// puts the second and third scroll lines change.
TEST_F(BuiltInShow, ScrollTextRowsAppearOverTheSecondScene) {
    std::string withoutScrollers;
    const std::string script = builtInScript();
    for (size_t start = 0; start < script.size();) {
        size_t end = script.find("\r\n", start) + 2;
        std::string line = script.substr(start, end - start);
        if (line.rfind("showtext skrol", 0) != 0) withoutScrollers += line;
        start = end;
    }
    const double time = 2300;
    auto bandDifferences = [&](std::vector<uint32_t>& frame) {
        frame.clear();
        demo_->drawFrame(time);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) frame.push_back(pixel(x, y));
    };
    std::vector<uint32_t> with, without;
    ASSERT_TRUE(start(script));
    bandDifferences(with);
    ASSERT_TRUE(start(withoutScrollers));
    bandDifferences(without);
    struct Band {
        const char* name;
        int top, bottom;
    };
    // Second line: y 0.2, height 0.4; third line: y 0.7, height 0.2 (fractions of 480).
    for (const Band& band : {Band{"second line", 96, 288}, Band{"third line", 336, 432}}) {
        SCOPED_TRACE(band.name);
        int changed = 0;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = 0; x < 640; ++x) changed += with[size_t(y) * 640 + x] != without[size_t(y) * 640 + x];
        EXPECT_GT(changed, 640 * (band.bottom - band.top) / 20);
    }
}

// The tour loads every kind of resource (key sets, keyed and alpha pictures, a render target,
// a text file, a stream) and plays to its exit, ending in black.
TEST_F(BuiltInShow, TourScriptPlaysToItsExit) {
    ASSERT_TRUE(start(showtest::readFile(SHOWREEL_SOURCE_DIR "/examples/tour.script"))) << demo_->loadFailure;
    for (double t = 0; t < 990; t += 45) EXPECT_EQ(demo_->drawFrame(t), Demo::FrameStatus::Drawn) << t;
    EXPECT_EQ(demo_->drawFrame(450), Demo::FrameStatus::Drawn);
    EXPECT_GT(stats().maxChannel, 150);
    EXPECT_EQ(demo_->drawFrame(995), Demo::FrameStatus::Drawn);
    EXPECT_EQ(stats().maxChannel, 0);
    EXPECT_EQ(demo_->drawFrame(1000), Demo::FrameStatus::ExitTimeReached);
}

// A clock that reads what the test sets, so that every path's lens flares fade alike.
class SetClock : public FlareClock {
public:
    double milliseconds() override { return now; }
    double now = 0.0;
};

// The whole show at 50 times, drawn through the reference path and through each fast path the
// processor runs: every frame the same, byte for byte.
TEST_F(BuiltInShow, EveryPathDrawsTheSameFrames) {
    SetClock clock;
    flareClock_ = &clock;
    std::vector<display::RasterPath> paths = {display::RasterPath::Reference, display::RasterPath::Baseline};
    if (display::resolveRasterPath(display::RasterPath::Avx2) == display::RasterPath::Avx2)
        paths.push_back(display::RasterPath::Avx2);
    std::vector<std::vector<uint32_t>> reference;
    for (display::RasterPath path : paths) {
        SCOPED_TRACE(display::rasterPathName(path));
        ASSERT_TRUE(start(builtInScript(), path)) << demo_->loadFailure;
        ASSERT_EQ(stage_->device()->rasterPath(), path);
        clock.now = 0.0;
        for (int k = 0; k < 50; ++k) {
            const double time = 5310.0 * k / 49;
            clock.now = time * 50.0;
            ASSERT_EQ(demo_->drawFrame(time), Demo::FrameStatus::Drawn) << time;
            std::vector<uint32_t> frame;
            frame.reserve(640 * 480);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) frame.push_back(pixel(x, y));
            if (path == display::RasterPath::Reference) {
                reference.push_back(std::move(frame));
                continue;
            }
            size_t differing = 0, first = 0;
            for (size_t i = frame.size(); i-- > 0;)
                if (frame[i] != reference[static_cast<size_t>(k)][i]) ++differing, first = i;
            EXPECT_EQ(differing, 0u) << "frame at " << time << ", first at (" << first % 640 << ", " << first / 640 << ")";
        }
    }
    flareClock_ = nullptr;
}

// The built-in show and the tour at 50 times each, at two sizes, drawn by one, two, three and
// eight threads: every frame the same, byte for byte.
TEST_F(BuiltInShow, EveryThreadCountDrawsTheSameFrames) {
    SetClock clock;
    flareClock_ = &clock;
    const struct {
        const char* name;
        std::string text;
        double last;  // the time of the last frame drawn
    } scripts[] = {{"built-in show", builtInScript(), 5310.0},
                   {"tour", showtest::readFile(SHOWREEL_SOURCE_DIR "/examples/tour.script"), 990.0}};
    const struct {
        int width, height;
    } sizes[] = {{640, 480}, {1440, 1080}};
    for (const auto& script : scripts) {
        for (const auto& size : sizes) {
            std::vector<uint64_t> oneThread;
            for (int threads : {1, 2, 3, 8}) {
                SCOPED_TRACE(::testing::Message() << script.name << " at " << size.width << "x" << size.height << " on "
                                                  << threads << " thread(s)");
                ASSERT_TRUE(start(script.text, display::RasterPath::Auto, threads, size.width, size.height))
                    << demo_->loadFailure;
                ASSERT_EQ(stage_->device()->threads(), threads);
                for (int k = 0; k < 50; ++k) {
                    const double time = script.last * k / 49;
                    clock.now = time * 50.0;
                    ASSERT_EQ(demo_->drawFrame(time), Demo::FrameStatus::Drawn) << time;
                    if (threads == 1) oneThread.push_back(frameHash());
                    else EXPECT_EQ(frameHash(), oneThread[static_cast<size_t>(k)]) << "frame at " << time;
                }
            }
        }
    }
    flareClock_ = nullptr;
}

}  // namespace
