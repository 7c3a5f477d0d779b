// The show's window on an SDL2 display.
//
// Full screen covers the desktop at its own resolution and shows the back buffer scaled with
// its aspect kept (black bars where the shapes differ), cursor hidden, presents synchronised
// with the vertical blank. The full-screen window is opened at the display's bounds, so that
// it covers the display also where no window manager acts on the full-screen request. A
// window has a client area of the back buffer's size, may be resized (the picture scales),
// shows the arrow cursor and presents at once. The pacing can be chosen instead (Pacing).
//
// The window is created hidden, so that nothing appears when the display device cannot be
// made; show() reveals it. It delivers closing, SIGINT and SIGTERM as Destroy and key presses
// as KeyDown (see message.h for the keys named); every other event is swallowed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/device.h"
#include "platform/window/message.h"

namespace windowing {

// When a present hands the picture over.
enum class Pacing {
    ByMode,       // full screen in step with the display's refresh, a window at once
    Refresh,      // in step with the display's refresh, in a window as in full screen
    Immediately,  // at once, in full screen as in a window
};

struct WindowOptions {
    bool fullscreen = true;
    Pacing pacing = Pacing::ByMode;
    int width = 640;   // back-buffer size; also the client size of a window
    int height = 480;
    std::string title = "D3D Tutorial 01: CreateDevice";
};

class Window : public display::Presenter, public MessageSource {
public:
    // Opens the window (hidden). Null when no window can be made; *reason then says why.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string* reason);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void show();
    bool fullscreen() const { return options_.fullscreen; }
    // The pixel format of the desktop the window sits on, as a display format.
    display::Format desktopFormat() const;

    // Uploads the back buffer (X8R8G8B8 or R5G6B5) and presents it scaled.
    void present(const display::Surface& backBuffer) override;
    bool peekMessage(Message* message) override;

    // For tests: the last presented picture read back from the renderer's output, as
    // 0x00RRGGBB words of the output's size (empty when it cannot be read).
    bool readPresented(int* width, int* height, std::vector<uint32_t>* pixels);

    struct Impl;

private:
    explicit Window(const WindowOptions& options);
    WindowOptions options_;
    std::unique_ptr<Impl> impl_;
};

// The size of the desktop of the first display, in pixels. False, with *reason, when no
// display can be opened (the same rules as Window::open).
bool desktopSize(int* width, int* height, std::string* reason);

// The messages of a run without a window: only SIGINT and SIGTERM, as Destroy. Creating one
// starts catching them.
class QuitSignals : public MessageSource {
public:
    QuitSignals();
    bool peekMessage(Message* message) override;
};

// SIGINT and SIGTERM are caught from here on and delivered as Destroy by every window's
// peekMessage (and reported by quitSignalled()). Safe to call more than once.
void catchQuitSignals();
bool quitSignalled();

}  // namespace windowing
