// The player run headless from a folder whose show is broken in one way each: no assets at
// all, the music file missing, a picture that is not a picture. Each ends with exit code 1
// and one line on stderr naming what failed; nothing else is printed.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/director_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct PlayerRun {
    int exitCode = -1;  // -1: killed or did not exit normally
    std::string out;
    std::string err;
};

std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// Runs "showreel window" in folder without a display or sound device; kills it after 60 s.
PlayerRun runPlayerIn(const fs::path& folder) {
    const std::string player = std::string(SHOWREEL_BINARY_DIR) + "/showreel";
    // Under the sanitizers the player's exit leaves allocations of SDL's unloaded driver
    // modules behind, which no frame can name; the engine's own leaks are checked in-process.
    std::vector<std::string> environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                            "ASAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("SDL_VIDEODRIVER=", 0) != 0 && entry.rfind("SDL_AUDIODRIVER=", 0) != 0 &&
            entry.rfind("ASAN_OPTIONS=", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string word = "window";
    std::vector<char*> argv = {const_cast<char*>(player.c_str()), word.data(), nullptr};

    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, player.c_str(), &actions, nullptr, argv.data(), envp.data());
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    PlayerRun run;
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return run;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    run.out = drain(outPipe[0]);
    run.err = drain(errPipe[0]);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

TEST(PlayerFaults, EachBrokenShowEndsWithOneLineAndExitCodeOne) {
    const fs::path show = fs::path(SHOWREEL_BINARY_DIR) / "show";
    ASSERT_TRUE(fs::is_directory(show)) << "the build writes the show into " << show;
    const struct {
        const char* name;
        const char* removed;   // a file of the show removed, or null
        const char* garbled;   // a file of the show overwritten with text, or null
        bool emptyFolder;
        const char* named;     // what the line must name
    } cases[] = {
        {"no assets", nullptr, nullptr, true, "station.lws"},
        {"music missing", "4d/night station.xm", nullptr, false, "night station.xm"},
        {"unreadable picture", nullptr, "2d/title.jpg", false, "title.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        directortest::TempFolder scratch;
        const fs::path folder = scratch.file("");
        if (!c.emptyFolder) fs::copy(show, folder, fs::copy_options::recursive);
        if (c.removed) fs::remove(folder / c.removed);
        if (c.garbled) std::ofstream(folder / c.garbled, std::ios::trunc) << "not a picture\n";

        const PlayerRun run = runPlayerIn(folder);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line only:\n" << run.err;
        EXPECT_EQ(run.err.rfind("showreel: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
}

}  // namespace
