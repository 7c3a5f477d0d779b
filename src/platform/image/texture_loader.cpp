/*
 * Builds device textures from decoded pictures. A file is read and decoded into 32-bit ARGB,
 * resized by point sampling, colour-keyed, and reduced level by level; the finished levels are
 * then encoded to the chosen format and copied into the locked texture. The order matters: the key
 * compares exact colours, so it runs after a resize that blends nothing and before the averaging
 * that does. Work stays in 8-bit ARGB until the final write, so rounding to a smaller format does
 * not build up from level to level.
 */
#include "platform/image/texture_loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/display/pixel_formats.h"
#include "platform/files/files.h"

namespace image {
namespace {

using display::Format;

// The format actually produced: Unknown gives A8R8G8B8, and a colour key needs a format
// with alpha, or the key could make nothing transparent.
Format resolveFormat(Format requested, uint32_t colorKey) {
    // The replacements keep the pixel size: X8R8G8B8 with a key becomes A8R8G8B8, and R5G6B5
    // becomes A1R5G5B5, giving up one green bit for alpha.
    if (requested == Format::Unknown) return Format::A8R8G8B8;
    if (colorKey != 0) {
        if (requested == Format::X8R8G8B8) return Format::A8R8G8B8;
        if (requested == Format::R5G6B5) return Format::A1R5G5B5;
    }
    return requested;
}

uint32_t channelBits(uint32_t value8, int bits) {
    const uint32_t maximum = (1u << bits) - 1;
    // Doubling both sides allows rounding in whole numbers. For 128 in 5 bits: (128 * 31 * 2 +
    // 255) / 510 = 8191 / 510 = 16, where plain truncation would give 15.
    return (value8 * maximum * 2 + 255) / (2 * 255);  // round(value / 255 * maximum)
}

// The comparison covers the whole word, alpha included: key 0xFF000000 matches opaque black but
// not black with another alpha. Matches become transparent black, and key 0 turns keying off.
void applyColorKey(Image& image, uint32_t key) {
    if (key == 0) return;
    for (uint32_t& pixel : image.pixels)
        if (pixel == key) pixel = 0;
}

// Each level half the one above (rounded down, at least 1), averaged over 2 x 2 blocks.
Image halveBox(const Image& above, int width, int height) {
    Image level;
    level.width = width;
    level.height = height;
    level.hasAlpha = above.hasAlpha;
    level.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Clamping repeats the last column or row when a side is already 1, so a 4 x 1 level
            // still averages four samples. With an odd side the last column or row is not sampled:
            // width 5 gives 2, built from columns 0 to 3.
            const int x0 = std::min(2 * x, above.width - 1), x1 = std::min(2 * x + 1, above.width - 1);
            const int y0 = std::min(2 * y, above.height - 1), y1 = std::min(2 * y + 1, above.height - 1);
            const uint32_t samples[4] = {above.at(x0, y0), above.at(x1, y0), above.at(x0, y1),
                                         above.at(x1, y1)};
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t sample : samples) sum += (sample >> shift) & 0xFF;
                // Adding 2 rounds to nearest. Alpha is averaged like the colours, so a block with
                // two opaque and two keyed pixels gets (510 + 2) / 4 = 128.
                result |= ((sum + 2) / 4) << shift;
            }
            level.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                         static_cast<size_t>(x)] = result;
        }
    }
    return level;
}

bool writeLevel(display::Texture* texture, int levelIndex, const Image& pixels, Format format) {
    display::LockedRect locked;
    if (display::failed(texture->lockRect(levelIndex, &locked, nullptr, 0))) return false;
    const int bytes = display::bytesPerPixel(format);
    auto* base = static_cast<uint8_t*>(locked.bits);
    for (int y = 0; y < pixels.height; ++y) {
        // The pitch is the device's row distance in bytes and may exceed the pixel data, so rows
        // are located by it and not by the width.
        uint8_t* row = base + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch);
        for (int x = 0; x < pixels.width; ++x) {
            const uint32_t encoded = encodePixel(pixels.at(x, y), format);
            if (bytes == 4) {
                // memcpy avoids assuming that the locked memory is aligned for whole-word writes.
                std::memcpy(row + 4 * x, &encoded, 4);
            } else {
                const uint16_t half = static_cast<uint16_t>(encoded);
                std::memcpy(row + 2 * x, &half, 2);
            }
        }
    }
    texture->unlockRect(levelIndex);
    return true;
}

int fullChainLength(int width, int height) {
    int levels = 1;
    // Halving the longer side rounds down just as the levels do: 256 x 64 gives 9 levels, and 5 x
    // 5 gives 3 (5, 2, 1).
    for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

}  // namespace

