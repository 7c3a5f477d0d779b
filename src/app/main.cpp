// The player's entry point: reads the command line and plays the built-in show through the
// Player until Escape, closing the window, SIGINT or SIGTERM (exit code 0), or until the show
// ends the process itself (its exit code, 1 for the script's exit time and for a load
// failure). When no window or device can be made, one line on stderr says why and the exit
// code is 0. An installed player plays the show installed beside it, from any folder.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/player.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("showreel %s\n", SHOWREEL_VERSION);
        return 0;
    }
    PlayerOptions options;
    if (commandLineSelectsWindow(commandLineText(argc, argv))) options.settings.fullscreen = false;
    const std::string showFolder = installedShowFolder("/proc/self/exe");
    if (!showFolder.empty() && chdir(showFolder.c_str()) != 0) {
        std::fprintf(stderr, "showreel: %s: the show's folder cannot be entered\n", showFolder.c_str());
        return 1;
    }
    Player player(std::move(options));
    return player.run();
}
