// The SDL window on SDL's dummy video driver, which reads back exactly what was presented.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <stdlib.h>

#include "platform/display/device.h"
#include "platform/window/window.h"

namespace {

using windowing::Key;
using windowing::MessageKind;
using windowing::Window;
using windowing::WindowOptions;

struct WindowFixture : ::testing::Test {
    // SDL reads the variable when its video part starts, so it has to be set before a window is
    // opened. Setting it for each test also undoes the "x11" that WindowWithoutDisplay leaves
    // behind in the same process.
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    // A failed open is only an EXPECT here, since gtest's ASSERT macros need a function returning
    // void. The caller can therefore get null and has to ASSERT before using the window.
    static std::unique_ptr<Window> openWindow(bool fullscreen, int width = 640, int height = 480) {
        WindowOptions options;
        options.fullscreen = fullscreen;
        options.width = width;
        options.height = height;
        std::string reason;
        std::unique_ptr<Window> window = Window::open(options, &reason);
        EXPECT_NE(window, nullptr) << reason;
        return window;
    }

    // Left half red, right half blue, one green pixel at (1, 1).
    static std::unique_ptr<display::Surface> picture(display::Format format, int width = 640,
                                                     int height = 480) {
        auto result = std::make_unique<display::Surface>(width, height, format,
                                                         display::kUsageRenderTarget, display::Pool::Default);
        display::Surface& surface = *result;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                surface.writePixel(x, y, x < width / 2 ? 0xFFFF0000u : 0xFF0000FFu);
        // Written after the loop, which would otherwise paint it red. Being off centre, it shows
        // up a picture that is flipped or shifted by a pixel.
        surface.writePixel(1, 1, 0xFF00FF00u);
        return result;
    }
};

TEST_F(WindowFixture, AWindowShowsTheBackBufferPixelForPixel) {
    for (display::Format format : {display::Format::X8R8G8B8, display::Format::R5G6B5}) {
        std::unique_ptr<Window> window = openWindow(false);
        ASSERT_NE(window, nullptr);
        window->show();
        // The surface is a temporary that lives until the end of this statement; what is read back
        // below is read after it is gone.
        window->present(*picture(format));
        int width = 0, height = 0;
        std::vector<uint32_t> shown;
        ASSERT_TRUE(window->readPresented(&width, &height, &shown));
        ASSERT_EQ(width, 640);
        ASSERT_EQ(height, 480);
        const struct {
            int x, y;
            // Columns 319 and 320 lie on either side of the colour change, and the corners show
            // that no row or column is lost.
            uint32_t rgb;
        } probes[] = {{0, 0, 0xFF0000}, {1, 1, 0x00FF00}, {319, 479, 0xFF0000}, {320, 0, 0x0000FF}, {639, 479, 0x0000FF}};
        // 16-bit channels widen back to 8 bits with a small rounding of their own.
        const int tolerance = format == display::Format::R5G6B5 ? 3 : 0;
        for (const auto& p : probes) {
            // The rows are packed without padding: (319, 479) is at 479 * 640 + 319 = 306879.
            const uint32_t got = shown[static_cast<size_t>(p.y * width + p.x)];
            // Each channel is compared alone so that the tolerance means the same for all three;
            // in the whole number, a step of 1 in red would count as 65536. The top byte is left
            // out.
            for (int shift : {0, 8, 16}) {
                const int a = static_cast<int>((got >> shift) & 0xFF);
                const int b = static_cast<int>((p.rgb >> shift) & 0xFF);
                EXPECT_NEAR(a, b, tolerance) << "format " << static_cast<int>(format) << " at "
                                             << p.x << "," << p.y << " channel shift " << shift;
            }
        }
    }
}

// The width sets the scale: 1024 / 640 = 1.6 is less than 768 / 400 = 1.92, and 400 * 1.6 = 640
// rows. The picture thus fills rows 64 to 703.
TEST_F(WindowFixture, FullScreenScalesWithTheAspectKept) {
    // The dummy desktop is 1024 x 768; a 640 x 400 back buffer scales to 1024 x 640 with
    // black bars of 64 rows above and below.
    std::unique_ptr<Window> window = openWindow(true, 640, 400);
    ASSERT_NE(window, nullptr);
    window->show();
    window->present(*picture(display::Format::X8R8G8B8, 640, 400));
    int width = 0, height = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(window->readPresented(&width, &height, &shown));
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    // Pixels are compared whole here, without a mask, so the top byte has to read back as 0.
    auto at = [&](int x, int y) { return shown[static_cast<size_t>(y * width + x)]; };
    // Column 512 is where the blue half begins, so black here can only be the bar. The probes keep
    // a few rows away from the edges at 64 and 704.
    EXPECT_EQ(at(512, 10), 0x000000u) << "bar above";
    EXPECT_EQ(at(512, 60), 0x000000u) << "bar above";
    EXPECT_EQ(at(512, 760), 0x000000u) << "bar below";
    EXPECT_EQ(at(100, 70), 0xFF0000u) << "picture, left half";
    EXPECT_EQ(at(900, 700), 0x0000FFu) << "picture, right half";
}

TEST_F(WindowFixture, EventsBecomeMessagesAndTheRestIsSwallowed) {
    std::unique_ptr<Window> window = openWindow(false);
    ASSERT_NE(window, nullptr);
    windowing::Message message;
    // Left in the queue, these would be taken for the answer to the first case.
    while (window->peekMessage(&message)) {
    }  // whatever opening the window queued

    auto keyDown = [](SDL_Keycode key, Uint16 held = KMOD_NONE) {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = held;
        return e;
    };
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event keyUp = {};
    keyUp.type = SDL_KEYUP;
    keyUp.key.keysym.sym = SDLK_ESCAPE;

    // In rows with delivered false, kind and key only fill the places and are not compared. Rows
    // that give no modifiers expect 0, so the Num Lock row checks that a lock held down is not
    // reported as a modifier.
    const struct {
        const char* name;
        SDL_Event event;
        bool delivered;
        MessageKind kind;
        Key key;
        unsigned modifiers = 0;
    } cases[] = {
        {"Escape", keyDown(SDLK_ESCAPE), true, MessageKind::KeyDown, Key::Escape},
        {"another key", keyDown(SDLK_a), true, MessageKind::KeyDown, Key::Other},
        {"Space", keyDown(SDLK_SPACE), true, MessageKind::KeyDown, Key::Space},
        {"Shift Left", keyDown(SDLK_LEFT, KMOD_LSHIFT), true, MessageKind::KeyDown, Key::Left, windowing::kShift},
        {"Ctrl Right", keyDown(SDLK_RIGHT, KMOD_RCTRL), true, MessageKind::KeyDown, Key::Right, windowing::kCtrl},
        {"Home with Num Lock", keyDown(SDLK_HOME, KMOD_NUM), true, MessageKind::KeyDown, Key::Home},
        {"T", keyDown(SDLK_t), true, MessageKind::KeyDown, Key::T},
        {"closing the window", close, true, MessageKind::Destroy, Key::Other},
        {"quit", quit, true, MessageKind::Destroy, Key::Other},
        {"mouse motion", motion, false, MessageKind::Paint, Key::Other},
        {"key released", keyUp, false, MessageKind::Paint, Key::Other},
    };
    for (const auto& c : cases) {
        // SDL_PushEvent takes a pointer to a non-const event, and the table is const.
        SDL_Event event = c.event;
        // 1 means the event was queued. A filtered event gives 0, and without this check a case
        // expecting no delivery would pass although nothing had been sent.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << c.name;
        // Cleared so that values left by the case before cannot satisfy this one.
        message = {};
        const bool got = window->peekMessage(&message);
        EXPECT_EQ(got, c.delivered) << c.name;
        if (got && c.delivered) {
            EXPECT_EQ(message.kind, c.kind) << c.name;
            EXPECT_EQ(message.key, c.key) << c.name;
            EXPECT_EQ(message.modifiers, c.modifiers) << c.name;
        }
        // Empties the queue so that nothing further from this event is counted against the next
        // case.
        while (window->peekMessage(&message)) {
        }
    }
}

TEST_F(WindowFixture, TheDesktopOfTheDummyDriverIs32Bits) {
    std::unique_ptr<Window> window = openWindow(false);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->desktopFormat(), display::Format::X8R8G8B8);
}

