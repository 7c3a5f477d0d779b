// The display settings of a run (window or full screen, back buffer, pixel path, drawing
// threads) and the command-line rule of the player that picks full screen or a window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display/device.h"

struct DisplaySettings {
    bool fullscreen = true;  // false gives a window
    int32_t width = 640;     // back-buffer width; the client width of a window
    int32_t height = 480;    // back-buffer height
    int32_t bitsPerPixel = 32;  // 32: X8R8G8B8 back buffer in full screen; otherwise R5G6B5
    display::RasterPath rasterPath = display::RasterPath::Auto;  // which pixel path draws
    int threads = 0;  // drawing threads; 0: SHOWREEL_THREADS, else the processor count
};

// True when the command line (the text after the program name) is exactly "window" in any
// mix of upper and lower case. Anything else, including "window" followed by more text or an
// empty line, keeps full screen.
bool commandLineSelectsWindow(std::string_view commandLine);

// The command line as one text: the arguments after the program name joined by single
// blanks (none gives an empty text).
std::string commandLineText(int argc, const char* const* argv);
