/*
 * Builds the device and the two vertex batches as one unit and lends them out through raw
 * pointers, so what surroundings returns is valid only while the stage lives.
 */
#include "preview/show_stage.h"

#include "app/device_setup.h"

std::unique_ptr<ShowStage> ShowStage::create(const DisplaySettings& settings,
                                             display::Format desktopFormat) {
    // An empty or negative size gives null before any device is made.
    if (settings.width <= 0 || settings.height <= 0) return nullptr;
    std::unique_ptr<ShowStage> stage(new ShowStage);
    stage->device_ = std::make_unique<display::Device>(deviceOptionsFor(settings, desktopFormat));
    setDefaultDeviceStates(*stage->device_);
    stage->width_ = settings.width;
    stage->height_ = settings.height;
    for (VertexBatch* batch : {&stage->primary_, &stage->secondary_}) {
        batch->capacity = kBatchCapacity;
        batch->count = 0;
        // Returning here destroys the half-built stage, whose destructor releases both batches,
        // including one not yet created.
        if (!batch->create(stage->device_.get())) return nullptr;
    }
    return stage;
}

// The body runs before any member is destroyed, so the batches are released while their device
// still exists.
ShowStage::~ShowStage() {
    primary_.release();
    secondary_.release();
}

ShowSurroundings ShowStage::surroundings(windowing::Window* window) {
    ShowSurroundings surroundings;
    surroundings.device = device_.get();
    surroundings.width = width_;
    surroundings.height = height_;
    surroundings.primaryBatch = &primary_;
    surroundings.secondaryBatch = &secondary_;
    surroundings.window = window;
    return surroundings;
}