uint32_t encodePixel(uint32_t argb, Format format) {
    const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (format) {
        case Format::A8R8G8B8:
            return argb;
        case Format::X8R8G8B8:
            return argb & 0x00FFFFFF;
        case Format::R5G6B5:
            return (channelBits(r, 5) << 11) | (channelBits(g, 6) << 5) | channelBits(b, 5);
        case Format::A1R5G5B5:
            // One alpha bit is a threshold at 128, so a reduced block that is half keyed stays
            // opaque, while one with three keyed pixels (alpha 64) turns transparent.
            return ((a >= 128 ? 1u : 0u) << 15) | (channelBits(r, 5) << 10) |
                   (channelBits(g, 5) << 5) | channelBits(b, 5);
        case Format::A4R4G4B4:
            return (channelBits(a, 4) << 12) | (channelBits(r, 4) << 8) |
                   (channelBits(g, 4) << 4) | channelBits(b, 4);
        default:
            return 0;
    }
}

Image resizePoint(const Image& source, int width, int height) {
    if (width == source.width && height == source.height) return source;
    Image result;
    result.width = width;
    result.height = height;
    result.hasAlpha = source.hasAlpha;
    result.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // The product is taken in 64 bits so it cannot overflow. Rounding down keeps the index
        // below the source size: 5 rows reduced to 2 read rows 0 and 2.
        const int sy = static_cast<int>(static_cast<int64_t>(y) * source.height / height);
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(static_cast<int64_t>(x) * source.width / width);
            result.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                          static_cast<size_t>(x)] = source.at(sx, sy);
        }
    }
    return result;
}

int createTextureFromImage(display::Device* device, const Image& source,
                           const TextureRequest& request, display::Texture** texture,
                           std::string* error) {
    if (!device || !texture || source.width <= 0 || source.height <= 0) {
        setError(error, "nothing to load");
        return display::kInvalidCall;
    }
    // Resolved before the check, so Unknown passes as A8R8G8B8 and the later steps share the
    // format really used.
    const Format format = resolveFormat(request.format, request.colorKey);
    if (!display::isColourFormat(format)) {
        setError(error, "unsupported texture format");
        return display::kInvalidCall;
    }
    const int width = request.width > 0 ? request.width : source.width;
    const int height = request.height > 0 ? request.height : source.height;
    const int chain = fullChainLength(width, height);
    // Zero or less asks for the full chain, and larger requests are cut to it: 12 levels for 64 x
    // 64 become 7.
    const int levels = request.levels > 0 ? std::min(request.levels, chain) : chain;

    // Every level is ready before the texture exists, so a failure leaves no texture behind.
    std::vector<Image> levelPixels;
    levelPixels.push_back(resizePoint(source, width, height));
    applyColorKey(levelPixels[0], request.colorKey);
    for (int level = 1; level < levels; ++level) {
        const Image& above = levelPixels.back();
        // halveBox finishes before push_back can move the vector's storage, so the reference to
        // the level above is still valid while it is read.
        levelPixels.push_back(
            halveBox(above, std::max(1, above.width / 2), std::max(1, above.height / 2)));
    }

    display::Texture* created = nullptr;
    const int result =
        device->createTexture(width, height, levels, request.usage, format, request.pool, &created);
    if (display::failed(result) || !created) {
        setError(error, "the device could not create the texture");
        // A device that reports success but hands back no texture is turned into a failure, so
        // callers need only test the result.
        return display::failed(result) ? result : display::kFail;
    }
    // Bounded by both counts, so neither the prepared levels nor the texture is indexed past its
    // end.
    for (int level = 0; level < levels && level < created->levelCount(); ++level) {
        if (!writeLevel(created, level, levelPixels[static_cast<size_t>(level)], format)) {
            setError(error, "the texture could not be locked");
            return display::kFail;
        }
    }
    *texture = created;
    return display::kOk;
}

int loadTextureFromFile(display::Device* device, const std::string& path,
                        const TextureRequest& request, display::Texture** texture,
                        std::string* error) {
    std::vector<uint8_t> bytes;
    // No base folder is passed, so a relative path starts from the working folder.
    if (!files::readWholeFile(path, bytes)) {
        setError(error, "file not found");
        return display::kFail;
    }
    Image decoded;
    std::string reason;
    // An empty file is refused here with its own reason, since the signature test checks the size
    // before touching the data.
    if (!decodeImage(bytes.data(), bytes.size(), decoded, &reason)) {
        setError(error, reason);
        return display::kFail;
    }
    return createTextureFromImage(device, decoded, request, texture, error);
}

}  // namespace image
