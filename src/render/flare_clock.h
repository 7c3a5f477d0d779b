// The millisecond clock that times lens-flare fades.
//
// Flares shrink and grow in real time, independent of the frame rate and of the scene time.
// The player keeps the real clock; a program that renders frames at its own pace (and wants
// the same pictures on every run) installs a clock of its own once, before rendering.
#pragma once

class FlareClock {
public:
    virtual ~FlareClock() = default;
    // Milliseconds since any fixed origin; must not run backwards.
    virtual double milliseconds() = 0;
};

// Installs clock for every flare; null goes back to the real clock. The clock is not owned
// and must outlive its use.
void setFlareClock(FlareClock* clock);

// The installed clock's current time in milliseconds.
double flareClockMilliseconds();
