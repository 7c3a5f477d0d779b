/*
 * Plays either the built-in show or a preview in one window, and turns the way it ended into an
 * exit code. The window comes first, since both ways of playing use it without testing it again. A
 * failed setup returns its code before a loop starts; otherwise the loop's result goes through
 * finish, which prints its message, if any, and hands on its exit code.
 */
#include "app/player.h"

#include <cstdio>
#include <filesystem>

#include "platform/audio/audio.h"
#include "stage/main_loop.h"

namespace {

void sayWhy(const std::string& reason) { std::fprintf(stderr, "showreel: %s\n", reason.c_str()); }

}  // namespace

Player::AudioOutput::~AudioOutput() { audio::shutdown(); }

Player::Player(PlayerOptions options) : options_(std::move(options)) {
    options_.previewOptions.settings = options_.settings;
}

Player::~Player() = default;

bool Player::openWindow() {
    windowing::WindowOptions window;
    window.fullscreen = options_.settings.fullscreen;
    window.width = options_.settings.width;
    window.height = options_.settings.height;
    window.pacing = options_.pacing;
    std::string reason;
    window_ = windowing::Window::open(window, &reason);
    if (!window_) sayWhy(reason);
    return window_ != nullptr;
}

int Player::run() {
    if (!openWindow()) return options_.exitCodeWithoutWindow;
    return options_.preview ? playPreview() : playShow();
}

int Player::playShow() {
    // The stage is made for the desktop format the open window reports, so this cannot come before
    // openWindow.
    stage_ = ShowStage::create(options_.settings, window_->desktopFormat());
    if (!stage_) {
        sayWhy("the display device cannot be created");
        return 0;
    }
    stage_->device()->setPresenter(window_.get());
    window_->show();

    show_ = std::make_unique<Demo>();
    show_->flareClock = &flareTime_;  // the flares fade by the player's own clock
    if (!show_->init(stage_->surroundings(window_.get()))) return 1;

    MainLoop loop(*show_, stage_->device(), clock_);
    loop.watchBatches(&stage_->primaryBatch(), &stage_->secondaryBatch());
    return finish(loop.run(*window_));
}

int Player::playPreview() {
    window_->show();
    preview_ = std::make_unique<PreviewPlayer>(options_.previewOptions, window_.get(), clock_);
    if (!preview_->open()) return 1;
    return finish(preview_->run(*window_));
}

int Player::finish(const FrameResult& end) const {
    if (end.message) {
        // The prefix goes only before a message that does not already start with it: "no sound"
        // becomes "showreel: no sound", while "showreel: no sound" stays as it is.
        const std::string line = end.message;
        std::fprintf(stderr, "%s%s\n", line.rfind("showreel", 0) == 0 ? "" : "showreel: ", line.c_str());
    }
    return end.exitCode;
}

std::string installedShowFolder(const std::string& programPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Links are resolved first, so the folders are those of the real program file:
    // /opt/x/bin/showreel leads to /opt/x/share/showreel. With the error code passed in, a failure
    // gives an empty result, not an exception.
    const fs::path program = fs::canonical(programPath, error);
    if (error) return {};
    const fs::path folder = program.parent_path().parent_path() / "share" / "showreel";
    if (program.parent_path().filename() != "bin" || !fs::is_directory(folder, error)) return {};
    return folder.string();
}
