// One source of music in the mix: a module or a stream, rendered as 44 100 Hz 16-bit stereo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

class Channel {
public:
    virtual ~Channel() = default;
    virtual bool isModule() const = 0;
    // Writes up to `frames` stereo frames into out; returns how many were written (fewer only
    // when the sound has ended).
    virtual size_t render(int16_t* out, size_t frames) = 0;
    // Moves to an output frame. False when the position cannot be reached.
    virtual bool seekFrame(uint64_t frame) = 0;

    bool playing = false;
    uint64_t position = 0;  // output frames: where it was put plus what was mixed since
};

// A tracker module; null when the bytes are not one (*reason says why).
std::unique_ptr<Channel> makeModuleChannel(const std::vector<uint8_t>& bytes, std::string* reason);
// A sampled sound file; null when the bytes cannot be decoded (*reason says why).
std::unique_ptr<Channel> makeStreamChannel(std::vector<uint8_t> bytes, std::string* reason);

}  // namespace audio
