// showreel-tool capture: the show as a video with sound, frame-exact.
//
// Frame n is drawn at DemoTime from + n x 20 / fps through the frame executor, converted to
// 4:2:0 and piped to ffmpeg by a thread of its own, a few frames behind the drawing (a bounded
// queue), so that drawing and encoding overlap; nothing depends on how long a frame takes,
// so a slow machine gives the same video as a fast one. The sound is rendered offline before
// the frames, sample for sample on the timeline: silence until the music's start time, then
// the music from its first sample (a capture that starts later begins that far into the
// music). The capture ends at the script's exit time, or earlier at --to.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "frame_queue.h"
#include "director/music_player.h"
#include "platform/audio/audio.h"
#include "tool_options.h"
#include "tool_session.h"
#include "video_encoder.h"

const CommandTable& captureCommand() {
    static const CommandTable command = {
        "capture",
        "",
        "a video with sound through ffmpeg",
        "Records the show as an H.264 video with AAC sound through ffmpeg.\n",
        {{"--out", "FILE", "the video, ending in .mp4 or .mkv", OptionEntry::Usage::Required},
         {"--fps", "N", "frames per second (default 30)"},
         {"--from", "T", "the DemoTime of the first frame (default 0)"},
         {"--to", "T", "stop before this time (default: the script's exit time)"}},
        true,
        "Frame n shows DemoTime from + n x 20 / fps. The music is rendered offline, in step with\n"
        "the timeline. A progress bar is shown on stderr.\n"};
    return command;
}

namespace {

// Sound frames (one left and one right sample) per DemoTime unit.
constexpr double kSoundFramesPerTick = audio::kOutputRate / 20.0;

struct CaptureRequest {
    ShowOptions show;
    std::string outputPath;
    int fps = 30;
    double from = 0.0;
    std::optional<double> to;
};

bool hasVideoExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".mp4" || extension == ".mkv";
}

bool readRequest(const ParsedOptions& options, CaptureRequest& request, std::string* problem) {
    if (!readShowOptions(options, request.show, problem)) return false;
    if (!options.has("--out")) {
        *problem = "--out is missing";
        return false;
    }
    request.outputPath = options.value("--out");
    if (!hasVideoExtension(request.outputPath)) {
        *problem = "--out must end in .mp4 or .mkv: " + request.outputPath;
        return false;
    }
    if (options.has("--fps")) {
        auto fps = parseWhole(options.value("--fps"), 1, 1000);
        if (!fps) {
            *problem = "--fps needs a whole number from 1 to 1000: " + options.value("--fps");
            return false;
        }
        request.fps = static_cast<int>(*fps);
    }
    if (options.has("--from")) {
        auto from = parseNumber(options.value("--from"));
        if (!from) {
            *problem = "--from needs a time: " + options.value("--from");
            return false;
        }
        request.from = *from;
    }
    if (options.has("--to")) {
        request.to = parseNumber(options.value("--to"));
        if (!request.to) {
            *problem = "--to needs a time: " + options.value("--to");
            return false;
        }
    }
    return true;
}

// The frames before end: from + n x 20 / fps < end.
long long frameCountBefore(double from, double end, int fps) {
    if (end <= from) return 0;
    long long count = static_cast<long long>(std::ceil((end - from) * fps / 20.0));
    while (count > 0 && from + static_cast<double>(count - 1) * 20.0 / fps >= end) --count;
    while (from + static_cast<double>(count) * 20.0 / fps < end) ++count;
    return count;
}

double frameTime(double from, long long index, int fps) {
    return from + static_cast<double>(index) * 20.0 / fps;
}

