// The player run as a process, headless: SDL's offscreen video driver and dummy audio.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct PlayerOutcome {
    int exitCode = -1;       // -1: did not exit normally
    std::string errorText;   // what it wrote on stderr
};

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

// Starts the player with `args` and `env` (NAME=value, replacing or removing: "NAME" alone
// removes it), sends `signal` after `runFor` when it is still running, and waits for it.
PlayerOutcome runPlayer(const std::vector<std::string>& args, const std::vector<std::string>& env,
              int signal, std::chrono::milliseconds runFor) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& change : env)
            replaced |= change.substr(0, change.find('=')) == name;
        replaced |= name == "ASAN_OPTIONS";
        if (!replaced) environment.push_back(entry);
    }
    for (const std::string& change : env)
        if (change.find('=') != std::string::npos) environment.push_back(change);

    // Under the sanitizers the player's exit leaves allocations of SDL's unloaded driver
    // modules behind, which no frame can name; the engine's own leaks are checked in-process.
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    const std::string player = std::string(SHOWREEL_BINARY_DIR) + "/showreel";
    std::vector<char*> argv = {const_cast<char*>(player.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // The player reads its assets from the folder the build writes them to, when it exists.
    const std::filesystem::path showFolder = std::filesystem::path(SHOWREEL_BINARY_DIR) / "show";
    const std::filesystem::path folder =
        std::filesystem::is_directory(showFolder) ? showFolder : std::filesystem::temp_directory_path();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, player.c_str(), &actions, nullptr, argv.data(), envp.data());
    std::filesystem::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    PlayerOutcome run;
    if (spawned != 0) {
        close(pipeFds[0]);
        return run;
    }

    // Wait for it to end by itself, at most runFor; then signal it.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + runFor;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(pid, signal);
        waitpid(pid, &status, 0);
    }
    run.errorText = readAll(pipeFds[0]);
    close(pipeFds[0]);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

int lineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

TEST(PlayerRun, HeadlessRunStoppedBySignalExitsZero) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        int signal;
    } cases[] = {
        {"window, SIGINT", {"window"}, SIGINT},
        {"full screen, SIGTERM", {}, SIGTERM},
    };
    for (const auto& c : cases) {
        const PlayerOutcome run = runPlayer(c.args, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"},
                                  c.signal, std::chrono::seconds(2));
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.errorText;
    }
}

TEST(PlayerRun, NoDisplaySaysWhyOnOneLineAndExitsZero) {
    // A driver asked for that cannot open, and no driver asked for at all: in neither case may
    // the player fall back to an invisible off-screen display and play to nobody.
    const struct {
        const char* name;
        std::vector<std::string> env;
    } cases[] = {
        {"x11 asked for", {"SDL_VIDEODRIVER=x11", "DISPLAY", "WAYLAND_DISPLAY"}},
        {"no driver asked for", {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}},
    };
    for (const auto& c : cases) {
        const PlayerOutcome run = runPlayer({"window"}, c.env, SIGKILL, std::chrono::seconds(30));
        EXPECT_EQ(run.exitCode, 0) << c.name;
        EXPECT_EQ(lineCount(run.errorText), 1) << c.name << "\n" << run.errorText;
        EXPECT_EQ(run.errorText.rfind("showreel: ", 0), 0u) << c.name << "\n" << run.errorText;
    }
}

}  // namespace
