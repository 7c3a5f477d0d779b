// showreel-tool bench: how fast the show draws, without writing anything.
//
// Every frame goes through the frame executor and is presented (to no screen), and its wall
// time is measured on one thread. The report gives the frame count, the mean frame rate, the
// median and 99th-percentile frame times, the slowest frame and when it was, and the peak
// memory of the process; its last line holds the same figures as key=value pairs.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "tool_options.h"
#include "tool_session.h"

// A run turns command-line text into a BenchRequest, that into one list of frame times, and the
// list into Measurements, which are sorted and printed once the last pass is over. runBench drives
// the steps in that order: readRequest settles what can be checked without the script, then the
// session is opened, because the default end of the range comes from the script. The drawing loop
// just appends one duration and one DemoTime per frame, and the report's figures are worked out
// from those two lists. The command table below serves both option reading and usage errors.
const CommandTable& benchCommand() {
    static const CommandTable command = {
        "bench",
        "",
        "the frame rate, without writing",
        "Draws frames of the show without writing them and reports the speed.\n",
        {{"--from", "T", "first frame time (default 0)"},
         {"--to", "T", "last frame time (default: the script's exit time)"},
         {"--step", "S", "DemoTime between frames (default 0.5)"},
         {"--repeat", "N", "run the range N times (default 1)"},
         {"--cpu", nullptr,
          "time frames by the processor time of the drawing thread instead\nof the wall clock (steadier when other programs share the machine)"}},
        true,
        "The last line reads: fps=<mean> p50_ms=<median> p99_ms=<99th percentile>\n"
        "worst_ms=<slowest> worst_at=<its time> rss_mb=<peak memory> raster=<pixel path>\n"
        "threads=<drawing threads> size=<W>x<H>\n"};
    return command;
}

namespace {

struct BenchRequest {
    ShowOptions show;
    double from = 0.0;
    // Stays empty without --to, as the default is known only after the session has opened the
    // script.
    std::optional<double> to;
    double step = 0.5;
    long long repeat = 1;
    bool cpuClock = false;  // time frames by the thread's processor time
};

bool readRequest(const ParsedOptions& options, BenchRequest& request, std::string* problem) {
    if (!readShowOptions(options, request.show, problem)) return false;
    // An absent option counts as success and leaves value empty; one that is present but
    // unreadable fails and sets the problem text.
    auto timeOption = [&](const char* name, std::optional<double>& value) {
        if (!options.has(name)) return true;
        value = parseNumber(options.value(name));
        if (!value) *problem = std::string(name) + " needs a time: " + options.value(name);
        return value.has_value();
    };
    // Read into optionals first, so that the defaults in request survive when an option is absent.
    std::optional<double> from, step;
    if (!timeOption("--from", from) || !timeOption("--to", request.to) ||
        !timeOption("--step", step))
        return false;
    if (from) request.from = *from;
    if (step) request.step = *step;
    // A step of zero or less would never get from the start of the range to its end.
    if (request.step <= 0.0) {
        *problem = "--step must be a positive time";
        return false;
    }
    // Equal times pass. Without --to the end is still unknown here, and runBench rejects an empty
    // range later.
    if (request.to && *request.to < request.from) {
        *problem = "--to is before --from";
        return false;
    }
    request.cpuClock = options.has("--cpu");
    if (options.has("--repeat")) {
        auto repeat = parseWhole(options.value("--repeat"), 1, 1000000);
        if (!repeat) {
            *problem = "--repeat needs a whole number from 1: " + options.value("--repeat");
            return false;
        }
        request.repeat = *repeat;
    }
    return true;
}

// The frame time at rank fraction q of the sorted times (nearest rank).
double percentile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0.0;
    // With 10 frames, q = 0.5 gives rank 5, the lower of the two middle times, with no averaging;
    // q = 0.99 gives ceil(9.9) = 10, the slowest. Below 100 frames the 99th percentile is
    // therefore the slowest frame.
    size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    // Rank 0 would wrap around in the subtraction below. The clamp needs a non-empty list, which
    // the early return ensures.
    rank = std::clamp<size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}

