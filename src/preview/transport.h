// The preview's transport keys: pause, seek, step, home and the time on screen. What each
// key does is decided here, from the key, its modifiers and whether the show is paused; the
// preview player carries it out.
#pragma once

#include "platform/window/message.h"

// DemoTime units (1/20 s) a seek moves.
constexpr double kSeekTicks = 100.0;      // Left, Right: 5 s
constexpr double kShortSeekTicks = 20.0;  // with Shift: 1 s
constexpr double kFrameTicks = 1.0;       // with Ctrl, while paused: one frame

struct TransportStep {
    enum class Action { None, TogglePause, Seek, Home, ToggleTime } action = Action::None;
    double ticks = 0.0;  // Seek: how far, negative backwards
};

TransportStep transportStepFor(windowing::Key key, unsigned modifiers, bool paused);

// The keys, for play --help: one line each, indented.
const char* transportKeysHelp();
