#pragma once
// Pictures in formats the player does not read (BMP, TGA, GIF, TIFF and the others SDL_image
// decodes), and raw texels held inside a source file, as PNG files: RGB when the picture is
// opaque, RGBA when it has transparency.

#include <cstdint>
#include <string>

#include "bytes.h"

namespace convert {

// True for the formats the player reads as they are (PNG and JPEG), by file extension or
// format hint, with or without the dot.
bool isPlayerPictureFormat(std::string extension);

// A picture file's bytes as a PNG; formatHint (an extension such as "tga", may be empty)
// names formats that carry no signature. False with *error (one line).
bool pictureToPng(const uint8_t* data, size_t size, const std::string& formatHint, content::Bytes& png,
                  std::string& error);
bool pictureFileToPng(const std::string& path, content::Bytes& png, std::string& error);

// Texels of 4 bytes each in the order blue, green, red, alpha, row after row from the top.
bool bgraTexelsToPng(const uint8_t* texels, unsigned width, unsigned height, content::Bytes& png,
                     std::string& error);

}  // namespace convert
