// The player: the one owner of what a run of the show needs. It makes, in this order, the
// window, the clock, the stage (the display device and both vertex batches), the show and
// the audio output, and tears them down in the reverse order. The player program (main.cpp)
// and showreel-tool play both start through it.
//
// Played as the player plays it, the built-in show runs through the main loop until Escape,
// closing the window or the show's own end. As a preview (showreel-tool play) the show comes
// from a script with transport keys and live reload (preview/preview_player.h); there every
// loaded show brings a stage of its own, so that a reload frees what the old show made.
#pragma once

#include <memory>
#include <string>

#include "director/demo.h"
#include "platform/window/clock.h"
#include "platform/window/window.h"
#include "preview/flare_time.h"
#include "preview/preview_player.h"
#include "stage/display_settings.h"
#include "stage/show_stage.h"

struct PlayerOptions {
    DisplaySettings settings;
    // Play as a preview with these options (their settings are replaced by `settings`).
    bool preview = false;
    PreviewOptions previewOptions;
    // When frames are shown: the player's own pacing by default (in step with the display's
    // refresh in full screen, at once in a window).
    windowing::Pacing pacing = windowing::Pacing::ByMode;
    // The exit code when no window can be opened (the player's is 0: there is nothing to
    // show; the tool's is 1).
    int exitCodeWithoutWindow = 0;
};

class Player {
public:
    explicit Player(PlayerOptions options);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Opens the window, loads the show and plays it. Returns the process exit code: 0 after
    // Escape or closing the window (and when the player cannot open a window or device),
    // 1 when the show cannot be loaded, otherwise the show's own (1 at its exit time). Every
    // failure prints one line on stderr first.
    int run();

private:
    // Stops the audio output when the player goes, before the show it plays.
    struct AudioOutput {
        ~AudioOutput();
    };
    bool openWindow();
    int playShow();
    int playPreview();
    int finish(const FrameResult& end) const;

    PlayerOptions options_;
    std::unique_ptr<windowing::Window> window_;
    windowing::RealClock clock_;
    FlareTime flareTime_{clock_};
    std::unique_ptr<ShowStage> stage_;
    std::unique_ptr<Demo> show_;
    std::unique_ptr<PreviewPlayer> preview_;
    AudioOutput audio_;
};

// The show's folder when the player is installed: DIR/share/showreel beside the DIR/bin that
// holds the program at programPath. Empty when there is no such folder (a player in its build
// folder plays the show of the working folder).
std::string installedShowFolder(const std::string& programPath);
