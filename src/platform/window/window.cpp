/*
 * Puts the show's back buffer on an SDL window and turns SDL events and caught signals into the
 * main loop's messages. Window::open() builds window, renderer and cursor in steps, and the
 * destructor undoes however many of them succeeded. Each present() copies the back buffer into a
 * streaming texture that is kept between frames, and the renderer scales that to the output.
 * SIGINT and SIGTERM only set a process-wide flag, which both message sources look at when polled.
 */
#include "platform/window/window.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace windowing {

namespace {

// Set by the signal handler and never cleared, so once a signal has come each later poll answers
// Destroy.
std::atomic<bool> quitSignal{false};

// A handler may interrupt the program anywhere, so it does nothing but one atomic store; the loop
// acts on it at its next poll.
extern "C" void onQuitSignal(int) { quitSignal.store(true); }

// A format without an SDL counterpart gives UNKNOWN, on which present() returns without drawing.
Uint32 sdlFormatOf(display::Format format) {
    switch (format) {
        case display::Format::R5G6B5:
            return SDL_PIXELFORMAT_RGB565;
        case display::Format::X8R8G8B8:
        case display::Format::A8R8G8B8:
            return SDL_PIXELFORMAT_RGB888;  // the top byte is ignored
        default:
            return SDL_PIXELFORMAT_UNKNOWN;
    }
}

Key keyOf(SDL_Keycode code) {
    switch (code) {
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_SPACE: return Key::Space;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_HOME: return Key::Home;
        case SDLK_t: return Key::T;
        default: return Key::Other;
    }
}

// SDL's two masks cover the left and right keys alike. Left Shift with right Ctrl gives 1 | 2 = 3;
// other held modifiers, such as Caps Lock, are dropped.
unsigned modifiersOf(Uint16 held) {
    unsigned modifiers = 0;
    if (held & KMOD_SHIFT) modifiers |= kShift;
    if (held & KMOD_CTRL) modifiers |= kCtrl;
    return modifiers;
}

// Call it straight after the SDL call that failed, since another SDL call may replace the error
// text. With no text, the result is just the given words.
std::string sdlReason(const char* what) {
    std::string reason = what;
    const char* detail = SDL_GetError();
    if (detail && *detail) {
        reason += " (";
        reason += detail;
        reason += ")";
    }
    return reason;
}

}  // namespace

// The handlers belong to the whole process and replace those set before for the two signals.
void catchQuitSignals() {
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool quitSignalled() { return quitSignal.load(); }

QuitSignals::QuitSignals() { catchQuitSignals(); }

// After a signal this returns true on every call, so a caller that drains the queue until false
// has to leave its loop on Destroy.
bool QuitSignals::peekMessage(Message* message) {
    if (!quitSignalled()) return false;
    *message = Message{MessageKind::Destroy, Key::Other};
    return true;
}

// Null members mean "not made yet", which lets the destructor clean up after an open() that
// stopped halfway.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Uint32 textureFormat = SDL_PIXELFORMAT_UNKNOWN;
    SDL_Cursor* cursor = nullptr;
    // True once this window holds its own reference to SDL's video, which the destructor must then
    // give back.
    bool videoStarted = false;
};

Window::Window(const WindowOptions& options) : options_(options), impl_(std::make_unique<Impl>()) {}

