// Runs a command line through the shell and keeps what it printed and how it ended.
#pragma once

#include <string>

namespace testsupport {

struct ProgramRun {
    int exitCode = -1;   // -1 when the command could not be started or did not exit normally
    std::string output;  // what the command printed on stdout (add 2>&1 for stderr too)

    // The last non-empty line of the output.
    std::string lastLine() const;
};

ProgramRun runCommand(const std::string& command);

}  // namespace testsupport
