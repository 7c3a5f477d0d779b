/*
 * Turns display settings into a ready device and two vertex batches, held together by one stage
 * object. Creation runs in a fixed order: the options are worked out, the device is made from them
 * and given its default states, then each batch is created on that device. A show gets plain
 * pointers to all of this, while the stage keeps ownership.
 */
#include "stage/show_stage.h"

display::DeviceOptions deviceOptionsFor(const DisplaySettings& settings, display::Format desktopFormat) {
    display::DeviceOptions options;
    options.width = settings.width;
    options.height = settings.height;
    options.backBufferFormat = desktopFormat;
    options.rasterPath = settings.rasterPath;
    options.threads = settings.threads;
    // A window keeps the desktop's format and ignores bitsPerPixel. In full screen 32 gives
    // X8R8G8B8 and any other value, such as 16 or 24, gives R5G6B5, which then selects D16 below.
    if (settings.fullscreen) {
        options.backBufferFormat = settings.bitsPerPixel == 32 ? display::Format::X8R8G8B8
                                                               : display::Format::R5G6B5;
    }
    // Our device takes a D24S8 depth buffer beside any colour format; a 16-bit back buffer
    // takes D16.
    options.depthFormat = options.backBufferFormat != display::Format::R5G6B5 ? display::Format::D24S8
                                                                              : display::Format::D16;
    return options;
}

void setDefaultDeviceStates(display::Device& device) {
    using display::RenderState;
    using display::TextureStageState;
    // Back faces are rejected by our own pipeline, never by the device.
    device.setRenderState(RenderState::CullMode, static_cast<uint32_t>(display::Cull::None));
    device.setRenderState(RenderState::Lighting, 0);
    device.setRenderState(RenderState::ZEnable, 1);
    // Stage 0 modulates texture and vertex colour; alpha always comes from the vertex colour.
    device.setTextureStageState(0, TextureStageState::ColorOp,
                                static_cast<uint32_t>(display::TextureOp::Modulate));
    device.setTextureStageState(0, TextureStageState::ColorArg1, display::kTaTexture);
    device.setTextureStageState(0, TextureStageState::ColorArg2, display::kTaDiffuse);
    device.setTextureStageState(0, TextureStageState::MinFilter,
                                static_cast<uint32_t>(display::TextureFilter::Linear));
    device.setTextureStageState(0, TextureStageState::MagFilter,
                                static_cast<uint32_t>(display::TextureFilter::Linear));
    device.setTextureStageState(0, TextureStageState::AlphaArg1, display::kTaDiffuse);
    // SelectArg1 passes AlphaArg1 through alone, so the texture's own alpha has no effect.
    device.setTextureStageState(0, TextureStageState::AlphaOp,
                                static_cast<uint32_t>(display::TextureOp::SelectArg1));
}

std::unique_ptr<ShowStage> ShowStage::create(const DisplaySettings& settings, display::Format desktopFormat) {
    if (settings.width <= 0 || settings.height <= 0) return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<ShowStage> stage(new ShowStage);
    stage->device_ = std::make_unique<display::Device>(deviceOptionsFor(settings, desktopFormat));
    setDefaultDeviceStates(*stage->device_);
    stage->width_ = settings.width;
    stage->height_ = settings.height;
    for (VertexBatch* batch : {&stage->primary_, &stage->secondary_}) {
        batch->capacity = kBatchCapacity;
        batch->count = 0;
        // Asks the device for its thread count because settings.threads may be 0, meaning an
        // automatic choice.
        batch->handOver = stage->device_->threads() > 1 ? kBatchHandOver : 0;
        // Returning here destroys the stage, so release() also runs on a batch that create()
        // failed on or never reached.
        if (!batch->create(stage->device_.get())) return nullptr;
    }
    return stage;
}

ShowStage::~ShowStage() {
    // The destructor body runs before members are destroyed, so device_ is still alive for both
    // releases.
    primary_.release();
    secondary_.release();
}

ShowSurroundings ShowStage::surroundings(windowing::Window* window) {
    ShowSurroundings surroundings;
    // These pointers are valid only while this stage lives.
    surroundings.device = device_.get();
    surroundings.width = width_;
    surroundings.height = height_;
    surroundings.primaryBatch = &primary_;
    surroundings.secondaryBatch = &secondary_;
    surroundings.window = window;
    return surroundings;
}
