// What a show is drawn with: its own display device, with the show's default states, and its
// own two vertex batches. The stage owns them and releases them in the reverse order of
// making: the batches, then the device. A show read again in a preview gets a new stage and
// the old one goes with the old show, so every texture the old show made is freed (the device
// owns them until it is destroyed), and a reload that fails leaves the playing show alone.
#pragma once

#include <memory>

#include "platform/display/device.h"
#include "platform/display/vertex_batch.h"
#include "stage/display_settings.h"
#include "stage/show.h"

namespace windowing {
class Window;
}

class ShowStage {
public:
    // The device for the settings' back buffer on a desktop of desktopFormat, and both batches
    // with kBatchCapacity vertices, locked. Null when the back buffer has no pixels or a batch
    // cannot be made (a batch without its locked buffer must never be written).
    static std::unique_ptr<ShowStage> create(const DisplaySettings& settings, display::Format desktopFormat);
    ~ShowStage();
    ShowStage(const ShowStage&) = delete;
    ShowStage& operator=(const ShowStage&) = delete;

    display::Device* device() { return device_.get(); }
    VertexBatch& primaryBatch() { return primary_; }
    VertexBatch& secondaryBatch() { return secondary_; }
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

// The device options for the settings on a desktop of the given format: the back buffer's
// size and format, the depth format (D24S8, or D16 beside a 16-bit back buffer), the pixel
// path and the drawing threads.
display::DeviceOptions deviceOptionsFor(const DisplaySettings& settings, display::Format desktopFormat);

// Sets the show's default render and texture-stage states on device: culling off (back faces
// are rejected by our own pipeline), lighting off, depth test on, stage 0 modulating texture
// and vertex colour with linear filtering, alpha taken from the vertex colour.
void setDefaultDeviceStates(display::Device& device);