// A plain TEST, because the fixture would choose the dummy driver, which needs no display. Naming
// x11 keeps SDL from falling back to another driver, and with DISPLAY unset that one has no server
// to connect to. The changed environment stays for later tests in the process.
TEST(WindowWithoutDisplay, OpeningFailsWithAReason) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string reason;
    EXPECT_EQ(Window::open(WindowOptions{}, &reason), nullptr);
    EXPECT_FALSE(reason.empty());
}

// A caught signal stays noted for the rest of the process; no other test here reads it.
TEST_F(WindowFixture, SigintAndSigtermArriveAsDestroy) {
    std::unique_ptr<Window> window = openWindow(false);
    ASSERT_NE(window, nullptr);
    windowing::Message message;
    while (window->peekMessage(&message)) {
    }
    // Lives beside the open window, so that one signal can be checked through both ways of
    // receiving it.
    windowing::QuitSignals headless;
    // Shows that nothing is noted before the first raise; without this, the Destroy messages below
    // would prove nothing.
    EXPECT_FALSE(windowing::quitSignalled());
    EXPECT_FALSE(headless.peekMessage(&message));
    // By default SIGTERM ends the process, so handling has to be in place by now, from the window
    // or from headless.
    raise(SIGTERM);
    ASSERT_TRUE(window->peekMessage(&message));
    EXPECT_EQ(message.kind, MessageKind::Destroy);
    // The window's Destroy is wiped so that the next check sees what headless itself wrote.
    message = {};
    // The window has already taken its message for this signal; the same signal must still reach
    // headless.
    ASSERT_TRUE(headless.peekMessage(&message));
    EXPECT_EQ(message.kind, MessageKind::Destroy);
    raise(SIGINT);  // the process must still be alive to see this line
    EXPECT_TRUE(windowing::quitSignalled());
}

}  // namespace
