// Reading the command lines of render, capture, bench and play: named options with or without
// a value, the options every one of them shares, DemoTime values and frame-time ranges.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/display/device.h"

// One option a command accepts: its name ("--out") and whether a value follows it.
struct OptionSpec {
    const char* name;
    bool takesValue;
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

// What a command knows about itself for its messages.
struct CommandText {
    const char* word;   // "render"
    const char* usage;  // the one usage line, after "usage: showreel-tool "
    const char* help;   // what --help adds below the usage line
};

// The outcome of reading a command line: go on, or end with an exit code (the messages
// have been printed then).
struct ReadOutcome {
    bool proceed = true;
    int exitCode = kExitSuccess;
};

// Reads arguments against specs plus the shared --script, --data and --size. "--help"
// anywhere prints the usage line and help on stdout and ends with 0; an unknown option, a
// missing value, a repeated option or a stray word prints the problem and the usage line on
// stderr and ends with 2.
ReadOutcome readOptions(const CommandText& command, const ToolArguments& arguments,
                        const std::vector<OptionSpec>& specs, ParsedOptions& options);

// Prints "showreel-tool: WORD: problem" and the usage line on stderr; returns kExitUsage.
int usageError(const CommandText& command, const std::string& problem);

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
