/*
 * Reads command lines against a CommandTable and builds the usage and help texts from the same
 * table, so what is accepted and what is documented stay together. readOptions checks names and
 * collects values as plain text; readShowOptions and the parse functions then turn that text into
 * sizes, counts and times. The parse functions report failure by an empty optional or false and
 * print nothing, which leaves the wording to their callers. Number parsing goes through
 * from_chars, so the locale has no effect on it.
 */
#include "tool_options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace {

// An entry here is enough for readOptions to accept the name, but its value takes effect only
// where readShowOptions or a command reads it. A new option needs both.
const std::vector<OptionEntry> kShowOptionEntries = {
    {"--script", "FILE", "play this script file instead of the built-in show"},
    {"--data", "DIR", "the folder the script's asset paths are relative to\n(default: the current folder)"},
    {"--size", "WxH", "the screen size, from 64x48 (default 640x480)"},
    {"--raster", "PATH",
     "the pixel path: auto (default; SHOWREEL_RASTER when set),\nreference, baseline or avx2; every path draws the same pixels"},
    {"--threads", "N",
     "the threads that draw (default: SHOWREEL_THREADS when set, else\none per processor); every count draws the same pixels"},
};

// The result points into the given vector and is null when no entry has the name.
const OptionEntry* findEntry(const std::vector<OptionEntry>& entries, const std::string& name) {
    for (const OptionEntry& option : entries)
        if (name == option.name) return &option;
    return nullptr;
}

// The command's own entries are searched first, so they take precedence over a shared one of the
// same name.
const OptionEntry* findEntry(const CommandTable& command, const std::string& name) {
    if (const OptionEntry* own = findEntry(command.options, name)) return own;
    return command.showOptions ? findEntry(kShowOptionEntries, name) : nullptr;
}

std::string optionUsage(const OptionEntry& option) {
    return option.value ? std::string(option.name) + " " + option.value : option.name;
}

// One option of --help: its name and value in a column of 20, its help beside it, each
// continuation line indented to the help.
std::string optionHelp(const OptionEntry& option) {
    // Two spaces of indent and the 20 characters of the name column.
    constexpr size_t kColumn = 22;
    std::string line = "  " + optionUsage(option);
    std::string text;
    // At least one blank must stay between name and help. An option text of 19 characters makes a
    // line of 21 and fits; one of 20 makes 22 and is put on a line of its own, with the help
    // starting below it.
    if (line.size() + 1 > kColumn) {
        text += line + "\n";
        line.clear();
    }
    // Pads a short name to the help column, or makes a fully blank indent when the name has just
    // been moved to its own line.
    line.resize(kColumn, ' ');
    for (const char* c = option.help; *c; ++c) {
        line.push_back(*c);
        if (*c == '\n') line.append(kColumn, ' ');
    }
    return text + line + "\n";
}

}  // namespace

const std::vector<OptionEntry>& showOptionEntries() { return kShowOptionEntries; }

std::string usageLine(const CommandTable& command, bool withShowOptions) {
    std::string line = command.word;
    // operands is dereferenced here, so a command without any must give "" and not null.
    if (*command.operands) line += std::string(" ") + command.operands;
    auto add = [&](const OptionEntry& option) {
        if (option.usage == OptionEntry::Usage::InOperands) return;
        const std::string shown = optionUsage(option);
        line += option.usage == OptionEntry::Usage::Required ? " " + shown : " [" + shown + "]";
    };
    for (const OptionEntry& option : command.options) add(option);
    if (command.showOptions && withShowOptions)
        for (const OptionEntry& option : kShowOptionEntries) add(option);
    return line;
}

// The parts are joined as they are, so a table's description and notes must bring their own final
// newlines.
std::string helpText(const CommandTable& command) {
    std::string text = "usage: showreel-tool " + usageLine(command) + "\n" + command.description;
    for (const OptionEntry& option : command.options) text += optionHelp(option);
    if (command.showOptions)
        for (const OptionEntry& option : kShowOptionEntries) text += optionHelp(option);
    return text + command.notes;
}

// Returning the exit code lets a caller report the problem and leave in one return statement.
int usageError(const CommandTable& command, const std::string& problem) {
    std::fprintf(stderr, "showreel-tool: %s: %s\nusage: showreel-tool %s\n", command.word, problem.c_str(),
                 usageLine(command).c_str());
    return kExitUsage;
}

