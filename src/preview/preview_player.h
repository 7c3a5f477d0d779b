// The player for making shows (showreel-tool play): the show from a script file, with
// transport keys (pause, seek, single frames, home, the time on screen) and, when asked,
// live reload: when the script or any file it loads changes on disk, the show is read again
// and goes on at the same time; a reload that fails keeps the show that was playing and says
// why in one line.
//
// It runs without a window as well (the window may be null: nothing is shown) and takes its
// keys as messages, so that everything but the window can be driven by tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "preview/flare_time.h"
#include "stage/display_settings.h"
#include "stage/show.h"
#include "director/demo.h"
#include "platform/files/file_watch.h"
#include "platform/window/clock.h"
#include "platform/window/message.h"
#include "stage/show_stage.h"
#include "preview/time_overlay.h"

namespace windowing {
class Window;
}

struct PreviewOptions {
    std::string scriptPath;   // the script file, absolute; empty: the built-in show
    std::string scriptLabel;  // what messages call the script (the path as the user gave it)
    DisplaySettings settings;  // the back buffer
    double start = 0.0;       // DemoTime of the first frame
    bool watch = false;       // read the show again when its files change; pause at its end
    // Where the one-line messages go (warnings, reloads, failures); stderr when empty.
    std::function<void(const std::string&)> say;
};

class PreviewPlayer {
public:
    PreviewPlayer(PreviewOptions options, windowing::Window* window, windowing::Clock& clock);
    ~PreviewPlayer();
    PreviewPlayer(const PreviewPlayer&) = delete;
    PreviewPlayer& operator=(const PreviewPlayer&) = delete;

    // Loads the show. False when it cannot be loaded, after saying why.
    bool open();
    // Runs until Escape or the window is closed (exit code 0) or the show ends the process:
    // at its exit time (code 1; with watch the show pauses there instead) or when its music
    // cannot start.
    FrameResult run(windowing::MessageSource& messages);

    // One pass of the loop, without waiting: a reload when the watched files changed and
    // settled, the frame at the current time (while paused only when something changed),
    // presented, and the time moved on by the clock unless paused.
    FrameResult tick();
    // A key down: the transport keys act (see transport.h); other messages are ignored.
    void handleKey(const windowing::Message& message);
    // Reads the show again now, at the same time. False, with the playing show kept, when it
    // cannot be loaded.
    bool reload();

    double time() const { return time_; }
    bool paused() const { return paused_; }
    bool timeShown() const { return showTime_; }
    Demo& demo() { return *current_.demo; }
    display::Device* device() { return current_.stage->device(); }
    int reloadsDone() const { return reloadsDone_; }
    int reloadsFailed() const { return reloadsFailed_; }
    // Whether the last tick drew a frame.
    bool drewLastTick() const { return drew_; }

private:
    // A show and the stage it is drawn on, with the files it was read from.
    struct Loaded {
        std::unique_ptr<ShowStage> stage;
        std::unique_ptr<Demo> demo;
        std::unique_ptr<TimeOverlay> overlay;
        std::vector<std::string> files;
    };

    // Reads the script and loads the show into a new stage; false with *failure set.
    bool load(Loaded& loaded, std::string* failure);
    void say(const std::string& line) const;
    void sayUnresolvedNames(const Demo& demo) const;
    void watchFiles(const std::vector<std::string>& files);
    void setPaused(bool paused);
    // Moves the show to target, held between 0 and the last frame before the exit.
    void jumpTo(double target);
    FrameResult drawFrame();

    PreviewOptions options_;
    windowing::Window* window_;
    windowing::Clock& clock_;
    FlareTime flareTime_{clock_};
    Loaded current_;
    files::FileWatch watch_;
    std::vector<std::string> watched_;
    double time_ = 0.0;
    bool paused_ = false;
    bool showTime_ = false;
    bool redraw_ = true;
    bool drew_ = false;
    uint32_t lastTickMs_ = 0;
    int reloadsDone_ = 0;
    int reloadsFailed_ = 0;
};