// The order is the reverse of dependence: the texture belongs to the renderer and the renderer to
// the window, and video must still be running while they are destroyed.
Window::~Window() {
    if (impl_->texture) SDL_DestroyTexture(impl_->texture);
    if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (impl_->cursor) SDL_FreeCursor(impl_->cursor);
    if (impl_->videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// A variable that is set but empty counts as not set.
bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

bool videoDriverChosen() { return environmentSet("SDL_VIDEODRIVER"); }

bool displayAvailable() { return environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY"); }

// Starts SDL's video (one more reference to it). False, with *reason, when there is no display.
bool startVideo(std::string* reason) {
    // Without a display SDL would quietly fall back to an invisible off-screen driver and
    // play the whole show to nobody. Those drivers are for tests: only an explicit choice
    // (SDL_VIDEODRIVER) gets them.
    if (!videoDriverChosen() && !displayAvailable()) {
        *reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    // Signals are ours: they must reach the loop as Destroy, whatever SDL would do.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL counts these starts, so each success needs one SDL_QuitSubSystem. The hint above has to
    // be set first, because SDL looks at it while starting up.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *reason = sdlReason("no display can be opened");
        return false;
    }
    return true;
}

// Where a full-screen window is opened: the first display's bounds. A window manager makes
// the window cover the display when asked for full screen; without one (a kiosk's bare X
// server) nothing would, and a window opened at the back buffer's size would stay that
// small while the renderer draws for the whole display.
SDL_Rect fullScreenPlace(const WindowOptions& options) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) return bounds;
    // With the bounds unknown, the window system picks the place and the back buffer's size has to
    // do.
    const int anywhere = static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    return {anywhere, anywhere, options.width, options.height};
}

bool pacedByRefresh(const WindowOptions& options) {
    switch (options.pacing) {
        case Pacing::Refresh: return true;
        case Pacing::Immediately: return false;
        case Pacing::ByMode: break;
    }
    // Only ByMode gets here: full screen waits for the refresh, a window does not.
    return options.fullscreen;
}

}  // namespace

// Takes its own reference to SDL's video and gives it back, so it can run before a window exists
// or beside one. On failure *width and *height are left alone.
bool desktopSize(int* width, int* height, std::string* reason) {
    std::string ignored;
    if (!reason) reason = &ignored;
    if (!startVideo(reason)) return false;
    SDL_DisplayMode mode;
    const bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0;
    if (known) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *reason = sdlReason("the display's size is not known");
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return known;
}

// Every early return after self is made destroys it, and with it whatever was created so far.
std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string* reason) {
    std::string ignored;
    if (!reason) reason = &ignored;
    if (options.width <= 0 || options.height <= 0) {
        *reason = "the back buffer has no pixels";
        return nullptr;
    }
    catchQuitSignals();

    std::unique_ptr<Window> self(new Window(options));
    Impl& impl = *self->impl_;
    if (!startVideo(reason)) return nullptr;
    impl.videoStarted = true;

    Uint32 flags = SDL_WINDOW_HIDDEN;
    SDL_Rect place = {100, 100, options.width, options.height};
    if (options.fullscreen) {
        // This flag keeps the desktop's resolution instead of switching the display's mode; the
        // logical size set below does the scaling.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        place = fullScreenPlace(options);
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    impl.window = SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.w, place.h, flags);
    if (!impl.window) {
        *reason = sdlReason("no window can be created");
        return nullptr;
    }

    // Scaling keeps the back buffer's aspect: bars fill the rest of the output.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    const Uint32 vsync = pacedByRefresh(options) ? SDL_RENDERER_PRESENTVSYNC : 0;
    impl.renderer = SDL_CreateRenderer(impl.window, -1, vsync);
    // Second try, when no driver meets the first request: the software renderer, asked for without
    // the vsync flag.
    if (!impl.renderer) impl.renderer = SDL_CreateRenderer(impl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl.renderer) {
        *reason = sdlReason("no renderer for the window");
        return nullptr;
    }
    // A 640x480 back buffer on a 1920x1080 output is scaled by min(3, 2.25) = 2.25 to 1440x1080,
    // which leaves bars 240 pixels wide at the left and right.
    SDL_RenderSetLogicalSize(impl.renderer, options.width, options.height);
    // The clear in present() uses this colour, which makes the bars black.
    SDL_SetRenderDrawColor(impl.renderer, 0, 0, 0, 255);

    if (options.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    } else {
        impl.cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        if (impl.cursor) SDL_SetCursor(impl.cursor);
        SDL_ShowCursor(SDL_ENABLE);
    }
    return self;
}

void Window::show() {
    SDL_ShowWindow(impl_->window);
    SDL_RaiseWindow(impl_->window);
}

