/*
 * Plays a show with pause, seeking and a time display, and loads it again when a watched file
 * changes. load() builds a complete show apart from the running one, and open() or reload() swaps
 * it in only on success. run() drains the messages, then calls tick(), which reloads if needed,
 * draws at time_ and moves time_ on by the clock. Whatever changes the picture while paused must
 * set redraw_, or it stays unseen. open() has to succeed before run(), since ticks use the current
 * show unchecked.
 */
#include "preview/preview_player.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

#include "stage/main_loop.h"
#include "platform/audio/audio.h"
#include "platform/files/files.h"
#include "platform/window/window.h"
#include "preview/transport.h"

namespace {

// How long the loop rests when a pass drew nothing (paused, nothing changed).
constexpr auto kIdleRest = std::chrono::milliseconds(10);

// Messages here already begin with the script's label. Only a prefix at the very start is cut:
// "showreel: no music" becomes "no music".
std::string withoutPlayerPrefix(const std::string& line) {
    const std::string prefix = "showreel: ";
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
}

}  // namespace

PreviewPlayer::PreviewPlayer(PreviewOptions options, windowing::Window* window, windowing::Clock& clock)
    : options_(std::move(options)), window_(window), clock_(clock) {
    if (options_.scriptLabel.empty())
        options_.scriptLabel = options_.scriptPath.empty() ? "built-in script" : options_.scriptPath;
    time_ = options_.start;
}

// The audio pause is not held in this object, so it is lifted here rather than left on after the
// player. The stage goes last because the overlay was made from its device and the demo from its
// surroundings.
PreviewPlayer::~PreviewPlayer() {
    audio::setPaused(false);
    current_.overlay.reset();
    current_.demo.reset();
    current_.stage.reset();
}

