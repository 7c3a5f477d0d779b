// Writes small PNG and JPEG files for tests, with libpng and libjpeg, into a temporary folder.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace testpictures {

// The picture tests' files go to showreel-pictures-XXXXXX folders.
class TempFolder : public testsupport::TempFolder {
public:
    // The prefix is all that differs from the shared folder class; making and removing the folder
    // is left to the base.
    TempFolder() : testsupport::TempFolder("showreel-pictures-") {}
};

// A PNG in any of libpng's layouts: rows holds the packed sample bytes of each row as the
// file stores them (16-bit samples big-endian); palette entries are RGB, trns the alpha of
// the first palette entries.
struct PngSpec {
    // The defaults describe a single 8-bit RGB pixel, but rows starts empty, so the caller must
    // still fill it. rows needs height entries, because writePng hands libpng one pointer per
    // entry and libpng reads height of them.
    int width = 1;
    int height = 1;
    // The colour type and bit depth must be a pair PNG allows: palette pictures take 1, 2, 4 or 8
    // bits, RGB takes 8 or 16. libpng rejects other pairs and writePng then returns false.
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    // rows keeps its plain top-to-bottom order when this is set; png_write_image picks the pixels
    // of each Adam7 pass itself.
    bool interlaced = false;
    // Each row must reach the packed width rounded up to whole bytes: 2 pixels of 16-bit RGB take
    // 12 bytes, 5 pixels of 1-bit grey take 1.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;
    // Palette entries beyond the end of this list are opaque.
    std::vector<uint8_t> trns;
};

// Returns false when the file cannot be opened or libpng reports an error; in the second case a
// partly written file can remain at path.
inline bool writePng(const std::string& path, const PngSpec& layout) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns non-zero. The jump
    // target must be set before the calls below, since any of them may fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
                 static_cast<png_uint_32>(layout.height), layout.bitDepth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and its alpha must be set before png_write_info, which writes the chunks that
    // precede the pixels.
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    if (!layout.trns.empty())
        png_set_tRNS(png, info, layout.trns.data(), static_cast<int>(layout.trns.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> rowPointers;
    // png_write_image wants pointers to mutable bytes while layout is const, hence the copy.
    // rowPointers points into it, so it must stay unchanged until the image is written.
    std::vector<std::vector<uint8_t>> rows = layout.rows;
    for (auto& row : rows) rowPointers.push_back(row.data());
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// An 8-bit RGB or RGBA PNG from 0xAARRGGBB words.
inline bool writeArgbPng(const std::string& path, int width, int height,
                         const std::vector<uint32_t>& argb, bool withAlpha) {
    // argb holds the pixels row by row from the top and needs at least width * height words.
    PngSpec layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = argb[static_cast<size_t>(y * width + x)];
            // PNG stores red first, so the word is taken apart from its middle: 0x80FF4020 becomes
            // FF 40 20, then 80 when alpha is kept.
            row.push_back(static_cast<uint8_t>(p >> 16));
            row.push_back(static_cast<uint8_t>(p >> 8));
            row.push_back(static_cast<uint8_t>(p));
            if (withAlpha) row.push_back(static_cast<uint8_t>(p >> 24));
        }
        layout.rows.push_back(row);
    }
    return writePng(path, layout);
}

// A JPEG from 0x00RRGGBB words (or grey levels when grey is set), at the given quality.
inline std::vector<uint8_t> encodeJpeg(int width, int height, const std::vector<uint32_t>& rgb,
                                       bool grey = false, int quality = 100) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager must be in place before jpeg_create_compress, which can already report
    // errors. The standard one ends the process on a fatal error, so callers get no failure
    // result.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // With a null pointer and zero size libjpeg allocates the output buffer itself and enlarges it
    // as needed.
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after because
    // this call would reset it.
    jpeg_set_defaults(&info);
    // Even quality 100 loses a little to rounding, and RGB input also has its colour halved in
    // resolution by default, so tests should compare decoded pixels with a tolerance.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row;
    for (int y = 0; y < height; ++y) {
        row.clear();
        for (int x = 0; x < width; ++x) {
            const uint32_t p = rgb[static_cast<size_t>(y * width + x)];
            if (grey) {
                // Only the low byte counts for grey: 0x0000007F gives level 127.
                row.push_back(static_cast<uint8_t>(p));
            } else {
                row.push_back(static_cast<uint8_t>(p >> 16));
                row.push_back(static_cast<uint8_t>(p >> 8));
                row.push_back(static_cast<uint8_t>(p));
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    // Finishing flushes the last data and sets memory and size, so the bytes can be copied only
    // after it.
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(memory, memory + size);
    jpeg_destroy_compress(&info);
    // The buffer belongs to the caller; destroying the compressor does not release it.
    std::free(memory);
    return bytes;
}

// Replaces an existing file. A failed open also makes the result false, since the stream stays in
// its failed state.
inline bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testpictures
