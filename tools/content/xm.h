#pragma once
// Extended modules (XM 1.04): the structure the music is composed in, and its encoding.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"

namespace content {

struct XmCell {
    uint8_t note = 0;        // 1..96, 97 = key off, 0 = none
    uint8_t instrument = 0;  // 1-based, 0 = none
    uint8_t volume = 0;      // volume column byte (0x10..0x50 sets the volume)
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

constexpr uint8_t kKeyOff = 97;
inline uint8_t setVolume(int v) { return static_cast<uint8_t>(0x10 + (v < 0 ? 0 : v > 64 ? 64 : v)); }

struct XmPattern {
    int rows = 64;
    int channels = 0;
    std::vector<XmCell> cells;  // row by row, channel by channel
    XmPattern(int rowCount, int channelCount)
        : rows(rowCount), channels(channelCount), cells(size_t(rowCount) * channelCount) {}
    XmCell& at(int row, int channel) { return cells[size_t(row) * channels + channel]; }
};

struct XmInstrument {
    std::string name;
    std::vector<int16_t> sample;  // 16-bit sample frames
    int loopStart = 0, loopLength = 0;  // in frames; length 0 = no loop
    int volume = 64;
    int finetune = 0;
    int relativeNote = 0;
    int panning = 128;
    std::vector<std::pair<int, int>> envelope;  // volume envelope (tick, 0..64); empty = none
    int sustainPoint = -1;                      // envelope point held until key off; -1 = none
    int fadeout = 0;
};

struct XmModule {
    std::string name;
    int channels = 8;
    int speed = 6;
    int bpm = 125;
    std::vector<int> order;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

Bytes encodeXm(const XmModule& module);

}  // namespace content
