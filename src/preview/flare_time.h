// A window clock as the lens flares read it, so that they fade by the player's own clock.
#pragma once

#include "director/demo.h"
#include "platform/window/clock.h"

class FlareTime final : public FlareClock {
public:
    explicit FlareTime(windowing::Clock& clock) : clock_(clock) {}
    double milliseconds() override { return clock_.milliseconds(); }

private:
    windowing::Clock& clock_;
};
