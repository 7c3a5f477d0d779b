/*
 * Holds the program's one display device and its two vertex batches, and is where they are
 * created, configured and released. createDevice first releases whatever exists, lets
 * deviceOptionsFor choose the formats, then builds the device, applies the default states and
 * creates both batches on it. createdSurroundings merely bundles pointers to the results, so it
 * belongs after a successful createDevice. Device pointers handed out here go stale with the next
 * createDevice or releaseDevice.
 */
#include "app/device_setup.h"

#include <memory>

#include "platform/window/window.h"

VertexBatch primaryBatch;
VertexBatch secondaryBatch;
// Follows the most recent createDevice that got past the size check; until then it is just this
// default.
display::Format depthFormat = display::Format::D24S8;

namespace {

std::unique_ptr<display::Device> theDevice;

// Our device always supports a D24S8 depth buffer beside an X8R8G8B8 adapter format.
bool depthFormatSupported(display::Format /*adapterFormat*/, display::Format /*depth*/) {
    return true;
}

}  // namespace

display::DeviceOptions deviceOptionsFor(const DisplaySettings& settings,
                                        display::Format desktopFormat) {
    display::DeviceOptions options;
    options.width = settings.width;
    options.height = settings.height;
    options.backBufferFormat = desktopFormat;
    options.rasterPath = settings.rasterPath;
    options.threads = settings.threads;
    // A window follows the desktop format and ignores bitsPerPixel. In fullscreen 32 selects
    // X8R8G8B8 and any other value, 24 included, gives R5G6B5.
    if (settings.fullscreen) {
        options.backBufferFormat = settings.bitsPerPixel == 32 ? display::Format::X8R8G8B8
                                                               : display::Format::R5G6B5;
    }
    // The check is made against an X8R8G8B8 adapter whatever the desktop is; a 16-bit back
    // buffer always takes D16.
    const bool d24s8 = depthFormatSupported(display::Format::X8R8G8B8, display::Format::D24S8);
    options.depthFormat = (d24s8 && options.backBufferFormat != display::Format::R5G6B5)
                              ? display::Format::D24S8
                              : display::Format::D16;
    return options;
}

int createDevice(windowing::Window* window, const DisplaySettings& settings) {
    // Runs before the size check, so a rejected call also leaves no device behind.
    releaseDevice();
    if (settings.width <= 0 || settings.height <= 0) return display::kFail;
    // The window may be null: the desktop is then taken as X8R8G8B8 and no presenter is set.
    const display::Format desktop =
        window ? window->desktopFormat() : display::Format::X8R8G8B8;
    const display::DeviceOptions options = deviceOptionsFor(settings, desktop);
    depthFormat = options.depthFormat;
    theDevice = std::make_unique<display::Device>(options);
    if (window) theDevice->setPresenter(window);
    setDefaultDeviceStates(*theDevice);

    primaryBatch.capacity = kBatchCapacity;
    secondaryBatch.capacity = kBatchCapacity;
    primaryBatch.count = 0;
    secondaryBatch.count = 0;
    // Both batches are attempted before the test, and the failure of either releases everything,
    // so callers never meet a device with only one usable batch.
    const bool primaryMade = primaryBatch.create(theDevice.get());
    const bool secondaryMade = secondaryBatch.create(theDevice.get());
    if (!primaryMade || !secondaryMade) {
        releaseDevice();
        return display::kFail;
    }
    return display::kOk;
}

// Works only on the device passed in, not on the one held here, so it can also prepare a device
// created elsewhere.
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
    device.setTextureStageState(0, TextureStageState::AlphaOp,
                                static_cast<uint32_t>(display::TextureOp::SelectArg1));
}

// Null before the first successful createDevice and after releaseDevice; ownership stays here.
display::Device* currentDevice() { return theDevice.get(); }

// The batches go first because they were created on the device. createDevice calls this even when
// nothing exists yet, so releasing an empty batch has to be harmless.
void releaseDevice() {
    primaryBatch.release();
    secondaryBatch.release();
    theDevice.reset();
}

// The size is copied from the settings, not read from the device, so pass the same settings that
// createDevice was given. Without a device the device field is null.
ShowSurroundings createdSurroundings(windowing::Window* window, const DisplaySettings& settings) {
    ShowSurroundings surroundings;
    surroundings.device = currentDevice();
    surroundings.width = settings.width;
    surroundings.height = settings.height;
    surroundings.primaryBatch = &primaryBatch;
    surroundings.secondaryBatch = &secondaryBatch;
    surroundings.window = window;
    return surroundings;
}
