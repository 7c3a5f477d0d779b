/*
 * Turns a frame of packed 32-bit words into a PNG file through libpng. writeRgbPng checks the
 * pixel count, opens the file and owns every resource, while writeRows makes the encoding calls
 * and can be left early by a jump from onPngError. The caller's reason string doubles as libpng's
 * error pointer, so libpng messages and stdio messages reach the caller the same way.
 */
#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// libpng reports errors by longjmp; the message is kept for the caller.
void onPngError(png_structp png, png_const_charp message) {
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    if (reason) *reason = message;
    // libpng requires that an error handler never returns; this jump lands in writeRows, which
    // then returns false.
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The rows go through a separate function so that nothing with a destructor lives in the
// frame that setjmp returns to.
bool writeRows(png_structp png, png_infop info, std::FILE* file, int width, int height,
               const uint32_t* pixels, png_bytep row) {
    // Set before the first encoding call, because an error in any of the calls below comes back to
    // this point.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);  // quick: frames are written by the hundred
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            // The casts keep the low eight bits, so 0x00123456 becomes the bytes 0x12, 0x34, 0x56.
            row[x * 3 + 0] = static_cast<png_byte>(source[x] >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(source[x] >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(source[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool writeRgbPng(const std::string& path, int width, int height,
                 const std::vector<uint32_t>& pixels, std::string* reason) {
    if (pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        *reason = "too few pixels";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *reason = std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, reason, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    bool written = png && info && writeRows(png, info, file, width, height, pixels.data(), row.data());
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    // Closing flushes what stdio still holds, so a full disk may show only here. An earlier
    // failure keeps its own message.
    if (std::fclose(file) != 0 && written) {
        *reason = std::strerror(errno);
        written = false;
    }
    if (!written && reason->empty()) *reason = "the PNG cannot be written";
    return written;
}
