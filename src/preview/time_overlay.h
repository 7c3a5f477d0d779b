// The preview's time on screen: DemoTime and seconds in the top-left corner, in the system
// font, white with a dark shadow so that it reads over any picture.
#pragma once

#include <memory>
#include <string>

#include "overlay/system_font.h"
#include "platform/display/device.h"

class TimeOverlay {
public:
    // Made for one device (a show read again brings a new one).
    TimeOverlay(display::Device* device, int screenHeight);

    // "758.00 ticks  37.90 s", with "  paused" when it is.
    static std::string text(double demoTime, bool paused);
    // Draws it over the current back buffer, in a device scene of its own.
    void draw(double demoTime, bool paused);

private:
    display::Device* device_;
    std::unique_ptr<SystemFont> font_;
};
