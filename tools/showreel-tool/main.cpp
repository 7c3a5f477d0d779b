// showreel-tool: dispatches to a command by its first word.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

struct Command {
    const char* word;
    int (*run)(const ToolArguments&);
    const char* usage;
};

const Command kCommands[] = {
    {"inspect", runInspect, "inspect FILE... [--data DIR]   LightWave objects and scenes as JSON lines"},
    {"check", runCheck, "check SCRIPT [--data DIR] [--strict]   a script's problems, one line each, as FILE:LINE: message"},
    {"render", runRender, "render (--at T[,T...] | --from T --to T --step S) --out PATTERN   frames as PNG files"},
    {"capture", runCapture, "capture --out FILE [--fps N] [--from T] [--to T]   a video with sound through ffmpeg"},
    {"bench", runBench, "bench [--from T] [--to T] [--step S] [--repeat N]   the frame rate, without writing"},
    {"convert", runConvert, "convert INPUT OUTPUT [--scale S] [--fps N]   3D files into LightWave objects or a scene"},
    {"play", runPlay, "play [--window] [--start T] [--watch]   the player, from any time, with transport keys and live reload"},
};

// The command list, on stderr after a mistake or on stdout when asked for.
int usage(std::FILE* out = stderr, int exitCode = kExitUsage) {
    std::fprintf(out, "usage: showreel-tool COMMAND [ARGUMENTS]\ncommands:\n");
    for (const Command& command : kCommands) std::fprintf(out, "  %s\n", command.usage);
    std::fprintf(out,
                 "render, capture, bench and play also take --script FILE, --data DIR, "
                 "--size WxH, --raster PATH and --threads N;\nCOMMAND --help describes each.\n");
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (std::strcmp(argv[1], "--help") == 0) return usage(stdout, kExitSuccess);
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("showreel-tool %s\n", SHOWREEL_VERSION);
        return kExitSuccess;
    }
    const ToolArguments arguments(argv + 2, argv + argc);
    for (const Command& command : kCommands)
        if (std::strcmp(argv[1], command.word) == 0) return command.run(arguments);
    std::fprintf(stderr, "showreel-tool: unknown command \"%s\"\n", argv[1]);
    return usage();
}
