/*
 * Runs a show without the interactive player, one requested time after another. open reads the
 * script, enters the data folder, creates the stage and loads the Demo; only after it succeeds may
 * drawFrame and then readBackBuffer be called. The flare clock is set from each frame's time
 * instead of the real clock, so a run does not depend on how fast frames are drawn.
 */
#include "tool_session.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/audio/audio.h"
#include "stage/display_settings.h"

// The reading never goes back: a time that would give an earlier one leaves now_ as it is.
void FrameFlareClock::setTime(double demoTime) {
    const double reading = base_ + demoTime * kMillisecondsPerTick;
    if (reading > now_) now_ = reading;
}

// Makes demoTime stand for the present reading. After a jump back from 100 to 40, rebase(40) lets
// setTime(41) move the clock one tick on, where it would otherwise stand still until 100 was
// passed.
void FrameFlareClock::rebase(double demoTime) { base_ = now_ - demoTime * kMillisecondsPerTick; }

// text is changed only on success. An empty file counts as read and gives an empty text.
bool readScriptFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) return false;
    text = contents.str();
    return true;
}

// Resolved against the current folder, so it must be called before a chdir. An empty path stays
// empty because it means "not given" to callers, and a path that cannot be resolved comes back
// unchanged.
std::string absolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

ToolSession::~ToolSession() {
    // The Demo's pictures and scenes point into the device: they go first.
    demo_.reset();
    stage_.reset();
    audio::shutdown();
}

// The script is read before the folder changes, so its path counts from the starting folder. A
// failure part way leaves what was already made to the destructor.
int ToolSession::open(const ShowOptions& options, const LoadChoices& choices) {
    std::string script;
    const bool ownScript = !options.scriptPath.empty();
    if (ownScript && !readScriptFile(options.scriptPath, script)) {
        std::fprintf(stderr, "showreel-tool: %s: the script file cannot be read\n",
                     options.scriptPath.c_str());
        return kExitFailure;
    }
    // The working folder belongs to the whole process and is not set back when the session ends.
    if (!options.dataFolder.empty() && chdir(options.dataFolder.c_str()) != 0) {
        std::fprintf(stderr, "showreel-tool: %s: the data folder cannot be entered\n",
                     options.dataFolder.c_str());
        return kExitFailure;
    }

    DisplaySettings settings;
    settings.fullscreen = false;
    settings.width = options.width;
    settings.height = options.height;
    settings.rasterPath = options.rasterPath;
    settings.threads = options.threads;
    stage_ = ShowStage::create(settings, display::Format::X8R8G8B8);
    if (!stage_) {
        std::fprintf(stderr, "showreel-tool: the display device cannot be created at %dx%d\n",
                     options.width, options.height);
        return kExitFailure;
    }
    device_ = stage_->device();
    width_ = options.width;
    height_ = options.height;

    // The music is rendered only when asked for (capture); nothing is played aloud.
    audio::setOffline(true);

    demo_ = std::make_unique<Demo>();
    // The Demo is given the address of a member, so the session must stay in place while the Demo
    // lives.
    demo_->flareClock = &flareClock_;
    if (ownScript)
        demo_->setScript(script, choices.scriptName.empty() ? options.scriptPath : choices.scriptName);
    demo_->keepLoadingAfterFailure = choices.keepLoadingAfterFailure;
    const ShowSurroundings surroundings = stage_->surroundings(nullptr);
    if (choices.quiet) {
        demo_->takeSurroundings(surroundings);
        return demo_->init() ? kExitSuccess : kExitFailure;
    }
    // A load failure prints the player's own line, names that do not resolve a warning each.
    return demo_->init(surroundings) ? kExitSuccess : kExitFailure;
}

// An exitTime of -1 means the script has none. The limit itself is excluded: with an exit at 200,
// 199.5 is drawn and 200 is not. The test comes first, so a refused time changes neither the clock
// nor the Demo.
FrameOutcome ToolSession::drawFrame(double demoTime) {
    if (demo_->exitTime != -1 && demo_->exitTime <= demoTime)
        return {FrameOutcome::ExitTimeReached, {}};
    // Set ahead of the frame, so that anything reading the flare clock while drawing sees this
    // frame's time.
    flareClock_.setTime(demoTime);
    const FrameResult result = demo_->frame(demoTime);
    if (result.endProcess) {
        return {FrameOutcome::Failed,
                result.message ? result.message : "showreel-tool: the frame cannot be drawn"};
    }
    if (!stage_->batchesWritable())
        return {FrameOutcome::Failed, "showreel: a vertex buffer could not be locked again"};
    return {};
}

// pixels always gets the full frame size and starts as zeros, which remain if the back buffer
// cannot be had.
void ToolSession::readBackBuffer(std::vector<uint32_t>& pixels) {
    pixels.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    display::Surface* back = nullptr;
    if (display::failed(device_->getBackBuffer(&back)) || !back) return;
    // Runs row by row from the top, the order writeRgbPng expects; the mask clears the unused top
    // byte of X8R8G8B8.
    size_t index = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) pixels[index++] = back->readPixel(x, y) & 0xFFFFFFu;
}