// A temporary file removed when it goes out of scope.
class TemporaryFile {
public:
    TemporaryFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "showreel-sound-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const int fd = mkstemp(buffer.data());
        if (fd < 0) return;
        file_ = fdopen(fd, "wb");
        if (!file_) {
            ::close(fd);
            unlink(buffer.data());
            return;
        }
        path_ = buffer.data();
    }
    ~TemporaryFile() {
        if (file_) std::fclose(file_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    bool ok() const { return file_ != nullptr; }
    std::FILE* file() { return file_; }
    const std::string& path() const { return path_; }
    bool finishWriting() {
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        return closed;
    }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

// Writes `frames` sound frames: silence, or the music as it plays on.
bool writeSound(std::FILE* file, long long frames, bool music) {
    constexpr long long kChunk = 4096;
    std::vector<int16_t> samples(kChunk * audio::kOutputChannels);
    while (frames > 0) {
        const long long now = std::min(frames, kChunk);
        std::fill(samples.begin(), samples.end(), int16_t{0});
        if (music) audio::renderMusic(samples.data(), static_cast<size_t>(now));
        const size_t count = static_cast<size_t>(now) * audio::kOutputChannels;
        if (std::fwrite(samples.data(), sizeof(int16_t), count, file) != count) return false;
        frames -= now;
    }
    return true;
}

// Moves the music on by `frames` sound frames without keeping them.
void skipMusic(long long frames) {
    constexpr long long kChunk = 16384;
    std::vector<int16_t> scratch(kChunk * audio::kOutputChannels);
    while (frames > 0) {
        const long long now = std::min(frames, kChunk);
        audio::renderMusic(scratch.data(), static_cast<size_t>(now));
        frames -= now;
    }
}

// Renders the sound of the whole capture into file. The music starts here, so the frame
// executor finds it started and leaves it alone. False (with *failure) when the music cannot
// start or the file cannot be written.
bool renderSound(Demo& demo, double from, long long soundFrames, std::FILE* file, std::string* failure) {
    long long lead = soundFrames;  // silence before the music
    if (demo.music && demo.musicStart != -1) {
        const long long offset = std::llround((from - demo.musicStart) * kSoundFramesPerTick);
        lead = std::clamp(-offset, 0LL, soundFrames);
        if (lead < soundFrames) {
            if (!demo.music->play(0)) {
                *failure = "showreel: playmusic: the music cannot start: " + demo.music->failure();
                return false;
            }
            demo.music->started = true;
            skipMusic(std::max(offset, 0LL));
        }
    }
    if (!writeSound(file, lead, false) || !writeSound(file, soundFrames - lead, true)) {
        *failure = "showreel-tool: capture: the sound cannot be written to a temporary file";
        return false;
    }
    return true;
}

// "[#####-----]  120/400 frames  35.2 fps  ETA 0:08" on one line of stderr, rewritten.
class ProgressBar {
public:
    explicit ProgressBar(long long total) : total_(total), begin_(Clock::now()), last_(begin_) {}

    void update(long long done) {
        const Clock::time_point now = Clock::now();
        if (done < total_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - begin_).count();
        const double fps = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
        const long long eta = fps > 0.0 ? std::llround(static_cast<double>(total_ - done) / fps) : 0;
        constexpr int kWidth = 30;
        const int filled = total_ > 0 ? static_cast<int>(kWidth * done / total_) : kWidth;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.append(static_cast<size_t>(kWidth - filled), '-');
        std::fprintf(stderr, "\r[%s] %lld/%lld frames  %.1f fps  ETA %lld:%02lld ", bar.c_str(), done,
                     total_, fps, eta / 60, eta % 60);
        if (done >= total_) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    long long total_;
    Clock::time_point begin_;
    Clock::time_point last_;
};

// The back buffer as width x height words 0x??RRGGBB, row by row (ffmpeg ignores the top byte).
void copyPixels(const display::Surface& backBuffer, FrameQueue::Frame& frame) {
    const int width = backBuffer.width(), height = backBuffer.height();
    frame.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    const display::Format format = backBuffer.format();
    if (format == display::Format::X8R8G8B8 || format == display::Format::A8R8G8B8) {
        const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
        for (int y = 0; y < height; ++y)
            std::memcpy(frame.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                        backBuffer.data() + static_cast<size_t>(y) * static_cast<size_t>(backBuffer.pitch()),
                        rowBytes);
        return;
    }
    size_t index = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) frame[index++] = backBuffer.readPixel(x, y) & 0xFFFFFFu;
}

// Receives every presented frame and queues a copy of it for the encoder, so that the next
// frame is drawn while ffmpeg takes this one.
class EncoderFeed : public display::Presenter {
public:
    explicit EncoderFeed(FrameQueue& queue) : queue_(queue) {}
    void present(const display::Surface& backBuffer) override {
        if (open_) open_ = queue_.push([&](FrameQueue::Frame& frame) { copyPixels(backBuffer, frame); });
    }
    // False once the encoder stopped taking frames.
    bool open() const { return open_; }

private:
    FrameQueue& queue_;
    bool open_ = true;
};

// Frames drawn ahead of the encoder at most: enough to keep both busy, few enough that the
// queue's memory stays small at any size (a 1440 x 1080 frame is 6 MB).
constexpr size_t kFramesAhead = 3;

// Draws the frames; each present hands one to the feed.
int drawIntoEncoder(ToolSession& session, EncoderFeed& feed, double from, long long frames, int fps) {
    ProgressBar progress(frames);
    for (long long n = 0; n < frames; ++n) {
        const FrameOutcome outcome = session.drawFrame(frameTime(from, n, fps));
        if (outcome.kind != FrameOutcome::Drawn) {
            // The range ends before the exit time, so only a failure lands here.
            std::fprintf(stderr, "\n%s\n", outcome.message.c_str());
            return kExitFailure;
        }
        session.present();
        if (!feed.open()) return kExitFailure;
        progress.update(n + 1);
    }
    return kExitSuccess;
}

// The frames through the queue into the encoder; the feed is unhooked before it goes away.
int captureFrames(ToolSession& session, VideoEncoder& encoder, double from, long long frames, int fps) {
    FrameQueue queue(kFramesAhead,
                     [&encoder](const FrameQueue::Frame& frame) { return encoder.writeFrame(frame); });
    EncoderFeed feed(queue);
    display::Presenter* before = session.device()->presenter();
    session.device()->setPresenter(&feed);
    const int drawn = drawIntoEncoder(session, feed, from, frames, fps);
    session.device()->setPresenter(before);
    const bool encoded = queue.finish();
    if (!encoded) std::fprintf(stderr, "\nshowreel-tool: capture: ffmpeg stopped reading frames\n");
    return drawn == kExitSuccess && encoded ? kExitSuccess : kExitFailure;
}

}  // namespace

int runCapture(const ToolArguments& arguments) {
    ParsedOptions options;
    const ReadOutcome read = readOptions(captureCommand(), arguments, options);
    if (!read.proceed) return read.exitCode;
    CaptureRequest request;
    std::string problem;
    if (!readRequest(options, request, &problem)) return usageError(captureCommand(), problem);
    request.show.scriptPath = absolutePath(request.show.scriptPath);
    request.outputPath = absolutePath(request.outputPath);

    VideoSettings video;
    video.ffmpeg = findOnPath("ffmpeg");
    if (video.ffmpeg.empty()) {
        std::fprintf(stderr, "showreel-tool: capture: ffmpeg is not installed (apt-get install ffmpeg)\n");
        return kExitFailure;
    }

    ToolSession session;
    if (session.open(request.show) != kExitSuccess) return kExitFailure;
    if (!request.to && session.exitTime() == -1)
        return usageError(captureCommand(), "the script has no exit time: give --to");
    double end = request.to ? *request.to : session.exitTime();
    if (session.exitTime() != -1) end = std::min(end, static_cast<double>(session.exitTime()));
    const long long frames = frameCountBefore(request.from, end, request.fps);
    if (frames <= 0) return usageError(captureCommand(), "no frames between --from and the end");
    if (frames > kMaximumFrames) return usageError(captureCommand(), "more than " + std::to_string(kMaximumFrames) + " frames");

    TemporaryFile sound;
    if (!sound.ok()) {
        std::fprintf(stderr, "showreel-tool: capture: no temporary file for the sound\n");
        return kExitFailure;
    }
    const long long soundFrames = std::llround(static_cast<double>(frames) * audio::kOutputRate / request.fps);
    std::string failure;
    if (!renderSound(session.demo(), request.from, soundFrames, sound.file(), &failure) || !sound.finishWriting()) {
        std::fprintf(stderr, "%s\n", failure.empty() ? "showreel-tool: capture: the sound cannot be written" : failure.c_str());
        return kExitFailure;
    }

    video.outputPath = request.outputPath;
    video.soundPath = sound.path();
    video.width = session.width();
    video.height = session.height();
    video.fps = request.fps;
    VideoEncoder encoder;
    if (!encoder.start(video, &failure)) {
        std::fprintf(stderr, "showreel-tool: capture: %s\n", failure.c_str());
        return kExitFailure;
    }
    const int result = captureFrames(session, encoder, request.from, frames, request.fps);
    if (!encoder.finish(&failure)) {
        std::fprintf(stderr, "showreel-tool: capture: %s\n", failure.c_str());
        return kExitFailure;
    }
    return result;
}
