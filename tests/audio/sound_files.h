// Small sound files written by the tests, and their samples read back through libsndfile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

// A folder of its own under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The test signal: distinct values frame by frame and channel by channel.
int16_t testSample(int64_t frame, int channel);

// Writes `frames` frames of the test signal; format is a libsndfile major|minor format.
bool writeSound(const std::string& path, int format, int rate, int channels, int64_t frames);
// A smooth tone (two sines), for lossy formats.
bool writeTone(const std::string& path, int format, int rate, int channels, int64_t frames);

// Frames [start, start + count) of a sound file as stereo pairs (mono doubled), read
// sequentially from the file's beginning; fewer when the file ends first.
std::vector<int16_t> readStereo(const std::string& path, int64_t start, int64_t count);

// A four-channel MOD module: one looping square-wave sample played at row 0.
std::vector<uint8_t> tinyModule();

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace soundtest
