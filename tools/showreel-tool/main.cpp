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
};

int usage() {
    std::fprintf(stderr, "usage: showreel-tool COMMAND [ARGUMENTS]\ncommands:\n");
    for (const Command& command : kCommands) std::fprintf(stderr, "  %s\n", command.usage);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const ToolArguments arguments(argv + 2, argv + argc);
    for (const Command& command : kCommands)
        if (std::strcmp(argv[1], command.word) == 0) return command.run(arguments);
    std::fprintf(stderr, "showreel-tool: unknown command \"%s\"\n", argv[1]);
    return usage();
}
