// A tiny writer of LWOB object files for tests: chunks, surface sub-chunks and texture
// sub-chunks, big-endian, with the IFF pad bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace lwobtest {

using Bytes = std::vector<uint8_t>;

// Writes the high byte first: 0x0102 gives 01 02. Bits above the low 16 are dropped, so a count or
// size passed here must stay below 65536.
inline void putU16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
inline void putU32(Bytes& out, uint32_t v) {
    putU16(out, v >> 16);
    putU16(out, v & 0xFFFF);
}
inline void putF32(Bytes& out, float f) {
    uint32_t bits;
    // Copies the bit pattern instead of converting the number: 1.0f goes out as 3F 80 00 00.
    std::memcpy(&bits, &f, 4);
    putU32(out, bits);
}
// Takes exactly four characters and no terminator; a shorter tag would be read past its end.
inline void putTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
// A NUL-terminated string padded to an even length.
inline Bytes paddedString(const std::string& text) {
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    // The terminator counts towards the length: "top" takes 4 bytes with it and needs no more,
    // while "ab" takes 3 and gets a second zero.
    if (out.size() % 2) out.push_back(0);
    return out;
}

// The size field leaves out the pad byte: 3 bytes of data are written as size 3 but take up 12
// bytes, with 8 of header and 1 of padding.
inline Bytes chunk(const char* tag, const Bytes& data) {
    Bytes out;
    putTag(out, tag);
    putU32(out, static_cast<uint32_t>(data.size()));
    append(out, data);
    if (data.size() % 2) out.push_back(0);
    return out;
}
// The size has 2 bytes here, not 4, and no pad byte is added. The data must therefore be even in
// length, as it is from the helpers below.
inline Bytes subChunk(const char* tag, const Bytes& data) {
    Bytes out;
    putTag(out, tag);
    putU16(out, static_cast<uint32_t>(data.size()));
    append(out, data);
    return out;
}

inline Bytes formOf(const std::vector<Bytes>& chunks, const char* type = "LWOB") {
    Bytes body;
    body.reserve(4096);
    putTag(body, type);
    for (const Bytes& c : chunks) append(body, c);
    Bytes out;
    putTag(out, "FORM");
    // The size covers the type tag and the chunks but not the 8 bytes of FORM and the size itself,
    // so a form without chunks has size 4.
    putU32(out, static_cast<uint32_t>(body.size()));
    append(out, body);
    return out;
}
inline Bytes form(std::initializer_list<Bytes> chunks, const char* type = "LWOB") {
    return formOf(std::vector<Bytes>(chunks), type);
}

struct P3 {
    float x, y, z;
};
inline Bytes pnts(std::initializer_list<P3> points) {
    Bytes data;
    for (const P3& p : points) {
        putF32(data, p.x);
        putF32(data, p.y);
        putF32(data, p.z);
    }
    return chunk("PNTS", data);
}
// The order of the names matters: polygons refer to them by number, starting at 1.
inline Bytes srfs(std::initializer_list<std::string> names) {
    Bytes data;
    for (const std::string& n : names) append(data, paddedString(n));
    return chunk("SRFS", data);
}
// Polygon records; each is a corner list with surface number 1.
inline Bytes polsData(std::initializer_list<std::vector<uint16_t>> polygons, int16_t surface = 1) {
    Bytes data;
    for (const auto& corners : polygons) {
        // Records have no length of their own; a reader finds the next one through the corner
        // count. The corners 0, 1, 2 on surface 1 give 00 03 00 00 00 01 00 02 00 01.
        putU16(data, static_cast<uint32_t>(corners.size()));
        for (uint16_t i : corners) putU16(data, i);
        putU16(data, static_cast<uint16_t>(surface));
    }
    return data;
}
inline Bytes pols(std::initializer_list<std::vector<uint16_t>> polygons) {
    return chunk("POLS", polsData(polygons));
}

// The fourth byte is a filler that keeps the sub-chunk at an even 4 bytes.
inline Bytes colr(uint8_t r, uint8_t g, uint8_t b) { return subChunk("COLR", {r, g, b, 0}); }
inline Bytes flag(uint16_t bits) {
    Bytes d;
    putU16(d, bits);
    return subChunk("FLAG", d);
}
inline Bytes tran(uint16_t value) {
    Bytes d;
    putU16(d, value);
    return subChunk("TRAN", d);
}
inline Bytes ctex(const std::string& kind) { return subChunk("CTEX", paddedString(kind)); }
inline Bytes timg(const std::string& path) { return subChunk("TIMG", paddedString(path)); }
inline Bytes tflg(uint16_t bits) {
    Bytes d;
    putU16(d, bits);
    return subChunk("TFLG", d);
}
inline Bytes tsiz(float x, float y, float z) {
    Bytes d;
    putF32(d, x);
    putF32(d, y);
    putF32(d, z);
    return subChunk("TSIZ", d);
}
// The name must match one given to srfs, or the settings belong to no listed surface. Its padding
// lets the first sub-chunk start at an even offset.
inline Bytes surf(const std::string& name, std::initializer_list<Bytes> subChunks) {
    Bytes data = paddedString(name);
    for (const Bytes& s : subChunks) append(data, s);
    return chunk("SURF", data);
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // reader or a started tool opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A 2 x 2 PNG picture (red and green columns).
inline const Bytes& tinyPng() {
    // Built on the first call and shared from then on, so the returned reference stays valid
    // between tests.
    static const Bytes png = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
        0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
        0xcf, 0xc0, 0xc0, 0xf0, 0x1f, 0x8c, 0x80, 0x18, 0x00, 0x1d, 0xf0, 0x03, 0xfd, 0xd3, 0xd0,
        0x7d, 0x26, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return png;
}

}  // namespace lwobtest