void PreviewPlayer::say(const std::string& line) const {
    if (options_.say)
        options_.say(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// Unresolved names do not stop a show from loading, so they are reported after a successful load.
void PreviewPlayer::sayUnresolvedNames(const Demo& demo) const {
    for (const ScriptFinding& finding : demo.findings.byLine())
        if (finding.kind == ScriptFinding::Kind::UnresolvedName)
            say(formatFinding(options_.scriptLabel, finding));
}

// Writes only to loaded and *failure, so a failed load leaves the running show as it was.
bool PreviewPlayer::load(Loaded& loaded, std::string* failure) {
    files::ReadLog log;  // every file the show reads, or looks for in vain
    const bool builtIn = options_.scriptPath.empty();
    std::vector<uint8_t> bytes;
    if (!builtIn && !files::readWholeFile(options_.scriptPath, bytes)) {
        *failure = options_.scriptLabel + ": error: the script file cannot be read";
        // Named even though it could not be read, so that reload() keeps watching for it.
        loaded.files = {options_.scriptPath};
        return false;
    }
    const display::Format desktop = window_ ? window_->desktopFormat() : display::Format::X8R8G8B8;
    loaded.stage = ShowStage::create(options_.settings, desktop);
    if (!loaded.stage) {
        *failure = options_.scriptLabel + ": error: the display device cannot be created";
        return false;
    }
    loaded.demo = std::make_unique<Demo>();
    loaded.demo->flareClock = &flareTime_;  // the flares fade by the player's own clock
    if (!builtIn) loaded.demo->setScript(std::string(bytes.begin(), bytes.end()), options_.scriptLabel);
    loaded.demo->takeSurroundings(loaded.stage->surroundings(window_));
    const bool ok = loaded.demo->init();
    // Taken before ok is looked at: a failed init() must also tell which files it tried.
    loaded.files = log.paths();
    if (!builtIn) loaded.files.push_back(options_.scriptPath);
    if (ok) {
        loaded.overlay = std::make_unique<TimeOverlay>(loaded.stage->device(), options_.settings.height);
        return true;
    }
    // A finding in the script is preferred, as it can be formatted with the label; otherwise the
    // demo's own failure text is used.
    const ScriptFinding* error = loaded.demo->findings.firstError();
    *failure = error ? formatFinding(options_.scriptLabel, *error)
                     : options_.scriptLabel + ": error: " + withoutPlayerPrefix(loaded.demo->loadFailure);
    return false;
}

void PreviewPlayer::watchFiles(const std::vector<std::string>& files) {
    watched_ = files;
    if (options_.watch) watch_.watch(watched_);
}

bool PreviewPlayer::open() {
    Loaded loaded;
    std::string failure;
    if (!load(loaded, &failure)) {
        say(failure);
        return false;
    }
    current_ = std::move(loaded);
    if (window_) current_.stage->device()->setPresenter(window_);
    sayUnresolvedNames(*current_.demo);
    watchFiles(current_.files);
    // Starts the count after loading, so that the time spent on it does not move the show.
    lastTickMs_ = clock_.milliseconds();
    redraw_ = true;
    return true;
}

// On failure the old show goes on at its time, and only the watched files change. On success the
// new show takes over time_; the paused state is not touched.
bool PreviewPlayer::reload() {
    Loaded loaded;
    std::string failure;
    if (!load(loaded, &failure)) {
        say(failure);
        ++reloadsFailed_;
        // Watch what the failed reading looked at too: a file it missed may yet appear.
        std::vector<std::string> files = current_.files;
        // Adds only paths not yet listed: a, b from the running show and a, c from the failed one
        // give a, b, c.
        for (const std::string& path : loaded.files)
            if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
        watchFiles(files);
        lastTickMs_ = clock_.milliseconds();  // the time spent reading does not count
        return false;
    }
    // The old show goes first (its music stops with it); the new one takes over its time.
    current_.overlay.reset();
    current_.demo.reset();
    current_ = std::move(loaded);
    if (window_) current_.stage->device()->setPresenter(window_);
    // The new demo has not played up to time_, so it is told of the position as after a jump.
    current_.demo->followSeek(time_);
    sayUnresolvedNames(*current_.demo);
    char at[32];
    std::snprintf(at, sizeof at, "%.2f", time_);
    say(options_.scriptLabel + ": read again, going on at " + at);
    ++reloadsDone_;
    watchFiles(current_.files);
    lastTickMs_ = clock_.milliseconds();
    redraw_ = true;
    return true;
}

void PreviewPlayer::setPaused(bool paused) {
    paused_ = paused;
    audio::setPaused(paused);
    // While paused, tick() draws only on request; this gets the new state onto the screen once.
    redraw_ = true;
}

// Keeps the target between 0 and one frame before the exit time, so that a jump cannot itself end
// the show; an exit time of -1 means no upper limit. From 50, a step of -80 gives -30, which
// becomes 0. Only a backward jump rewinds the demo, and it does so before the new time is passed
// on.
void PreviewPlayer::jumpTo(double target) {
    const int32_t exit = current_.demo->exitTime;
    const double last = exit == -1 ? std::numeric_limits<double>::max() : std::max(0.0, exit - kFrameTicks);
    target = std::clamp(target, 0.0, last);
    if (target < time_) current_.demo->rewind();
    time_ = target;
    current_.demo->followSeek(time_);
    redraw_ = true;
}

void PreviewPlayer::handleKey(const windowing::Message& message) {
    if (message.kind != windowing::MessageKind::KeyDown) return;
    const TransportStep step = transportStepFor(message.key, message.modifiers, paused_);
    switch (step.action) {
        case TransportStep::Action::TogglePause: setPaused(!paused_); break;
        case TransportStep::Action::Seek: jumpTo(time_ + step.ticks); break;
        case TransportStep::Action::Home: jumpTo(0.0); break;
        case TransportStep::Action::ToggleTime:
            showTime_ = !showTime_;
            redraw_ = true;
            break;
        case TransportStep::Action::None: break;
    }
}

FrameResult PreviewPlayer::drawFrame() {
    FrameResult result = current_.demo->frame(time_);
    // Only an end without a message, and only while watching, is turned into a pause; an end with
    // a message goes to the caller.
    if (result.endProcess && result.message == nullptr && options_.watch) {
        // The exit time: a show being made stays open, paused on its last frame.
        jumpTo(time_);
        setPaused(true);
        // jumpTo() has moved time_ back before the exit, so this draws a frame that can stay on
        // screen.
        result = current_.demo->frame(time_);
    }
    if (result.endProcess) return result;
    if (!current_.stage->batchesWritable())
        return FrameResult::endWith(0, "a vertex buffer could not be locked again");
    // Drawn after the demo's frame and before the present, so that the time lies on top of the
    // picture.
    if (showTime_) current_.overlay->draw(time_, paused_);
    current_.stage->device()->present();
    return FrameResult::carryOn();
}

// The frame shows time_ as it stood before this tick's advance, so the first one drawn is exactly
// at the start time.
FrameResult PreviewPlayer::tick() {
    if (options_.watch && watch_.changed()) reload();
    drew_ = false;
    if (!paused_ || redraw_) {
        const FrameResult result = drawFrame();
        if (result.endProcess) return result;
        drew_ = true;
        redraw_ = false;
    }
    const uint32_t now = clock_.milliseconds();
    if (!paused_) time_ += elapsedMilliseconds(now, lastTickMs_) * kDemoTicksPerMillisecond;
    // Updated while paused too; otherwise the whole length of the pause would be added to time_ on
    // resuming.
    lastTickMs_ = now;
    return FrameResult::carryOn();
}

FrameResult PreviewPlayer::run(windowing::MessageSource& messages) {
    // Time passed between open() and run() is not counted.
    lastTickMs_ = clock_.milliseconds();
    for (;;) {
        windowing::Message message;
        // All waiting messages are handled before the next frame, so several key presses cost one
        // redraw.
        while (messages.peekMessage(&message)) {
            if (windowProc(message)) return FrameResult::endWith(0);
            handleKey(message);
        }
        const FrameResult result = tick();
        if (result.endProcess) return result;
        // Without this rest a paused player would spin through empty passes at full speed.
        if (!drew_) std::this_thread::sleep_for(kIdleRest);
    }
}