// Only a 16-bit desktop gives R5G6B5. A failed query falls through to X8R8G8B8, and an unknown
// display index falls back to the first display.
display::Format Window::desktopFormat() const {
    SDL_DisplayMode mode;
    const int index = SDL_GetWindowDisplayIndex(impl_->window);
    if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) == 0 &&
        SDL_BITSPERPIXEL(mode.format) == 16)
        return display::Format::R5G6B5;
    return display::Format::X8R8G8B8;
}

void Window::present(const display::Surface& backBuffer) {
    Impl& impl = *impl_;
    const Uint32 format = sdlFormatOf(backBuffer.format());
    if (format == SDL_PIXELFORMAT_UNKNOWN) return;
    int textureWidth = 0, textureHeight = 0;
    if (impl.texture)
        SDL_QueryTexture(impl.texture, nullptr, nullptr, &textureWidth, &textureHeight);
    // The texture is kept while format and size stay the same, so normally a frame costs only an
    // upload.
    if (!impl.texture || impl.textureFormat != format || textureWidth != backBuffer.width() ||
        textureHeight != backBuffer.height()) {
        if (impl.texture) SDL_DestroyTexture(impl.texture);
        impl.texture = SDL_CreateTexture(impl.renderer, format, SDL_TEXTUREACCESS_STREAMING,
                                         backBuffer.width(), backBuffer.height());
        impl.textureFormat = format;
        // The texture is null now, so the next present() tries to create it again.
        if (!impl.texture) return;
    }
    SDL_UpdateTexture(impl.texture, nullptr, backBuffer.data(), backBuffer.pitch());
    // Clearing each frame also repaints the bars, which the copy below does not touch.
    SDL_RenderClear(impl.renderer);
    SDL_RenderCopy(impl.renderer, impl.texture, nullptr, nullptr);
    SDL_RenderPresent(impl.renderer);
}

// The signal flag comes before SDL's queue, so a quit request does not wait behind other events.
bool Window::peekMessage(Message* message) {
    if (quitSignalled()) {
        *message = Message{MessageKind::Destroy, Key::Other};
        return true;
    }
    SDL_Event event;
    // One call may discard several unwanted events; false therefore means that the queue ran
    // empty, not that a single event was swallowed.
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                *message = Message{MessageKind::Destroy, Key::Other};
                return true;
            case SDL_WINDOWEVENT:
                // Closing the last window can bring SDL_QUIT as well, so a caller may see Destroy
                // twice.
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    *message = Message{MessageKind::Destroy, Key::Other};
                    return true;
                }
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    *message = Message{MessageKind::Paint, Key::Other};
                    return true;
                }
                break;
            // SDL reports the repeats of a held key as further key downs, and they are passed on
            // too.
            case SDL_KEYDOWN:
                *message = Message{MessageKind::KeyDown, keyOf(event.key.keysym.sym),
                                   modifiersOf(event.key.keysym.mod)};
                return true;
            default:
                break;  // swallowed
        }
    }
    return false;
}

bool Window::readPresented(int* width, int* height, std::vector<uint32_t>* pixels) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(impl_->renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    pixels->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // Reading the whole output, bars included, needs the logical scaling off for a moment.
    int logicalW = 0, logicalH = 0;
    SDL_RenderGetLogicalSize(impl_->renderer, &logicalW, &logicalH);
    SDL_RenderSetLogicalSize(impl_->renderer, 0, 0);
    // Each RGB888 pixel takes four bytes, hence a row pitch of w * 4.
    const int result = SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGB888,
                                            pixels->data(), w * 4);
    // Put back before the result is checked, so that a failed read does not leave later presents
    // unscaled.
    SDL_RenderSetLogicalSize(impl_->renderer, logicalW, logicalH);
    if (result != 0) return false;
    // The format leaves the top byte undefined; masking turns 0xFF102030 into 0x00102030, so words
    // can be compared directly.
    for (uint32_t& p : *pixels) p &= 0x00FFFFFFu;
    *width = w;
    *height = h;
    return true;
}

}  // namespace windowing
