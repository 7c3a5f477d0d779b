#pragma once
// Byte buffers in the two byte orders the asset formats use, and writing them to disk.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace content {

using Bytes = std::vector<uint8_t>;

inline void putU8(Bytes& b, unsigned v) { b.push_back(static_cast<uint8_t>(v)); }

inline void putU16BE(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

inline void putU32BE(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

inline void putF32BE(Bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32BE(b, v);
}

inline void putU16LE(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void putU32LE(Bytes& b, uint32_t v) {
    for (int shift = 0; shift <= 24; shift += 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

inline void putText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// A fixed-size text field, cut or padded with the given byte.
inline void putField(Bytes& b, const std::string& s, size_t size, char pad = ' ') {
    for (size_t i = 0; i < size; ++i) b.push_back(static_cast<uint8_t>(i < s.size() ? s[i] : pad));
}

inline void patchU32BE(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

inline void patchU16LE(Bytes& b, size_t at, unsigned v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Writes a file below the output folder, creating its folders; false when it cannot.
bool writeFile(const std::string& path, const Bytes& data);
bool writeFile(const std::string& path, const std::string& text);

// Deterministic pseudo-random numbers (xorshift), so every run writes the same bytes.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
    uint64_t state_;
};

}  // namespace content
