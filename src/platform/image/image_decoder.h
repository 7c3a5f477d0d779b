// Picture file decoding: JPEG and PNG files into 32-bit ARGB pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace image {

// Decoded pixels, row after row, each 0xAARRGGBB; pictures without alpha read alpha 0xFF.
struct Image {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                      static_cast<size_t>(x)];
    }
};

// Each returns false with a short reason in *error (never a partial image in out).
bool decodeJpeg(const uint8_t* data, size_t size, Image& out, std::string* error);
bool decodePng(const uint8_t* data, size_t size, Image& out, std::string* error);
// Picks the decoder from the file's signature.
bool decodeImage(const uint8_t* data, size_t size, Image& out, std::string* error);

// Writes reason to *error when the caller gave somewhere to write it.
inline void setError(std::string* error, const std::string& reason) {
    if (error) *error = reason;
}

}  // namespace image
