// ffmpeg as a child process that reads 4:2:0 frames on its standard input and muxes them with
// a sound file into an H.264 + AAC video.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// The full path of an executable found on PATH, or empty.
std::string findOnPath(const std::string& program);

struct VideoSettings {
    std::string ffmpeg;       // the program to run
    std::string outputPath;   // .mp4 or .mkv
    std::string soundPath;    // raw 44 100 Hz 16-bit little-endian stereo samples
    int width = 0;
    int height = 0;
    int fps = 30;
};

// The arguments ffmpeg is started with (program name first).
std::vector<std::string> ffmpegArguments(const VideoSettings& settings);

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts ffmpeg. False (with *reason) when it cannot be started.
    bool start(const VideoSettings& settings, std::string* reason);
    // Sends one frame of width x height 0x??RRGGBB words (converted first, yuv_frames.h). False
    // when ffmpeg stopped reading, or the frame is not of the size started with.
    bool writeFrame(const std::vector<uint32_t>& pixels);
    // Ends the input and waits for ffmpeg. False (with *reason) when it did not succeed.
    bool finish(std::string* reason);

private:
    pid_t child_ = -1;
    int input_ = -1;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> converted_;  // the frame being sent
};
