#include "video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "yuv_frames.h"

extern char** environ;

std::string findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t colon = folders.find(':', start);
        std::string folder = folders.substr(start, colon == std::string::npos ? colon : colon - start);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + program;
        struct stat info{};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) return {};
        start = colon + 1;
    }
}

namespace {

constexpr int kPipeBytes = 1 << 20;

bool endsWithIgnoringCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = text[text.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> ffmpegArguments(const VideoSettings& s) {
    // The frames come converted (yuv_frames.h): 4:2:0, BT.709 studio range, even sides.
    const std::string size = std::to_string(evenSide(s.width)) + "x" + std::to_string(evenSide(s.height));
    const std::vector<std::string> colour = {"-color_range", "tv", "-colorspace", "bt709", "-color_primaries", "bt709",
                                             "-color_trc", "bt709"};
    std::vector<std::string> args = {s.ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "rawvideo", "-pixel_format", "yuv420p", "-video_size", size,
                                     "-framerate", std::to_string(s.fps)};
    args.insert(args.end(), colour.begin(), colour.end());
    args.insert(args.end(), {"-i", "pipe:0",
                             // The sound, already rendered for the whole video.
                             "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", s.soundPath,
                             "-map", "0:v:0", "-map", "1:a:0"});
    // The fastest preset at a quality no worse than the slower presets' usual CRF 18 (on the
    // show at 1440 x 1080: SSIM 0.990 against 0.989 for veryfast at 18, with 40 % of its
    // processor time), paid for with files three to four times larger.
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "17", "-pix_fmt", "yuv420p"});
    // Said of the stream too, so that players do not guess the colours from the picture's size.
    args.insert(args.end(), colour.begin(), colour.end());
    args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    if (endsWithIgnoringCase(s.outputPath, ".mp4")) args.insert(args.end(), {"-movflags", "+faststart"});
    args.push_back(s.outputPath);
    return args;
}

VideoEncoder::~VideoEncoder() {
    if (input_ >= 0) close(input_);
    if (child_ > 0) {
        int status = 0;
        waitpid(child_, &status, 0);
    }
}

bool VideoEncoder::start(const VideoSettings& settings, std::string* reason) {
    static_assert(std::endian::native == std::endian::little,
                  "frames are sent as little-endian words");
    // A stopped ffmpeg must show up as a failed write, not end this process.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *reason = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    const std::vector<std::string> args = ffmpegArguments(settings);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int error = posix_spawn(&child_, settings.ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (error != 0) {
        child_ = -1;
        close(fds[1]);
        *reason = std::string("ffmpeg cannot be started: ") + std::strerror(error);
        return false;
    }
    input_ = fds[1];
    width_ = settings.width;
    height_ = settings.height;
    // A frame is megabytes: a larger pipe moves it in fewer turns between the two processes
    // (without it the default 64 KB stays, which works too).
    fcntl(input_, F_SETPIPE_SZ, kPipeBytes);
    return true;
}

bool VideoEncoder::writeFrame(const std::vector<uint32_t>& pixels) {
    if (pixels.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_)) return false;
    toYuv420(pixels.data(), width_, height_, static_cast<size_t>(width_), converted_);
    const uint8_t* bytes = converted_.data();
    size_t left = converted_.size();
    while (left > 0) {
        const ssize_t written = write(input_, bytes, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

bool VideoEncoder::finish(std::string* reason) {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (child_ <= 0) {
        *reason = "ffmpeg is not running";
        return false;
    }
    int status = 0;
    while (waitpid(child_, &status, 0) < 0) {
        if (errno != EINTR) {
            *reason = std::strerror(errno);
            child_ = -1;
            return false;
        }
    }
    child_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    *reason = WIFEXITED(status) ? "ffmpeg failed with exit code " + std::to_string(WEXITSTATUS(status))
                                : "ffmpeg was stopped by a signal";
    return false;
}
