// The show's music: one tracker module or one sampled stream, loaded while the show loads
// and started once at the script's music time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace windowing {
class Window;
}

class MusicPlayer {
public:
    explicit MusicPlayer(windowing::Window* window);
    // Frees the music it loaded (it stops with it).
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Load the file at path (resolved through the asset files layer), open the audio output
    // and start it; the music itself waits for play(). False on failure, with failure()
    // saying why (the path is not part of it).
    bool loadModule(const std::string& path);
    bool loadStream(const std::string& path);

    // Starts the music `offset` DemoTime units (1/20 s) late. A stream starts offset x 8820
    // bytes into its sound (one unit of 44 100 Hz 16-bit stereo); a module always starts from
    // its beginning. False when a module cannot start or nothing is loaded.
    bool play(int32_t offset);

    // For a preview that jumps: plays from `ticks` DemoTime units into the music (a module
    // too, as near as it allows), or stops it (to start again at its time). Both set started.
    bool playFrom(int64_t ticks);
    void stop();

    // Why the last load or play failed.
    const std::string& failure() const { return failure_; }

    windowing::Window* window;
    audio::Handle module = 0;
    audio::Handle stream = 0;
    bool started = false;

private:
    bool prepareLibrary();
    bool readMusicFile(const std::string& path, std::vector<uint8_t>& bytes);

    std::string failure_;
};

// Bytes of output sound in one DemoTime unit: 1/20 s of 44 100 Hz 16-bit stereo.
constexpr int64_t kMusicBytesPerTick = 8820;
