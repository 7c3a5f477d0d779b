// The commands of showreel-tool. Each takes the arguments after its command word and returns
// the process exit code: 0 success, 1 a file could not be read or a run failed, 2 a usage error.
#pragma once

#include <string>
#include <vector>

using ToolArguments = std::vector<std::string>;
struct CommandTable;

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// showreel-tool inspect FILE... [--data DIR]
int runInspect(const ToolArguments& arguments);

// showreel-tool check SCRIPT [--data DIR] [--strict]
int runCheck(const ToolArguments& arguments);

// showreel-tool render (--at T[,T...] | --from T --to T --step S) --out PATTERN [common]
int runRender(const ToolArguments& arguments);
// showreel-tool capture --out FILE [--fps N] [--from T] [--to T] [common]
int runCapture(const ToolArguments& arguments);
// showreel-tool bench [--from T] [--to T] [--step S] [--repeat N] [common]
int runBench(const ToolArguments& arguments);
// showreel-tool play [--window] [--start T] [--watch] [common]
int runPlay(const ToolArguments& arguments);
// showreel-tool convert INPUT OUTPUT [--scale S] [--fps N] [--tolerance T] [--data DIR]
int runConvert(const ToolArguments& arguments);
// common: [--script FILE] [--data DIR] [--size WxH]

// Each command's table (tool_options.h): its usage, its help and its line in the top-level
// help are made from it.
const CommandTable& inspectCommand();
const CommandTable& checkCommand();
const CommandTable& renderCommand();
const CommandTable& captureCommand();
const CommandTable& benchCommand();
const CommandTable& convertCommand();
const CommandTable& playCommand();
