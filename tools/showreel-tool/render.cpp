// showreel-tool render: frames of the show written as RGB PNG files.
//
// The frames are drawn in increasing time order through the frame executor, exactly as the
// player draws them, so one-shot events (scene settings, key switches, the music start) are
// applied on the way when the times jump. Frames at or after the script's exit time are not
// written; one line on stdout says how many were left out, and the run still succeeds.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "png_writer.h"
#include "tool_options.h"
#include "tool_session.h"

// Usage::Required only makes the usage line show --out without brackets; readRequest is what
// checks that it was given.
const CommandTable& renderCommand() {
    static const CommandTable command = {
        "render",
        "(--at T[,T...] | --from T --to T --step S)",
        "frames as PNG files",
        "Draws frames of the show and writes each as an RGB PNG file.\n",
        {{"--at", "T[,T...]", "the DemoTime of each frame (1/20 s units, decimals allowed)", OptionEntry::Usage::InOperands},
         {"--from", "T", "with --to and --step: frames from --from up to and including --to,\nS apart", OptionEntry::Usage::InOperands},
         {"--to", "T", "the last frame's time", OptionEntry::Usage::InOperands},
         {"--step", "S", "DemoTime between frames", OptionEntry::Usage::InOperands},
         {"--out", "PATTERN",
          "the file of each frame; %d (or %05d and the like) is the frame's\nindex in time order; a plain name when there is one frame",
          OptionEntry::Usage::Required}},
        true,
        "Frames are drawn in increasing time order; frames at or after the script's exit time\n"
        "are not written.\n"};
    return command;
}

namespace {

// The output pattern: literal text around at most one integer conversion.
struct OutputPattern {
    // Without a conversion this holds the whole name, with each "%%" already turned into one
    // percent sign.
    std::string before;
    std::string after;
    bool hasIndex = false;
    bool zeroPad = false;
    int widthDigits = 0;

    // The width is a minimum, as in printf: with "%05d" index 42 gives "00042", while an index of
    // more digits than the width is written in full.
    std::string fileFor(size_t index) const {
        if (!hasIndex) return before;
        std::string number = std::to_string(index);
        if (static_cast<int>(number.size()) < widthDigits)
            number.insert(0, static_cast<size_t>(widthDigits) - number.size(), zeroPad ? '0' : ' ');
        return before + number + after;
    }
};

// Reads "%d", "%0Nd", "%Nd" and "%%"; anything else after a percent sign, or a second
// conversion, is refused.
bool parsePattern(const std::string& text, OutputPattern& pattern, std::string* problem) {
    // Literal text goes to the part this points at: before until the conversion is met, after from
    // then on.
    std::string* part = &pattern.before;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            part->push_back(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            part->push_back('%');
            ++i;
            continue;
        }
        size_t j = i + 1;
        // Only looks at the zero without stepping over it; the loop below reads it as a leading
        // digit, so "05" still gives a width of 5.
        const bool zero = j < text.size() && text[j] == '0';
        int digits = 0;
        // Stopping once digits reaches 100 keeps a long run of digits from overflowing int.
        // "%1234d" stops at 123 with the 4 unread, and the test below refuses it.
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && digits < 100)
            digits = digits * 10 + (text[j++] - '0');
        if (j >= text.size() || text[j] != 'd' || digits > 20) {
            *problem = "--out: only %d (with an optional width such as %05d) and %% may follow a %";
            return false;
        }
        if (pattern.hasIndex) {
            *problem = "--out: only one %d is allowed";
            return false;
        }
        pattern.hasIndex = true;
        pattern.zeroPad = zero;
        pattern.widthDigits = digits;
        part = &pattern.after;
        // j is at the 'd', so the loop's own increment goes on with the character after it.
        i = j;
    }
    return true;
}

// All that the command line asks for. Once readRequest has succeeded, times holds at least one
// entry in ascending order, and the pattern has an index whenever there are several.
struct RenderRequest {
    std::vector<double> times;
    OutputPattern pattern;
    ShowOptions show;
};

