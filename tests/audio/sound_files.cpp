/*
 * Produces known audio on disk for tests and reads it back as 16-bit stereo to compare. Both
 * generators pass a per-sample function to one block writer, which asks it for each frame and
 * channel and hands interleaved data to libsndfile. The reader decodes from the first frame and
 * keeps the requested window. A module image is built in memory instead, and goes to disk through
 * the plain byte writer.
 */
#include "sound_files.h"

#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace soundtest {

TempFolder::TempFolder() {
    // mkdtemp fills in the X's in place, so the string must be writable; path_ stays empty if no
    // folder was made.
    std::string pattern = (std::filesystem::temp_directory_path() / "showreel-audio-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

int16_t testSample(int64_t frame, int channel) {
    // For frames from 0 up the result lies in -30000..29999, so the cast loses nothing. Frame 0
    // gives -30000 on channel 0 and -17655 on channel 1; a channel repeats after 60000 frames.
    return static_cast<int16_t>((frame * 37 + channel * 12345) % 60000 - 30000);
}

namespace {

bool writeFrames(const std::string& path, int format, int rate, int channels, int64_t frames,
                 const std::function<int16_t(int64_t, int)>& sample) {
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<int16_t> block;
    for (int64_t at = 0; at < frames; at += 4096) {
        // The last block may be shorter: 10000 frames go out as 4096, 4096 and 1808.
        const int64_t n = std::min<int64_t>(4096, frames - at);
        block.resize(static_cast<size_t>(n * channels));
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) block[static_cast<size_t>(i * channels + c)] = sample(at + i, c);
        if (sf_writef_short(file, block.data(), n) != n) {
            sf_close(file);
            return false;
        }
    }
    return sf_close(file) == 0;
}

}  // namespace

bool writeSound(const std::string& path, int format, int rate, int channels, int64_t frames) {
    return writeFrames(path, format, rate, channels, frames, testSample);
}

bool writeTone(const std::string& path, int format, int rate, int channels, int64_t frames) {
    return writeFrames(path, format, rate, channels, frames, [rate](int64_t i, int c) {
        const double t = static_cast<double>(i) / rate;
        // The amplitudes add up to at most 0.6, about 19660 after scaling, so the cast cannot
        // overflow. The second sine differs per channel: 660 Hz, then 770 Hz.
        const double v = 0.4 * std::sin(2 * M_PI * 440.0 * t) + 0.2 * std::sin(2 * M_PI * (660.0 + 110 * c) * t);
        return static_cast<int16_t>(std::lround(v * 32767));
    });
}

std::vector<int16_t> readStereo(const std::string& path, int64_t start, int64_t count) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<int16_t> stereo;
    if (!file) return stereo;
    // Sized only after opening, because sf_open fills in the channel count.
    std::vector<int16_t> block(static_cast<size_t>(4096 * info.channels));
    int64_t frame = 0;
    sf_count_t got;
    while (frame < start + count && (got = sf_readf_short(file, block.data(), 4096)) > 0) {
        for (sf_count_t i = 0; i < got; ++i, ++frame) {
            if (frame < start || frame >= start + count) continue;
            const int16_t* f = &block[static_cast<size_t>(i * info.channels)];
            stereo.push_back(f[0]);
            stereo.push_back(info.channels > 1 ? f[1] : f[0]);
        }
    }
    sf_close(file);
    return stereo;
}

std::vector<uint8_t> tinyModule() {
    std::vector<uint8_t> mod(20 + 31 * 30 + 1 + 1 + 128 + 4 + 1024 + 64, 0);
    const char title[] = "square";
    std::copy(title, title + 6, mod.begin());
    // Sample 1: 32 words, full volume, looping over all of it.
    uint8_t* sample = &mod[20];
    sample[22] = 0;
    sample[23] = 32;   // length in words, big-endian
    sample[25] = 64;   // volume
    sample[28] = 0;
    sample[29] = 32;   // loop length in words
    for (int s = 1; s < 31; ++s) mod[20 + s * 30 + 29] = 1;  // empty samples: loop length 1
    size_t at = 20 + 31 * 30;
    mod[at++] = 1;    // song length: one order
    mod[at++] = 127;  // restart byte
    at += 128;        // order 0 plays pattern 0
    mod[at++] = 'M';
    mod[at++] = '.';
    mod[at++] = 'K';
    mod[at++] = '.';
    // Pattern 0, row 0, channel 0: sample 1 at period 428.
    mod[at + 0] = 0x01;
    // With the byte before it, the low 12 bits are 0x1AC = 428; the high nibble of the next byte
    // selects sample 1.
    mod[at + 1] = 0xAC;
    mod[at + 2] = 0x10;
    at += 1024;
    for (int i = 0; i < 64; ++i) mod[at + static_cast<size_t>(i)] = static_cast<uint8_t>(i < 32 ? 100 : -100);
    return mod;
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the expression so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

}  // namespace soundtest
