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

namespace {

const CommandText kCheck = {
    "check",
    "check SCRIPT [--data DIR] [--strict]",
    "Reads SCRIPT as the player does, loading every file it names, and prints one line per\n"
    "problem found: FILE:LINE: error|warning: message. Errors are files that cannot be\n"
    "loaded; warnings are arguments that are missing or do not parse, misspelt commands,\n"
    "names no resource line loads, and events that end before they start or start after the\n"
    "exit time. The exit code is 0 without errors, 1 with any.\n"
    "  --data DIR          the folder the script's paths are relative to\n"
    "  --strict            warnings count as errors too\n"};

const std::vector<OptionSpec> kCheckOptions = {{"--data", true}, {"--strict", false}};

bool takesValue(const std::string& name) {
    for (const OptionSpec& option : kCheckOptions)
        if (name == option.name) return option.takesValue;
    return false;
}

// Takes the SCRIPT word out of arguments: the first word that is neither an option nor an
// option's value. Empty when there is none.
std::string takeScriptWord(const ToolArguments& arguments, ToolArguments& rest) {
    std::string script;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word.rfind("-", 0) == 0) {
            rest.push_back(word);
            if (takesValue(word) && i + 1 < arguments.size()) rest.push_back(arguments[++i]);
        } else if (script.empty()) {
            script = word;
        } else {
            rest.push_back(word);  // readOptions reports it
        }
    }
    return script;
}

}  // namespace

int runCheck(const ToolArguments& arguments) {
    ToolArguments rest;
    const std::string scriptWord = takeScriptWord(arguments, rest);
    ParsedOptions options;
    const ReadOutcome read = readOptions(kCheck, rest, kCheckOptions, options);
    if (!read.proceed) return read.exitCode;
    if (scriptWord.empty()) return usageError(kCheck, "no script given");
    if (options.has("--script")) return usageError(kCheck, "the script is given twice");
    ShowOptions show;
    std::string problem;
    if (!readShowOptions(options, show, &problem)) return usageError(kCheck, problem);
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
