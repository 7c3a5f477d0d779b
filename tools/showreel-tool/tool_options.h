// Reading the command lines of render, capture, bench and play: named options with or without
// a value, the options every one of them shares, DemoTime values and frame-time ranges.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/display/device.h"

// One option a command accepts.
struct OptionEntry {
    const char* name;   // "--out"
    const char* value;  // what follows it in the usage line ("FILE"); null for a flag
    const char* help;   // its --help text; "\n" starts a continuation line
    // How the usage line shows it: in brackets, bare (required), or not at all (the
    // command's operands already name it).
    enum class Usage { Optional, Required, InOperands } usage = Usage::Optional;
};

// The options given on a command line, by name; a flag without a value maps to "".
class ParsedOptions {
public:
    bool has(const std::string& name) const { return values_.count(name) != 0; }
    const std::string& value(const std::string& name) const { return values_.at(name); }
    void set(const std::string& name, const std::string& value) { values_[name] = value; }
    void remove(const std::string& name) { values_.erase(name); }

private:
    std::map<std::string, std::string> values_;
};

// A command's one table: its usage line, its --help and its line of the top-level help are
// all made from it.
struct CommandTable {
    const char* word;         // "render"
    const char* operands;     // what the usage line shows before the options ("SCRIPT"); may be ""
    const char* summary;      // what the command does, for the top-level help
    const char* description;  // the first lines of --help
    std::vector<OptionEntry> options;
    bool showOptions = false;  // also takes --script, --data, --size, --raster and --threads
    const char* notes = "";    // the last lines of --help
};

// "render (--at ...) --out PATTERN [--script FILE] ...": the word, the operands and every
// option; without the shared show options when withShowOptions is false.
std::string usageLine(const CommandTable& command, bool withShowOptions = true);
// The usage line, the description, every option with its help, and the notes.
std::string helpText(const CommandTable& command);
// The options every command that runs the show shares, in the order --help lists them.
const std::vector<OptionEntry>& showOptionEntries();

// The outcome of reading a command line: go on, or end with an exit code (the messages
// have been printed then).
struct ReadOutcome {
    bool proceed = true;
    int exitCode = kExitSuccess;
};

// Reads arguments against the command's options (and the shared ones when it takes them).
// "--help" anywhere prints the help on stdout and ends with 0; an unknown option, a missing
// value, a repeated option or a stray word prints the problem and the usage line on stderr
// and ends with 2. With words given, words that are not options are collected there
// instead of being stray.
ReadOutcome readOptions(const CommandTable& command, const ToolArguments& arguments, ParsedOptions& options,
                        std::vector<std::string>* words = nullptr);

// Prints "showreel-tool: WORD: problem" and the usage line on stderr; returns kExitUsage.
int usageError(const CommandTable& command, const std::string& problem);

// The options every command that runs the show shares.
struct ShowOptions {
    std::string scriptPath;  // empty: the built-in script
    std::string dataFolder;  // empty: the working folder
    int width = 640;
    int height = 480;
    display::RasterPath rasterPath = display::RasterPath::Auto;  // --raster
    int threads = 0;  // --threads; 0: SHOWREEL_THREADS, else the processor count
};

constexpr int kMaximumThreads = 256;

constexpr int kMinimumWidth = 64;
constexpr int kMinimumHeight = 48;
constexpr int kMaximumSide = 8192;

// Takes --script, --data and --size from options. False with *problem set when --size is
// not WxH within the accepted sizes.
bool readShowOptions(const ParsedOptions& options, ShowOptions& show, std::string* problem);

// "640x480" to width and height.
bool parseSize(const std::string& text, int& width, int& height);

// A finite decimal number written whole ("12", "-3.5", "0.25"), nothing after it.
std::optional<double> parseNumber(const std::string& text);
// A whole number written whole, in [minimum, maximum].
std::optional<long long> parseWhole(const std::string& text, long long minimum, long long maximum);
// Comma-separated DemoTime values, at least one.
std::optional<std::vector<double>> parseTimeList(const std::string& text);

// Upper bound of frames one run may ask for, so a tiny step cannot exhaust memory.
constexpr long long kMaximumFrames = 10'000'000;

// Frame times from, from + step, ... up to and including to (computed from the index, not
// summed, so no error builds up). Empty when there are more than kMaximumFrames.
std::vector<double> steppedTimes(double from, double to, double step);

// A DemoTime as text: the shortest decimal that reads back as the same value.
std::string timeText(double time);
