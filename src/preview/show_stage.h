// What one loaded show draws with in a preview: its own display device, with the player's
// default states, and its own two vertex batches. A show read again gets a new stage and the
// old one goes with the old show, so every texture the old show made is freed (the device
// owns them until it is destroyed), and a reload that fails leaves the playing show alone.
#pragma once

#include <memory>

#include "app/display_settings.h"
#include "app/show.h"
#include "app/vertex_batch.h"
#include "platform/display/device.h"

namespace windowing {
class Window;
}

class ShowStage {
public:
    // The device for the settings' back buffer on a desktop of desktopFormat. Null when the
    // batches cannot be made.
    static std::unique_ptr<ShowStage> create(const DisplaySettings& settings, display::Format desktopFormat);
    ~ShowStage();
    ShowStage(const ShowStage&) = delete;
    ShowStage& operator=(const ShowStage&) = delete;

    display::Device* device() { return device_.get(); }
    // What a show loads and draws with on this stage; window may be null.
    ShowSurroundings surroundings(windowing::Window* window);
    // Whether both batches still hold their locks (a frame that loses one cannot go on).
    bool batchesWritable() const { return primary_.isWritable() && secondary_.isWritable(); }

private:
    ShowStage() = default;

    std::unique_ptr<display::Device> device_;
    VertexBatch primary_;
    VertexBatch secondary_;
    int width_ = 0;
    int height_ = 0;
};
