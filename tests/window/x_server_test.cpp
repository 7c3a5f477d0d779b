// The window on a real X server (Xvfb at 1280 x 1024), read back from the screen as a person
// sees it: full screen covers the display with a window manager and without one, and the
// pacing asked for reaches the renderer. Skipped where no X server can be started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/display/device.h"
#include "platform/window/window.h"

// Xlib's macros (None, Success, Bool...) come last, after every header that might use the names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using windowing::Pacing;
using windowing::Window;
using windowing::WindowOptions;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts program with arguments, its output thrown away; -1 when it cannot be started.
pid_t spawn(const std::vector<std::string>& arguments, int keepOpen = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (keepOpen >= 0) posix_spawn_file_actions_adddup2(&actions, keepOpen, keepOpen);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : -1;
}

void stop(pid_t& child) {
    if (child <= 0) return;
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    child = -1;
}

// An Xvfb server of its own at 1280 x 1024 (DISPLAY points at it while it runs), with the
// evilwm window manager when asked.
class XServer {
public:
    ~XServer() {
        if (display_) XCloseDisplay(display_);
        stop(manager_);
        stop(server_);
    }

    // Empty when it runs, else why not.
    std::string start(bool withManager) {
        if (!onPath("Xvfb")) return "Xvfb is not installed";
        int fds[2];
        if (pipe(fds) != 0) return "no pipe";
        // -displayfd: the server picks a free display and writes its number when it is ready.
        server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                         std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                         "-nolisten", "tcp"},
                        fds[1]);
        close(fds[1]);
        std::string number;
        pollfd ready = {fds[0], POLLIN, 0};
        char c = 0;
        while (server_ > 0 && poll(&ready, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        display_ = XOpenDisplay(nullptr);
        if (!display_) return "the Xvfb server cannot be reached";
        if (!withManager) return {};
        if (!onPath("evilwm")) return "evilwm is not installed";
        manager_ = spawn({"evilwm", "-fn", "fixed"});
        for (int wait = 0; wait < 100 && !managerRuns(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return managerRuns() ? std::string() : "evilwm did not start";
    }

    // The screen's pixels as 0x00RRGGBB.
    std::vector<uint32_t> screen() {
        std::vector<uint32_t> pixels;
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, kScreenWidth, kScreenHeight,
                                  AllPlanes, ZPixmap);
        if (!image) return pixels;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFFu);
        XDestroyImage(image);
        return pixels;
    }

private:
    bool managerRuns() {
        const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int result = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False,
                                              XA_WINDOW, &type, &format, &items, &after, &data);
        if (data) XFree(data);
        return result == Success && items == 1;
    }

    pid_t server_ = -1;
    pid_t manager_ = -1;
    Display* display_ = nullptr;
};

std::unique_ptr<Window> openWindow(bool fullscreen, Pacing pacing = Pacing::ByMode) {
    WindowOptions options;
    options.fullscreen = fullscreen;
    options.pacing = pacing;
    std::string reason;
    std::unique_ptr<Window> window = Window::open(options, &reason);
    EXPECT_NE(window, nullptr) << reason;
    return window;
}

// 640 x 480, left half red, right half blue.
std::unique_ptr<display::Surface> halvesPicture() {
    auto surface = std::make_unique<display::Surface>(640, 480, display::Format::X8R8G8B8,
                                                      display::kUsageRenderTarget, display::Pool::Default);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) surface->writePixel(x, y, x < 320 ? 0xFFFF0000u : 0xFF0000FFu);
    return surface;
}

// Shows the window and presents the picture for a while, taking the events as the player
// does, so that a window manager has had its say.
void showAndPresent(Window& window, const display::Surface& picture) {
    window.show();
    windowing::Message message;
    for (int i = 0; i < 30; ++i) {
        while (window.peekMessage(&message)) {
        }
        window.present(picture);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// 640 x 480 doubled is 1280 x 960: bars of 32 rows above and below, the picture between.
TEST(XServerWindow, FullScreenCoversTheDisplayWithAndWithoutAWindowManager) {
    for (bool withManager : {false, true}) {
        SCOPED_TRACE(withManager ? "with a window manager" : "without a window manager");
        XServer server;
        const std::string problem = server.start(withManager);
        if (!problem.empty()) GTEST_SKIP() << problem;
        std::unique_ptr<Window> window = openWindow(true);
        ASSERT_NE(window, nullptr);
        showAndPresent(*window, *halvesPicture());
        const std::vector<uint32_t> screen = server.screen();
        ASSERT_EQ(screen.size(), static_cast<size_t>(kScreenWidth * kScreenHeight));
        const struct {
            int x, y;
            uint32_t rgb;
        } probes[] = {
            {640, 16, 0x000000},   {640, 1008, 0x000000},  // the bars
            {4, 36, 0xFF0000},     {600, 500, 0xFF0000},   {4, 987, 0xFF0000},  // the left half
            {1275, 36, 0x0000FF},  {680, 500, 0x0000FF},  {1275, 987, 0x0000FF},  // the right half
        };
        for (const auto& p : probes)
            EXPECT_EQ(screen[static_cast<size_t>(p.y * kScreenWidth + p.x)], p.rgb) << "at " << p.x << "," << p.y;
    }
}

// In step with a refresh of at most 75 Hz, 20 presents take 266 ms or more however busy the
// machine is (a busy machine only makes them slower): a window when asked, full screen always.
TEST(XServerWindow, PacedPresentsWaitForTheRefresh) {
    XServer server;
    const std::string problem = server.start(false);
    if (!problem.empty()) GTEST_SKIP() << problem;
    const struct {
        const char* name;
        bool fullscreen;
        Pacing pacing;
    } cases[] = {{"a window asked to", false, Pacing::Refresh}, {"full screen", true, Pacing::ByMode}};
    const auto picture = halvesPicture();
    for (const auto& c : cases) {
        std::unique_ptr<Window> window = openWindow(c.fullscreen, c.pacing);
        ASSERT_NE(window, nullptr);
        window->show();
        window->present(*picture);
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) window->present(*picture);
        const auto took = std::chrono::steady_clock::now() - begin;
        EXPECT_GE(took, std::chrono::milliseconds(250)) << c.name << ": presents did not wait for the refresh";
    }
}

}  // namespace