// Help is looked for in a pass of its own, so it wins even when a wrong option stands before it.
// The second pass stops at the first problem; options may then hold the entries read up to there.
ReadOutcome readOptions(const CommandTable& command, const ToolArguments& arguments, ParsedOptions& options,
                        std::vector<std::string>* words) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            std::fputs(helpText(command).c_str(), stdout);
            return {false, kExitSuccess};
        }
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        const bool looksLikeOption = name.rfind("--", 0) == 0;
        if (words && !looksLikeOption) {
            words->push_back(name);
            continue;
        }
        // A stray word also comes here when words is null; no entry matches it, and the missing
        // "--" selects the "unexpected argument" message.
        const OptionEntry* option = findEntry(command, name);
        if (!option) {
            const char* what = looksLikeOption ? "unknown option " : "unexpected argument ";
            return {false, usageError(command, what + name)};
        }
        if (options.has(name)) return {false, usageError(command, name + " given twice")};
        if (!option->value) {
            options.set(name, "");
            continue;
        }
        if (i + 1 >= arguments.size()) return {false, usageError(command, name + " needs a value")};
        // The next argument is taken whatever it looks like, which lets "--from -5" pass a
        // negative time. The increment keeps it from being read as an option itself.
        options.set(name, arguments[++i]);
    }
    return {};
}

// Splits at the first 'x', so "640x480" gives "640" and "480", while "640x480x2" fails because
// "480x2" is not a whole number. width and height are written only when both halves are valid.
bool parseSize(const std::string& text, int& width, int& height) {
    const size_t cross = text.find('x');
    if (cross == std::string::npos) return false;
    auto w = parseWhole(text.substr(0, cross), kMinimumWidth, kMaximumSide);
    auto h = parseWhole(text.substr(cross + 1), kMinimumHeight, kMaximumSide);
    if (!w || !h) return false;
    width = static_cast<int>(*w);
    height = static_cast<int>(*h);
    return true;
}

// An option that was not given leaves its field in show alone, so the defaults of ShowOptions
// stand.
bool readShowOptions(const ParsedOptions& options, ShowOptions& show, std::string* problem) {
    if (options.has("--script")) show.scriptPath = options.value("--script");
    if (options.has("--data")) show.dataFolder = options.value("--data");
    if (options.has("--size") && !parseSize(options.value("--size"), show.width, show.height)) {
        *problem = "--size must be WxH, from 64x48 up to 8192x8192: " + options.value("--size");
        return false;
    }
    if (options.has("--raster") && !display::parseRasterPath(options.value("--raster").c_str(), show.rasterPath)) {
        *problem = "--raster must be auto, reference, baseline or avx2: " + options.value("--raster");
        return false;
    }
    // 0 in show.threads means that no count was given; the range starts at 1, so that value cannot
    // be typed.
    if (options.has("--threads")) {
        const auto threads = parseWhole(options.value("--threads"), 1, kMaximumThreads);
        if (!threads) {
            *problem = "--threads must be a whole number from 1 to " + std::to_string(kMaximumThreads) + ": " +
                       options.value("--threads");
            return false;
        }
        show.threads = static_cast<int>(*threads);
    }
    return true;
}

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // A lone "+" leaves nothing to read, which from_chars reports as an error.
    if (*begin == '+') ++begin;  // from_chars takes no plus sign
    double value = 0.0;
    // The fixed format takes no exponent: "1e3" stops at the 'e' and is refused for the text left
    // over.
    auto [ptr, error] = std::from_chars(begin, end, value, std::chars_format::fixed);
    // from_chars accepts "inf" and "nan" as numbers, so finiteness needs its own test.
    if (error != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Both bounds are inclusive. A number too large for long long is refused by from_chars before the
// range is looked at.
std::optional<long long> parseWhole(const std::string& text, long long minimum, long long maximum) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
    if (value < minimum || value > maximum) return std::nullopt;
    return value;
}

std::optional<std::vector<double>> parseTimeList(const std::string& text) {
    std::vector<double> times;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // The last piece passes npos as its length and so takes the rest of the text. An empty
        // piece, as in "10,,20" or after a final comma, fails in parseNumber and with it the whole
        // list.
        auto time = parseNumber(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (!time) return std::nullopt;
        times.push_back(*time);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (static_cast<long long>(times.size()) > kMaximumFrames) return std::nullopt;
    return times;
}

// For 0 to 0.3 in steps of 0.1 the division gives slightly less than 3; the tolerance lifts it
// over, so last is 3 and four times come out. step must not be zero.
std::vector<double> steppedTimes(double from, double to, double step) {
    // A small tolerance keeps `to` itself when (to - from) / step is a whole number that
    // division rounds just below.
    const double last = std::floor((to - from) / step + 1e-9);
    // last is an index, so the count is one more. Comparing as double comes before any conversion,
    // so a huge quotient never reaches the integer casts.
    if (last < 0 || last + 1 > static_cast<double>(kMaximumFrames)) return {};
    std::vector<double> times;
    times.reserve(static_cast<size_t>(last) + 1);
    for (long long index = 0; index <= static_cast<long long>(last); ++index)
        times.push_back(from + static_cast<double>(index) * step);
    return times;
}

// The shortest form of a double takes at most 24 characters, so the buffer is large enough.
// to_chars writes no terminating null, hence the string is built from the end pointer.
std::string timeText(double time) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, time);
    return std::string(buffer, result.ptr);
}
