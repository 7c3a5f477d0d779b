// showreel-tool check SCRIPT [--data DIR] [--strict]
//
// Reads a script as the player does (both passes, the same registries, every file loaded)
// and prints one line per finding, by line: "FILE:LINE: error|warning: message". Errors are
// files that do not load; warnings are lines that probably do not say what was meant. Exit
// code 0 without errors (with --strict: without findings), 1 otherwise, 2 for a usage error.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "tool_options.h"
#include "tool_session.h"

const CommandTable& checkCommand() {
    static const CommandTable command = {
        "check",
        "SCRIPT",
        "a script's problems, one line each, as FILE:LINE: message",
        "Reads SCRIPT as the player does, loading every file it names, and prints one line per\n"
        "problem found: FILE:LINE: error|warning: message. Errors are files that cannot be\n"
        "loaded; warnings are arguments that are missing or do not parse, misspelt commands,\n"
        "names no resource line loads, and events that end before they start or start after the\n"
        "exit time. The exit code is 0 without errors, 1 with any.\n",
        {{"--data", "DIR", "the folder the script's paths are relative to"},
         {"--strict", nullptr, "warnings count as errors too"}}};
    return command;
}

int runCheck(const ToolArguments& arguments) {
    ParsedOptions options;
    std::vector<std::string> words;
    const ReadOutcome read = readOptions(checkCommand(), arguments, options, &words);
    if (!read.proceed) return read.exitCode;
    if (words.empty()) return usageError(checkCommand(), "no script given");
    if (words.size() > 1) return usageError(checkCommand(), "unexpected argument " + words[1]);
    const std::string& scriptWord = words.front();
    ShowOptions show;
    std::string problem;
    if (!readShowOptions(options, show, &problem)) return usageError(checkCommand(), problem);
    show.scriptPath = scriptWord;

    ToolSession session;
    LoadChoices choices;
    choices.scriptName = scriptWord;
    choices.keepLoadingAfterFailure = true;
    choices.quiet = true;
    const int opened = session.open(show, choices);
    if (opened != kExitSuccess && !session.hasDemo()) return opened;  // no script, no device

    const ScriptFindings& findings = session.demo().findings;
    for (const ScriptFinding& finding : findings.byLine())
        std::printf("%s\n", formatFinding(scriptWord, finding).c_str());
    // A load that failed without a finding (no probe surface, no crossfade target) says why.
    if (opened != kExitSuccess && !findings.hasErrors())
        std::printf("%s: error: %s\n", scriptWord.c_str(), session.demo().loadFailure.c_str());
    const bool failed = opened != kExitSuccess || findings.hasErrors() ||
                        (options.has("--strict") && findings.hasWarnings());
    return failed ? kExitFailure : kExitSuccess;
}
