// showreel-tool convert INPUT OUTPUT [--scale S] [--fps N] [--tolerance T] [--data DIR]
//
// Converts a 3D file into LightWave objects (OUTPUT.lwo) or a scene with its objects
// (OUTPUT.lws), prints every file written and what the files do not keep. A file that cannot
// be converted gives one line on stderr and exit code 1, with nothing written.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "commands.h"
#include "convert.h"
#include "tool_options.h"

const CommandTable& convertCommand() {
    static const CommandTable command = {
        "convert",
        "INPUT OUTPUT",
        "3D files into LightWave objects or a scene",
        "Converts a 3D file (glTF, OBJ, FBX, Collada, PLY, STL, 3DS, LightWave, ...) into LightWave\n"
        "objects (OUTPUT ending in .lwo; one file per material, OUTPUT-material.lwo) or into a scene\n"
        "(OUTPUT ending in .lws) with its objects beside it.\n",
        {{"--scale", "S", "file units per source unit (default: one per metre of the source)"},
         {"--fps", "N", "motion keys per second of animation (default 30)"},
         {"--tolerance", "T", "how far the reduced keys may stray, in file units; angles in radians\n(default 0.002)"},
         {"--data", "DIR",
          "the folder the show reads its assets from; paths in the written files\nare relative to it (default: the working folder)"}}};
    return command;
}

namespace {

struct ConvertRequest {
    std::string input, output, dataFolder;
    convert::ConvertOptions options;
};

// Positional words and options in any order; returns an exit code when the run ends here.
bool readRequest(const ToolArguments& arguments, ConvertRequest& request, int& exitCode) {
    std::vector<std::string> words;
    ParsedOptions options;
    const ReadOutcome outcome = readOptions(convertCommand(), arguments, options, &words);
    if (!outcome.proceed) {
        exitCode = outcome.exitCode;
        return false;
    }
    auto fail = [&](const std::string& problem) {
        exitCode = usageError(convertCommand(), problem);
        return false;
    };
    if (words.size() != 2) return fail("needs an INPUT and an OUTPUT file");
    request.input = words[0];
    request.output = words[1];
    if (options.has("--data")) request.dataFolder = options.value("--data");
    if (options.has("--scale")) {
        auto v = parseNumber(options.value("--scale"));
        if (!v || *v <= 0) return fail("--scale must be a number above 0");
        request.options.scale = *v;
        request.options.scaleGiven = true;
    }
    if (options.has("--fps")) {
        auto v = parseNumber(options.value("--fps"));
        if (!v || *v <= 0 || *v > 1000) return fail("--fps must be a number above 0, at most 1000");
        request.options.fps = *v;
    }
    if (options.has("--tolerance")) {
        auto v = parseNumber(options.value("--tolerance"));
        if (!v || *v < 0) return fail("--tolerance must be a number, 0 or above");
        request.options.tolerance = *v;
    }
    if (convert::outputKindOf(request.output) == convert::OutputKind::Unknown)
        return fail("OUTPUT must end in .lwo (objects) or .lws (a scene)");
    return true;
}

}  // namespace

int runConvert(const ToolArguments& arguments) {
    ConvertRequest request;
    int exitCode = kExitSuccess;
    if (!readRequest(arguments, request, exitCode)) return exitCode;
    std::error_code failure;
    const std::string input = std::filesystem::absolute(request.input, failure).string();
    const std::string output = std::filesystem::absolute(request.output, failure).string();
    if (!request.dataFolder.empty()) {
        std::filesystem::current_path(request.dataFolder, failure);
        if (failure) return usageError(convertCommand(), "cannot use data folder " + request.dataFolder);
    }
    convert::ConvertReport report;
    std::string error;
    if (!convert::convertFile(input, output, request.options, report, error)) {
        // Name the files as the user gave them.
        if (error.rfind(input, 0) == 0) error = request.input + error.substr(input.size());
        std::fprintf(stderr, "showreel-tool: convert: %s\n", error.c_str());
        return kExitFailure;
    }
    for (const std::string& path : report.written) std::printf("wrote %s\n", path.c_str());
    for (const std::string& warning : report.warnings) std::fprintf(stderr, "showreel-tool: convert: warning: %s\n", warning.c_str());
    return kExitSuccess;
}
