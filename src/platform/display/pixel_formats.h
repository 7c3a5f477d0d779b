// Conversion between the colour formats the device stores and 0xAARRGGBB words.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/display/device.h"

namespace display {

inline uint32_t expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t expand6(uint32_t v) { return (v << 2) | (v >> 4); }

// An 8-bit channel narrowed to n bits: round(c / 255 x (2^n - 1)).
inline uint32_t narrow(uint32_t c8, uint32_t maxValue) { return (c8 * maxValue * 2 + 255) / 510; }

// Reads one stored pixel as 0xAARRGGBB. X8R8G8B8 keeps its stored top byte; formats without
// alpha read 0xFF.
inline uint32_t decodePixel(Format format, const uint8_t* p) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case Format::R5G6B5: {
            uint32_t v = static_cast<uint32_t>(p[0] | (p[1] << 8));
            return 0xFF000000u | (expand5(v >> 11) << 16) | (expand6((v >> 5) & 63) << 8) |
                   expand5(v & 31);
        }
        case Format::A1R5G5B5: {
            uint32_t v = static_cast<uint32_t>(p[0] | (p[1] << 8));
            return ((v & 0x8000) ? 0xFF000000u : 0u) | (expand5((v >> 10) & 31) << 16) |
                   (expand5((v >> 5) & 31) << 8) | expand5(v & 31);
        }
        case Format::A4R4G4B4: {
            uint32_t v = static_cast<uint32_t>(p[0] | (p[1] << 8));
            return (((v >> 12) & 15) * 17u << 24) | (((v >> 8) & 15) * 17u << 16) |
                   (((v >> 4) & 15) * 17u << 8) | ((v & 15) * 17u);
        }
        default:
            return 0;
    }
}

// The colour a sampler or the blender sees: X8R8G8B8 alpha reads as opaque.
inline uint32_t decodeColour(Format format, const uint8_t* p) {
    uint32_t v = decodePixel(format, p);
    return format == Format::X8R8G8B8 ? (v | 0xFF000000u) : v;
}

// Writes 0xAARRGGBB in the surface format, rounding each channel to its width.
inline void encodePixel(Format format, uint8_t* p, uint32_t argb) {
    uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    uint32_t v16 = 0;
    switch (format) {
        case Format::A8R8G8B8:
            std::memcpy(p, &argb, 4);
            return;
        case Format::X8R8G8B8: {
            uint32_t v = argb & 0x00FFFFFFu;
            std::memcpy(p, &v, 4);
            return;
        }
        case Format::R5G6B5:
            v16 = (narrow(r, 31) << 11) | (narrow(g, 63) << 5) | narrow(b, 31);
            break;
        case Format::A1R5G5B5:
            v16 = ((a >= 128 ? 1u : 0u) << 15) | (narrow(r, 31) << 10) | (narrow(g, 31) << 5) |
                  narrow(b, 31);
            break;
        case Format::A4R4G4B4:
            v16 = (narrow(a, 15) << 12) | (narrow(r, 15) << 8) | (narrow(g, 15) << 4) | narrow(b, 15);
            break;
        default:
            return;
    }
    p[0] = static_cast<uint8_t>(v16 & 255);
    p[1] = static_cast<uint8_t>(v16 >> 8);
}

inline bool isColourFormat(Format format) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::R5G6B5:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4:
            return true;
        default:
            return false;
    }
}

}  // namespace display
