// showreel-tool play: the player with a script file, full screen or in a window, from any
// time of the timeline.
//
// It runs exactly as the player does (real clock, real audio output, the same exit codes:
// 0 after Escape or closing the window, 1 at the script's exit time or on a load failure);
// the only difference is that the clock starts at --start, so the frame executor makes the
// music join at that point as it does for any late first frame.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/device_setup.h"
#include "app/display_settings.h"
#include "app/main_loop.h"
#include "app/show.h"
#include "commands.h"
#include "director/demo.h"
#include "platform/audio/audio.h"
#include "platform/window/clock.h"
#include "platform/window/window.h"
#include "tool_options.h"
#include "tool_session.h"

namespace {

const CommandText kPlay = {
    "play",
    "play [--window] [--start T] [--script FILE] [--data DIR] [--size WxH] [--raster PATH]",
    "Plays the show as the player does, until Escape, closing the window or the exit time.\n"
    "  --window            a window of the screen size instead of full screen\n"
    "  --start T           start at DemoTime T (default 0); the music joins at that point\n"
    "  --script FILE, --data DIR, --size WxH, --raster PATH   as for render\n"};

// The Demo seen through a clock that starts at `start` instead of 0.
class LateStartShow : public Show {
public:
    LateStartShow(Demo& demo, double start) : demo_(demo), start_(start) {}
    bool init(const ShowSurroundings& surroundings) override { return demo_.init(surroundings); }
    FrameResult frame(double demoTime) override { return demo_.frame(start_ + demoTime); }

private:
    Demo& demo_;
    double start_;
};

// Everything the player sets up, released in the player's order when the run ends.
struct PlayerStage {
    std::unique_ptr<windowing::Window> window;
    std::unique_ptr<Demo> demo;
    bool deviceMade = false;
    ~PlayerStage() {
        audio::shutdown();  // the output thread stops before the music it plays goes away
        demo.reset();
        if (deviceMade) releaseDevice();
    }
};

}  // namespace

int runPlay(const ToolArguments& arguments) {
    ParsedOptions options;
    const ReadOutcome read =
        readOptions(kPlay, arguments, {{"--window", false}, {"--start", true}}, options);
    if (!read.proceed) return read.exitCode;
    ShowOptions show;
    std::string problem;
    if (!readShowOptions(options, show, &problem)) return usageError(kPlay, problem);
    double start = 0.0;
    if (options.has("--start")) {
        auto time = parseNumber(options.value("--start"));
        if (!time) return usageError(kPlay, "--start needs a time: " + options.value("--start"));
        start = *time;
    }

    std::string script;
    if (!show.scriptPath.empty() && !readScriptFile(show.scriptPath, script)) {
        std::fprintf(stderr, "showreel-tool: %s: the script file cannot be read\n", show.scriptPath.c_str());
        return kExitFailure;
    }
    if (!show.dataFolder.empty() && chdir(show.dataFolder.c_str()) != 0) {
        std::fprintf(stderr, "showreel-tool: %s: the data folder cannot be entered\n", show.dataFolder.c_str());
        return kExitFailure;
    }

    DisplaySettings settings;
    settings.fullscreen = !options.has("--window");
    settings.width = show.width;
    settings.height = show.height;
    settings.rasterPath = show.rasterPath;
    windowing::WindowOptions windowOptions;
    windowOptions.fullscreen = settings.fullscreen;
    windowOptions.width = settings.width;
    windowOptions.height = settings.height;

    PlayerStage stage;
    std::string reason;
    stage.window = windowing::Window::open(windowOptions, &reason);
    if (!stage.window) {
        std::fprintf(stderr, "showreel: %s\n", reason.c_str());
        return kExitFailure;
    }
    if (display::failed(createDevice(stage.window.get(), settings))) {
        std::fprintf(stderr, "showreel: the display device cannot be created\n");
        releaseDevice();
        return kExitFailure;
    }
    stage.deviceMade = true;
    stage.window->show();

    stage.demo = std::make_unique<Demo>();
    if (!show.scriptPath.empty()) stage.demo->setScript(script, show.scriptPath);
    LateStartShow lateShow(*stage.demo, start);
    if (!lateShow.init(createdSurroundings(stage.window.get(), settings))) return kExitFailure;

    windowing::RealClock clock;
    MainLoop loop(lateShow, currentDevice(), clock);
    loop.watchBatches(&primaryBatch, &secondaryBatch);
    const FrameResult end = loop.run(*stage.window);
    if (end.message) {
        const std::string line = end.message;
        std::fprintf(stderr, "%s%s\n", line.rfind("showreel", 0) == 0 ? "" : "showreel: ", line.c_str());
    }
    return end.exitCode;
}
