/*
 * Turns a key press into a step without keeping any state; the caller passes in whether the show
 * is paused and applies the result.
 */
#include "preview/transport.h"

using windowing::Key;

TransportStep transportStepFor(Key key, unsigned modifiers, bool paused) {
    using Action = TransportStep::Action;
    switch (key) {
        case Key::Space: return {Action::TogglePause};
        case Key::Home: return {Action::Home};
        case Key::T: return {Action::ToggleTime};
        case Key::Left:
        case Key::Right: {
            double ticks = kSeekTicks;
            // Ctrl is tested before Shift, so with both held a paused show moves one frame. While
            // playing, Ctrl gives no action instead of falling back to the long seek.
            if (modifiers & windowing::kCtrl) {
                if (!paused) return {};  // single frames only while paused
                ticks = kFrameTicks;
            } else if (modifiers & windowing::kShift) {
                ticks = kShortSeekTicks;
            }
            // Left negates the distance: Shift+Left gives -20 ticks.
            return {Action::Seek, key == Key::Left ? -ticks : ticks};
        }
        default: return {};
    }
}

// The distances are written out in the text, so a change to the tick constants needs one here too.
const char* transportKeysHelp() {
    return "  Space               pause and resume (the music too)\n"
           "  Left, Right         5 s back, forward; with Shift 1 s; with Ctrl, while paused,\n"
           "                      one frame (1/20 s)\n"
           "  Home                back to the start\n"
           "  T                   show or hide the time (DemoTime and seconds)\n"
           "  Escape              quit\n";
}
