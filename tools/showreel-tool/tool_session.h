// The show loaded without a screen: the display device at the chosen size, the Demo with the
// built-in script or a script file, the asset folder as the working folder, offline music,
// and lens flares timed by the frame's own DemoTime (50 ms a unit) rather than by the wall
// clock, so that every run gives the same pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "director/demo.h"
#include "geometry/lens_flare.h"
#include "platform/display/device.h"
#include "stage/show_stage.h"
#include "tool_options.h"

// Milliseconds of the engine's clock per DemoTime unit.
constexpr double kMillisecondsPerTick = 50.0;

// Lens-flare fades follow this clock; the session sets it from each frame's time.
class FrameFlareClock : public FlareClock {
public:
    double milliseconds() override { return now_; }
    // Never runs backwards: a time before the last one keeps the clock where it is.
    void setTime(double demoTime);
    // Continues from the current reading as if demoTime had just been reached (for runs that
    // start the timeline over).
    void rebase(double demoTime);

private:
    double now_ = 0.0;
    double base_ = 0.0;
};

// What became of one frame.
struct FrameOutcome {
    enum Kind { Drawn, ExitTimeReached, Failed } kind = Drawn;
    std::string message;  // for Failed: the player's line
};

// How a session loads its show, beside the options every command shares.
struct LoadChoices {
    std::string scriptName;               // what messages call the script (default: its path)
    bool keepLoadingAfterFailure = false;  // note every file that fails, not only the first
    bool quiet = false;                    // print nothing at load; the findings tell
};

class ToolSession {
public:
    ToolSession() = default;
    ~ToolSession();
    ToolSession(const ToolSession&) = delete;
    ToolSession& operator=(const ToolSession&) = delete;

    // Reads the script file, changes to the data folder, makes the device and loads the show.
    // Returns kExitSuccess, or kExitFailure after printing the one line that says why.
    // Paths given relative to the starting folder must be made absolute first (see
    // absolutePath), since the working folder changes.
    int open(const ShowOptions& options, const LoadChoices& choices = {});

    // Draws the frame for demoTime through the frame executor, with the flare clock at
    // demoTime x 50 ms. Frames at or after the script's exit time are not drawn.
    FrameOutcome drawFrame(double demoTime);
    // Presents the drawn frame, as the player's loop does after every frame.
    void present() { device_->present(); }

    Demo& demo() { return *demo_; }
    // Whether open got as far as making the Demo (it may still have failed to load).
    bool hasDemo() const { return demo_ != nullptr; }
    display::Device* device() { return device_; }
    FrameFlareClock& flareClock() { return flareClock_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The exit time of the script, or -1 when it has none.
    int exitTime() const { return demo_ ? demo_->exitTime : -1; }

    // The back buffer as it is now, as 0x00RRGGBB words row by row.
    void readBackBuffer(std::vector<uint32_t>& pixels);

private:
    // Made in this order and released in the reverse: the stage, then the show on it.
    FrameFlareClock flareClock_;
    std::unique_ptr<ShowStage> stage_;
    std::unique_ptr<Demo> demo_;
    display::Device* device_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Reads a script file whole. False when it cannot be read.
bool readScriptFile(const std::string& path, std::string& text);

// path made absolute against the current folder (empty stays empty).
std::string absolutePath(const std::string& path);
