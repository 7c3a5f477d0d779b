// The texture-from-file loader: reads a JPEG or PNG file into a new texture of a requested
// size, level count, format and pool, resized with point sampling, with an optional colour
// key that turns matching pixels into transparent black.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display/device.h"
#include "platform/image/image_decoder.h"

namespace image {

constexpr int kDefault = -1;  // size: the file's own; level count: the full chain

struct TextureRequest {
    int width = kDefault;
    int height = kDefault;
    int levels = kDefault;
    uint32_t usage = 0;
    display::Format format = display::Format::Unknown;  // Unknown gives A8R8G8B8
    display::Pool pool = display::Pool::Managed;
    uint32_t colorKey = 0;  // 0xAARRGGBB; 0 = no key
};

// Loads path into a new texture. On failure *texture stays untouched, the device holds no
// new texture, and *error (when given) tells why. Returns a device result code.
int loadTextureFromFile(display::Device* device, const std::string& path,
                        const TextureRequest& request, display::Texture** texture,
                        std::string* error = nullptr);

// The same from pixels already decoded.
int createTextureFromImage(display::Device* device, const Image& source,
                           const TextureRequest& request, display::Texture** texture,
                           std::string* error = nullptr);

// Point-sampled resize: destination (x, y) copies source (x * Ws / Wd, y * Hs / Hd), floored.
Image resizePoint(const Image& source, int width, int height);

// Encodes one ARGB pixel in a texture format (n-bit channels rounded; X8R8G8B8 top byte 0).
uint32_t encodePixel(uint32_t argb, display::Format format);

}  // namespace image
