// showreel-tool play: the player for making shows. It plays a script file, full screen or in
// a window, from any time, with transport keys, and with --watch reads the show again
// whenever the script or a file it loads changes (see preview/preview_player.h).
//
// Without the keys it runs as the player does (real clock, real audio output, the same exit
// codes: 0 after Escape or closing the window, 1 at the script's exit time or on a load
// failure); the clock starts at --start, so the frame executor makes the music join at that
// point as it does for any late first frame. With --watch the show pauses on its last frame
// at the exit time instead of ending.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/display_settings.h"
#include "commands.h"
#include "native_size.h"
#include "platform/audio/audio.h"
#include "platform/window/clock.h"
#include "platform/window/window.h"
#include "preview/preview_player.h"
#include "preview/transport.h"
#include "tool_options.h"
#include "tool_session.h"

namespace {

const std::string kPlayHelp =
    std::string("Plays the show as the player does, until Escape, closing the window or the exit time.\n"
                "  --window            a window of the screen size instead of full screen\n"
                "  --size native       draw at the largest 4:3 area of the display rather than\n"
                "                      scaling 640x480 up\n"
                "  --no-vsync          draw frames flat out; by default every frame waits for the\n"
                "                      display's refresh, in a window as in full screen\n"
                "  --start T           start at DemoTime T (default 0); the music joins at that point\n"
                "  --watch             read the show again whenever the script or a file it loads\n"
                "                      changes, going on at the same time; a reading that fails keeps\n"
                "                      the show that plays and prints why; at the exit time the show\n"
                "                      pauses instead of ending\n"
                "  --script FILE, --data DIR, --size WxH, --raster PATH, --threads N   as for render\n"
                "Keys:\n") +
    transportKeysHelp();

const CommandText kPlay = {
    "play",
    "play [--window] [--no-vsync] [--start T] [--watch] [--script FILE] [--data DIR] [--size WxH|native] [--raster PATH] [--threads N]",
    kPlayHelp.c_str()};

const std::vector<OptionSpec> kPlayOptions = {
    {"--window", false}, {"--no-vsync", false}, {"--start", true}, {"--watch", false}};

// --size native: the back buffer at the largest 4:3 area of the display. False, with
// *problem, when the display's size cannot be learnt or is too small.
bool takeNativeSize(ShowOptions& show, std::string* problem) {
    int width = 0, height = 0;
    if (!windowing::desktopSize(&width, &height, problem)) return false;
    const PixelSize size = largestFourByThree(width, height);
    if (size.width < kMinimumWidth || size.height < kMinimumHeight || size.width > kMaximumSide ||
        size.height > kMaximumSide) {
        *problem = "--size native: the display (" + std::to_string(width) + "x" + std::to_string(height) +
                   ") has no 4:3 area from 64x48 up to 8192x8192";
        return false;
    }
    show.width = size.width;
    show.height = size.height;
    return true;
}

// The audio output runs on its own thread; it stops before the show it plays goes away.
struct AudioCloser {
    ~AudioCloser() { audio::shutdown(); }
};

}  // namespace

int runPlay(const ToolArguments& arguments) {
    ParsedOptions options;
    const ReadOutcome read = readOptions(kPlay, arguments, kPlayOptions, options);
    if (!read.proceed) return read.exitCode;
    const bool nativeSize = options.has("--size") && options.value("--size") == "native";
    if (nativeSize) options.remove("--size");
    ShowOptions show;
    std::string problem;
    if (!readShowOptions(options, show, &problem)) return usageError(kPlay, problem);
    if (nativeSize && !takeNativeSize(show, &problem)) {
        std::fprintf(stderr, "showreel: %s\n", problem.c_str());
        return kExitFailure;
    }
    PreviewOptions preview;
    if (options.has("--start")) {
        auto time = parseNumber(options.value("--start"));
        if (!time) return usageError(kPlay, "--start needs a time: " + options.value("--start"));
        preview.start = *time;
    }
    preview.scriptPath = absolutePath(show.scriptPath);
    preview.scriptLabel = show.scriptPath;
    preview.watch = options.has("--watch");
    preview.settings.fullscreen = !options.has("--window");
    preview.settings.width = show.width;
    preview.settings.height = show.height;
    preview.settings.rasterPath = show.rasterPath;
    preview.settings.threads = show.threads;
    if (!show.dataFolder.empty() && chdir(show.dataFolder.c_str()) != 0) {
        std::fprintf(stderr, "showreel-tool: %s: the data folder cannot be entered\n", show.dataFolder.c_str());
        return kExitFailure;
    }

    windowing::WindowOptions windowOptions;
    windowOptions.fullscreen = preview.settings.fullscreen;
    windowOptions.width = preview.settings.width;
    windowOptions.height = preview.settings.height;
    windowOptions.pacing = options.has("--no-vsync") ? windowing::Pacing::Immediately : windowing::Pacing::Refresh;
    std::string reason;
    std::unique_ptr<windowing::Window> window = windowing::Window::open(windowOptions, &reason);
    if (!window) {
        std::fprintf(stderr, "showreel: %s\n", reason.c_str());
        return kExitFailure;
    }
    window->show();

    windowing::RealClock clock;
    PreviewPlayer player(preview, window.get(), clock);
    AudioCloser audioCloser;
    if (!player.open()) return kExitFailure;
    const FrameResult end = player.run(*window);
    if (end.message) {
        const std::string line = end.message;
        std::fprintf(stderr, "%s%s\n", line.rfind("showreel", 0) == 0 ? "" : "showreel: ", line.c_str());
    }
    return end.exitCode;
}
