// The commands of showreel-tool. Each takes the arguments after its command word and returns
// the process exit code: 0 success, 1 a file could not be read or a run failed, 2 a usage error.
#pragma once

#include <string>
#include <vector>

using ToolArguments = std::vector<std::string>;

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// showreel-tool inspect FILE... [--data DIR]
int runInspect(const ToolArguments& arguments);
