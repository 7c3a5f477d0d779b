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

#include "app/player.h"
#include "commands.h"
#include "native_size.h"
#include "platform/window/window.h"
#include "preview/transport.h"
#include "tool_options.h"
#include "tool_session.h"

const CommandTable& playCommand() {
    static const std::string keys = std::string("Keys:\n") + transportKeysHelp();
    static const CommandTable command = {
        "play",
        "",
        "the player, from any time, with transport keys and live reload",
        "Plays the show as the player does, until Escape, closing the window or the exit time.\n"
        "--size native draws at the largest 4:3 area of the display rather than scaling 640x480 up.\n",
        {{"--window", nullptr, "a window of the screen size instead of full screen"},
         {"--no-vsync", nullptr,
          "draw frames flat out; by default every frame waits for the\ndisplay's refresh, in a window as in full screen"},
         {"--start", "T", "start at DemoTime T (default 0); the music joins at that point"},
         {"--watch", nullptr,
          "read the show again whenever the script or a file it loads\nchanges, going on at the same time; a reading that fails keeps\n"
          "the show that plays and prints why; at the exit time the show\npauses instead of ending"}},
        true,
        keys.c_str()};
    return command;
}

namespace {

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

}  // namespace

int runPlay(const ToolArguments& arguments) {
    ParsedOptions options;
    const ReadOutcome read = readOptions(playCommand(), arguments, options);
    if (!read.proceed) return read.exitCode;
    const bool nativeSize = options.has("--size") && options.value("--size") == "native";
    if (nativeSize) options.remove("--size");
    ShowOptions show;
    std::string problem;
    if (!readShowOptions(options, show, &problem)) return usageError(playCommand(), problem);
    if (nativeSize && !takeNativeSize(show, &problem)) {
        std::fprintf(stderr, "showreel: %s\n", problem.c_str());
        return kExitFailure;
    }
    PlayerOptions player;
    player.preview = true;
    player.exitCodeWithoutWindow = kExitFailure;
    PreviewOptions& preview = player.previewOptions;
    if (options.has("--start")) {
        auto time = parseNumber(options.value("--start"));
        if (!time) return usageError(playCommand(), "--start needs a time: " + options.value("--start"));
        preview.start = *time;
    }
    preview.scriptPath = absolutePath(show.scriptPath);
    preview.scriptLabel = show.scriptPath;
    preview.watch = options.has("--watch");
    player.settings.fullscreen = !options.has("--window");
    player.settings.width = show.width;
    player.settings.height = show.height;
    player.settings.rasterPath = show.rasterPath;
    player.settings.threads = show.threads;
    player.pacing = options.has("--no-vsync") ? windowing::Pacing::Immediately : windowing::Pacing::Refresh;
    if (!show.dataFolder.empty() && chdir(show.dataFolder.c_str()) != 0) {
        std::fprintf(stderr, "showreel-tool: %s: the data folder cannot be entered\n", show.dataFolder.c_str());
        return kExitFailure;
    }
    return Player(std::move(player)).run();
}
