// Writing a frame as an 8-bit RGB PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// pixels are 0x00RRGGBB words, row by row, width x height of them. False (with *reason)
// when the file cannot be written.
bool writeRgbPng(const std::string& path, int width, int height,
                 const std::vector<uint32_t>& pixels, std::string* reason);