// The frame times from --at or from --from, --to and --step.
bool readFrameTimes(const ParsedOptions& options, std::vector<double>& times, std::string* problem) {
    const bool at = options.has("--at");
    const bool range = options.has("--from") || options.has("--to") || options.has("--step");
    // The two are equal when both forms are given or neither is. One range option is enough to
    // count as a range, so an incomplete set gets the more exact message further down.
    if (at == range) {
        *problem = "give either --at or --from, --to and --step";
        return false;
    }
    if (at) {
        auto list = parseTimeList(options.value("--at"));
        if (!list) {
            *problem = "--at needs DemoTime values separated by commas: " + options.value("--at");
            return false;
        }
        times = *list;
        return true;
    }
    if (!options.has("--from") || !options.has("--to") || !options.has("--step")) {
        *problem = "--from, --to and --step go together";
        return false;
    }
    auto from = parseNumber(options.value("--from"));
    auto to = parseNumber(options.value("--to"));
    auto step = parseNumber(options.value("--step"));
    // --to may equal --from, which gives a single frame. The positive step also keeps the division
    // in steppedTimes away from zero.
    if (!from || !to || !step || *step <= 0.0 || *to < *from) {
        *problem = "--from and --to need times with --to not before --from, --step a positive time";
        return false;
    }
    times = steppedTimes(*from, *to, *step);
    // With --to not before --from there is at least one frame, so an empty result can only mean
    // that the limit was passed.
    if (times.empty()) {
        *problem = "more than " + std::to_string(kMaximumFrames) + " frames";
        return false;
    }
    return true;
}

// Checks the whole request before a session is opened, so a mistake in the options costs no
// loading. The first problem found is the one reported.
bool readRequest(const ParsedOptions& options, RenderRequest& request, std::string* problem) {
    if (!readShowOptions(options, request.show, problem)) return false;
    if (!readFrameTimes(options, request.times, problem)) return false;
    if (!options.has("--out")) {
        *problem = "--out is missing";
        return false;
    }
    if (!parsePattern(options.value("--out"), request.pattern, problem)) return false;
    if (request.pattern.before.empty() && request.pattern.after.empty()) {
        *problem = "--out needs a file name";
        return false;
    }
    // Without an index every frame would go to the same file, each replacing the one before.
    if (!request.pattern.hasIndex && request.times.size() > 1) {
        *problem = "--out needs %d for the frame index when there is more than one frame";
        return false;
    }
    // Drawing must go forwards in time, and the file index follows this order too: "--at 30,10"
    // writes time 10 as index 0 and time 30 as index 1. Equal times are kept and each gets a file
    // of its own.
    std::stable_sort(request.times.begin(), request.times.end());
    return true;
}

}  // namespace

// Reads and checks the options, opens one session and takes each frame through draw, read back,
// write and present. Wrong options end with the usage exit code; a failure to load, draw or write
// ends with kExitFailure.
int runRender(const ToolArguments& arguments) {
    ParsedOptions options;
    const ReadOutcome read =
        readOptions(renderCommand(), arguments, options);
    if (!read.proceed) return read.exitCode;
    RenderRequest request;
    std::string problem;
    if (!readRequest(options, request, &problem)) return usageError(renderCommand(), problem);

    // File names stay relative to the folder the tool was started in.
    request.show.scriptPath = absolutePath(request.show.scriptPath);
    request.pattern.before = absolutePath(request.pattern.before);

    ToolSession session;
    if (session.open(request.show) != kExitSuccess) return kExitFailure;

    // Shared by all frames, so its memory is reused instead of being allocated for each one.
    std::vector<uint32_t> pixels;
    for (size_t index = 0; index < request.times.size(); ++index) {
        const double time = request.times[index];
        const FrameOutcome outcome = session.drawFrame(time);
        // The times ascend, so every later frame would be past the exit as well and the loop can
        // stop. The count includes this frame: with 10 times and index 7, 3 are left out.
        if (outcome.kind == FrameOutcome::ExitTimeReached) {
            std::printf("showreel-tool: render: the script exits at %d: %zu frame(s) from %s on "
                        "not written\n",
                        session.exitTime(), request.times.size() - index, timeText(time).c_str());
            break;
        }
        // The run stops at the first frame that fails; the files written before it stay on disk.
        if (outcome.kind == FrameOutcome::Failed) {
            std::fprintf(stderr, "%s\n", outcome.message.c_str());
            return kExitFailure;
        }
        // Read before present(), while the back buffer still holds the frame just drawn.
        session.readBackBuffer(pixels);
        const std::string file = request.pattern.fileFor(index);
        std::string reason;
        if (!writeRgbPng(file, session.width(), session.height(), pixels, &reason)) {
            std::fprintf(stderr, "showreel-tool: render: %s: %s\n", file.c_str(), reason.c_str());
            return kExitFailure;
        }
        session.present();
    }
    return kExitSuccess;
}
