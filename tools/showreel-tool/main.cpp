// showreel-tool: dispatches to a command by its first word.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "tool_options.h"

namespace {

struct Command {
    const CommandTable& (*table)();
    int (*run)(const ToolArguments&);
};

const Command kCommands[] = {
    {inspectCommand, runInspect}, {checkCommand, runCheck},     {renderCommand, runRender}, {captureCommand, runCapture},
    {benchCommand, runBench},     {convertCommand, runConvert}, {playCommand, runPlay},
};

// The command list, on stderr after a mistake or on stdout when asked for: each command's
// usage line without the shared options and what it does, then which commands take those.
int usage(std::FILE* out = stderr, int exitCode = kExitUsage) {
    std::fprintf(out, "usage: showreel-tool COMMAND [ARGUMENTS]\ncommands:\n");
    std::string sharing;
    for (const Command& command : kCommands) {
        const CommandTable& table = command.table();
        std::fprintf(out, "  %s   %s\n", usageLine(table, false).c_str(), table.summary);
        if (table.showOptions) sharing += std::string(sharing.empty() ? "" : ", ") + table.word;
    }
    std::string shared;
    for (const OptionEntry& option : showOptionEntries())
        shared += std::string(shared.empty() ? "" : ", ") + option.name + " " + option.value;
    std::fprintf(out, "%s also take %s;\nCOMMAND --help describes each.\n", sharing.c_str(), shared.c_str());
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
        if (std::strcmp(argv[1], command.table().word) == 0) return command.run(arguments);
    std::fprintf(stderr, "showreel-tool: unknown command \"%s\"\n", argv[1]);
    return usage();
}
