// The display device, its default state and the two vertex batches, all process-wide.
#pragma once

#include "app/display_settings.h"
#include "app/show.h"
#include "app/vertex_batch.h"
#include "platform/display/device.h"

namespace windowing {
class Window;
}

extern VertexBatch primaryBatch;
extern VertexBatch secondaryBatch;

// The depth-stencil format chosen at creation; render-into-picture depth surfaces reuse it.
extern display::Format depthFormat;

// The device options for the settings on a desktop of the given format: the back buffer's
// size and format and the depth format createDevice uses.
display::DeviceOptions deviceOptionsFor(const DisplaySettings& settings, display::Format desktopFormat);

// Creates the device for the window (null: no window, the desktop taken as X8R8G8B8) with
// the settings' back buffer, sets the default render and texture-stage states, and creates
// both batches with kBatchCapacity vertices. The window, when given, becomes the presenter.
// Returns display::kOk, or display::kFail with nothing left created (also when a batch
// cannot be created: a batch without its locked buffer must never be written).
int createDevice(windowing::Window* window, const DisplaySettings& settings = displaySettings);

// What a show draws with once createDevice has succeeded: the device, the settings' back
// buffer size, both batches and the window (null without one).
ShowSurroundings createdSurroundings(windowing::Window* window, const DisplaySettings& settings = displaySettings);

// Sets the show's default render and texture-stage states on device: culling off (back faces
// are rejected by our own pipeline), lighting off, depth test on, stage 0 modulating texture
// and vertex colour with linear filtering, alpha taken from the vertex colour.
void setDefaultDeviceStates(display::Device& device);

// The device made by createDevice, or null.
display::Device* currentDevice();

// Releases primaryBatch, then secondaryBatch, then the device.
void releaseDevice();
