// Finding chunks in an object file held in memory by their four-character tags, and reading
// big-endian numbers from it. Every function stays inside the data: a search gives up when no
// position with all four tag bytes inside the data is left, and a read that would pass the
// end reports failure instead.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace lwo {

// The first position p >= start at which the four bytes p..p+3 equal tag, or nothing.
inline std::optional<size_t> findTag(std::span<const uint8_t> data, size_t start, const char* tag) {
    if (data.size() < 4) return std::nullopt;
    for (size_t p = start; p + 4 <= data.size(); ++p)
        if (std::memcmp(data.data() + p, tag, 4) == 0) return p;
    return std::nullopt;
}

inline bool fits(std::span<const uint8_t> data, size_t at, size_t count) {
    return at <= data.size() && count <= data.size() - at;
}

inline std::optional<uint16_t> readU16(std::span<const uint8_t> data, size_t at) {
    if (!fits(data, at, 2)) return std::nullopt;
    return static_cast<uint16_t>((data[at] << 8) | data[at + 1]);
}

inline std::optional<uint32_t> readU32(std::span<const uint8_t> data, size_t at) {
    if (!fits(data, at, 4)) return std::nullopt;
    return (static_cast<uint32_t>(data[at]) << 24) | (static_cast<uint32_t>(data[at + 1]) << 16) |
           (static_cast<uint32_t>(data[at + 2]) << 8) | static_cast<uint32_t>(data[at + 3]);
}

inline std::optional<float> readF32(std::span<const uint8_t> data, size_t at) {
    std::optional<uint32_t> bits = readU32(data, at);
    if (!bits) return std::nullopt;
    float value;
    std::memcpy(&value, &*bits, sizeof value);
    return value;
}

}  // namespace lwo
