// The player's entry point: reads the command line, opens the window and the display device,
// loads the show and runs it until Escape, closing the window, SIGINT or SIGTERM (exit code
// 0), or until the show ends the process itself (its exit code, 1 for the script's exit time
// and for a load failure). When no window or device can be made, one line on stderr says why
// and the exit code is 0.
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

#include "app/device_setup.h"
#include "app/display_settings.h"
#include "app/main_loop.h"
#include "app/show.h"
#include "platform/audio/audio.h"
#include "platform/window/clock.h"
#include "platform/window/window.h"

#if __has_include("director/demo.h")
#include "director/demo.h"
#define SHOWREEL_HAS_DEMO 1
#endif

namespace {

#ifdef SHOWREEL_HAS_DEMO
Demo demo;

// The Demo plays once it is a Show; until then the player shows an empty show.
template <typename D>
Show& playerShow(D& candidate) {
    if constexpr (std::is_base_of_v<Show, D>) {
        return candidate;
    } else {
        static EmptyShow empty;
        return empty;
    }
}
Show& theShow() { return playerShow(demo); }
#else
Show& theShow() {
    static EmptyShow empty;
    return empty;
}
#endif

// The audio output runs on its own thread; it is closed before anything it plays goes away.
struct AudioCloser {
    ~AudioCloser() { audio::shutdown(); }
};

void sayWhy(const std::string& reason) { std::fprintf(stderr, "showreel: %s\n", reason.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    if (commandLineSelectsWindow(commandLineText(argc, argv))) displaySettings.fullscreen = false;

    windowing::WindowOptions options;
    options.fullscreen = displaySettings.fullscreen;
    options.width = displaySettings.width;
    options.height = displaySettings.height;
    std::string reason;
    std::unique_ptr<windowing::Window> window = windowing::Window::open(options, &reason);
    if (!window) {
        sayWhy(reason);
        return 0;
    }
    if (display::failed(createDevice(window.get()))) {
        sayWhy("the display device cannot be created");
        releaseDevice();
        return 0;
    }
    window->show();

    AudioCloser audioCloser;
    const ShowSurroundings surroundings = createdSurroundings(window.get());
    Show& show = theShow();
    if (!show.init(surroundings)) return 1;

    windowing::RealClock clock;
    MainLoop loop(show, currentDevice(), clock);
    loop.watchBatches(&primaryBatch, &secondaryBatch);
    const FrameResult end = loop.run(*window);
    if (end.message) sayWhy(end.message);
    // A show that ends the process does so at once; a quit releases the device first.
    if (end.exitCode == 0) releaseDevice();
    return end.exitCode;
}
