/*
 * Shows a black picture by clearing colour and depth every frame; init must succeed before frame
 * uses the device.
 */
#include "app/show.h"

bool EmptyShow::init(const ShowSurroundings& surroundings) {
    device_ = surroundings.device;
    return device_ != nullptr;
}

FrameResult EmptyShow::frame(double) {
    device_->beginScene();
    device_->clear(display::kClearTarget | display::kClearZBuffer, 0xFF000000u, 1.0f, 0);
    device_->endScene();
    return FrameResult::carryOn();
}