// Processor time of the calling thread: unlike the wall clock it does not grow when other
// processes share the machine.
double threadCpuMilliseconds() {
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0.0;
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

double peakMemoryMegabytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
    // This is the high-water mark of the whole process, so loading the show counts as well as
    // drawing it.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// milliseconds and times run in parallel: index i means the same frame in both, so they must grow
// together. With --repeat a DemoTime occurs once per pass that reached it.
struct Measurements {
    std::vector<double> milliseconds;  // per frame, in drawing order
    std::vector<double> times;         // the DemoTime of each
    double cpuMilliseconds = 0.0;      // processor time of this thread over all frames
    size_t leftOut = 0;                // frames at or after the exit time
};

// The `count` slowest frames, slowest first, with their times.
void printSlowestFrames(const Measurements& m, size_t count) {
    // Indices are sorted instead of durations, so that each duration can still be matched with its
    // DemoTime.
    std::vector<size_t> order(m.milliseconds.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // partial_sort may not be given a middle beyond the end, as a run of fewer frames than count
    // would do.
    count = std::min(count, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(),
                      [&](size_t a, size_t b) { return m.milliseconds[a] > m.milliseconds[b]; });
    std::printf("slowest frames:");
    for (size_t i = 0; i < count; ++i)
        std::printf("%s %.3f ms at %s", i ? "," : "", m.milliseconds[order[i]],
                    timeText(m.times[order[i]]).c_str());
    std::printf("\n");
}

void printReport(const Measurements& m, const BenchRequest& request, int width, int height, const char* raster,
                 int threads) {
    // Sorted as a copy, since m.milliseconds has to stay in drawing order to match m.times.
    std::vector<double> sorted = m.milliseconds;
    std::sort(sorted.begin(), sorted.end());
    double total = 0.0;
    for (double ms : m.milliseconds) total += ms;
    // Frames divided by total time, not the average of the frames' own rates: 10 ms and 30 ms give
    // 2000 / 40 = 50, where averaging 100 and 33.3 would give 66.7.
    const double meanFps = total > 0.0 ? 1000.0 * static_cast<double>(m.milliseconds.size()) / total : 0.0;
    size_t worst = 0;
    // The strict comparison keeps the earliest of equally slow frames.
    for (size_t i = 1; i < m.milliseconds.size(); ++i)
        if (m.milliseconds[i] > m.milliseconds[worst]) worst = i;
    const double worstMs = m.milliseconds.empty() ? 0.0 : m.milliseconds[worst];
    const double worstAt = m.times.empty() ? 0.0 : m.times[worst];
    const double p50 = percentile(sorted, 0.5);
    const double p99 = percentile(sorted, 0.99);
    const double rss = peakMemoryMegabytes();

    std::printf("frames: %zu at %dx%d, step %s, %lld pass(es), timed by the %s\n",
                m.milliseconds.size(), width, height, timeText(request.step).c_str(), request.repeat,
                request.cpuClock ? "thread's processor time" : "wall clock");
    if (m.leftOut > 0)
        std::printf("frames at or after the exit time, not drawn: %zu\n", m.leftOut);
    std::printf("mean: %.1f frames per second\n", meanFps);
    // Left out with --cpu, where the mean above already is this figure. A positive sum also
    // implies at least one frame, so the divisions hold.
    if (!request.cpuClock && m.cpuMilliseconds > 0.0)
        std::printf("mean on the processor: %.1f frames per second (%.3f ms a frame)\n",
                    1000.0 * static_cast<double>(m.milliseconds.size()) / m.cpuMilliseconds,
                    m.cpuMilliseconds / static_cast<double>(m.milliseconds.size()));
    std::printf("median frame: %.3f ms\n", p50);
    std::printf("99th percentile frame: %.3f ms\n", p99);
    std::printf("slowest frame: %.3f ms at %s\n", worstMs, timeText(worstAt).c_str());
    printSlowestFrames(m, 5);
    std::printf("peak memory: %.1f MB\n", rss);
    // The keys are also spelled out in the help text of benchCommand, so the two have to change
    // together.
    std::printf("fps=%.1f p50_ms=%.3f p99_ms=%.3f worst_ms=%.3f worst_at=%s rss_mb=%.1f raster=%s threads=%d size=%dx%d\n",
                meanFps, p50, p99, worstMs, timeText(worstAt).c_str(), rss, raster, threads, width, height);
}

}  // namespace

int runBench(const ToolArguments& arguments) {
    ParsedOptions options;
    const ReadOutcome read = readOptions(benchCommand(), arguments, options);
    if (!read.proceed) return read.exitCode;
    BenchRequest request;
    std::string problem;
    if (!readRequest(options, request, &problem)) return usageError(benchCommand(), problem);
    request.show.scriptPath = absolutePath(request.show.scriptPath);

    ToolSession session;
    if (session.open(request.show) != kExitSuccess) return kExitFailure;
    double to = 0.0;
    if (request.to) {
        to = *request.to;
    } else if (session.exitTime() != -1) {
        to = session.exitTime();
    } else {
        return usageError(benchCommand(), "the script has no exit time: give --to");
    }
    const std::vector<double> times = steppedTimes(request.from, to, request.step);
    // The product is taken in double so that a large --repeat cannot overflow it. Refusing an
    // empty list also makes times.front() valid below.
    if (times.empty() ||
        static_cast<double>(times.size()) * static_cast<double>(request.repeat) > kMaximumFrames)
        return usageError(benchCommand(), "no frames in the range, or more than " +
                                      std::to_string(kMaximumFrames));

    Measurements m;
    m.milliseconds.reserve(times.size() * static_cast<size_t>(request.repeat));
    m.times.reserve(m.milliseconds.capacity());
    using Clock = std::chrono::steady_clock;
    for (long long pass = 0; pass < request.repeat; ++pass) {
        // A further pass starts the timeline over; the flare clock keeps running forwards.
        if (pass > 0) session.flareClock().rebase(times.front());
        for (size_t index = 0; index < times.size(); ++index) {
            const double time = times[index];
            const Clock::time_point begin = Clock::now();
            const double cpuBegin = threadCpuMilliseconds();
            const FrameOutcome outcome = session.drawFrame(time);
            // The frame that reports the exit is not measured, and only the current pass ends.
            // Later passes would leave out the same frames, so the first alone counts them:
            // stopping at index 8 of 10 gives 2.
            if (outcome.kind == FrameOutcome::ExitTimeReached) {
                if (pass == 0) m.leftOut = times.size() - index;
                break;
            }
            // A failed frame ends the run without a report, even if earlier passes were complete.
            if (outcome.kind == FrameOutcome::Failed) {
                std::fprintf(stderr, "%s\n", outcome.message.c_str());
                return kExitFailure;
            }
            // Presenting comes before the clocks are read again, so its cost is part of the frame
            // time.
            session.present();
            const std::chrono::duration<double, std::milli> wall = Clock::now() - begin;
            const double cpu = threadCpuMilliseconds() - cpuBegin;
            // The chosen clock decides the mean, the percentiles and the slowest frames; processor
            // time is summed either way for the extra line of a wall-clock report.
            m.milliseconds.push_back(request.cpuClock ? cpu : wall.count());
            m.cpuMilliseconds += cpu;
            m.times.push_back(time);
        }
    }
    printReport(m, request, session.width(), session.height(), display::rasterPathName(session.device()->rasterPath()),
                session.device()->threads());
    return kExitSuccess;
}
