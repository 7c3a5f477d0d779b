// What the main loop drives: a show that is set up once and then asked for one frame at a
// time. The player's show is the Demo; tests and tools plug in their own.
#pragma once

#include "platform/display/device.h"
#include "platform/display/vertex_batch.h"

namespace windowing {
class Window;
}

// Everything a show is handed before it loads.
struct ShowSurroundings {
    display::Device* device = nullptr;
    int width = 640;   // back-buffer size in pixels
    int height = 480;
    VertexBatch* primaryBatch = nullptr;
    VertexBatch* secondaryBatch = nullptr;
    windowing::Window* window = nullptr;  // null when running without a window (tool, tests)
};

// The outcome of one frame: go on, or end the process with an exit code.
struct FrameResult {
    bool endProcess = false;
    int exitCode = 0;
    const char* message = nullptr;  // a line for stderr before ending, or null

    static FrameResult carryOn() { return {}; }
    static FrameResult endWith(int code, const char* message = nullptr) {
        return {true, code, message};
    }
};

class Show {
public:
    virtual ~Show() = default;
    // Loads everything the show needs. False ends the process with exit code 1; the show
    // prints its own one-line reason first.
    virtual bool init(const ShowSurroundings& surroundings) = 0;
    // Draws one whole frame for demoTime (ticks of 1/20 s) between the device's beginScene
    // and endScene. The loop presents it afterwards.
    virtual FrameResult frame(double demoTime) = 0;
};
