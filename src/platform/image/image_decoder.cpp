#include "platform/image/image_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace image {
namespace {

// Larger pictures are refused rather than allocated: no texture of the show comes near this.
constexpr unsigned kMaxSide = 16384;

void setError(std::string* error, const std::string& reason) {
    if (error) *error = reason;
}

// libjpeg reports fatal errors through error_exit, which must not return: jump back to the
// decoder, which cleans up and fails.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jumpBack;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jumpBack, 1);
}

// Warnings (a truncated file, corrupt data) are counted and looked at after decoding.
void jpegQuietMessage(j_common_ptr, int) {}

// Decodes into rows of `pixels`, which the caller owns so that a jump back destroys nothing.
bool decodeJpegInto(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width,
                    int& height, std::string& reason) {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    std::memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.emit_message = jpegQuietMessage;
    errors.message[0] = '\0';
    if (setjmp(errors.jumpBack)) {
        reason = std::string("bad JPEG data: ") + errors.message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;  // little-endian 0xAARRGGBB words, alpha 0xFF
    jpeg_start_decompress(&info);
    if (info.output_width > kMaxSide || info.output_height > kMaxSide) {
        reason = "picture too large";
        jpeg_destroy_decompress(&info);
        return false;
    }
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            pixels.data() + static_cast<size_t>(info.output_scanline) * static_cast<size_t>(width));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    const long warnings = errors.base.num_warnings;
    jpeg_destroy_decompress(&info);
    if (warnings > 0) {
        reason = "truncated or corrupt JPEG data";
        return false;
    }
    return true;
}

bool hasPrefix(const uint8_t* data, size_t size, const uint8_t* prefix, size_t length) {
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

}  // namespace

bool decodeJpeg(const uint8_t* data, size_t size, Image& out, std::string* error) {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    std::string reason;
    if (size == 0 || !decodeJpegInto(data, size, pixels, width, height, reason)) {
        setError(error, reason.empty() ? "empty JPEG file" : reason);
        return false;
    }
    out.width = width;
    out.height = height;
    out.hasAlpha = false;
    out.pixels = std::move(pixels);
    return true;
}

bool decodePng(const uint8_t* data, size_t size, Image& out, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        setError(error, std::string("bad PNG data: ") + png.message);
        png_image_free(&png);
        return false;
    }
    if (png.width > kMaxSide || png.height > kMaxSide) {
        setError(error, "picture too large");
        png_image_free(&png);
        return false;
    }
    const bool fileHasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    std::vector<uint32_t> pixels(static_cast<size_t>(png.width) * png.height);
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        setError(error, std::string("bad PNG data: ") + png.message);
        png_image_free(&png);
        return false;
    }
    out.width = static_cast<int>(png.width);
    out.height = static_cast<int>(png.height);
    out.hasAlpha = fileHasAlpha;
    out.pixels = std::move(pixels);
    png_image_free(&png);
    return true;
}

bool decodeImage(const uint8_t* data, size_t size, Image& out, std::string* error) {
    static const uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t kJpegSignature[] = {0xFF, 0xD8};
    if (hasPrefix(data, size, kPngSignature, sizeof(kPngSignature)))
        return decodePng(data, size, out, error);
    if (hasPrefix(data, size, kJpegSignature, sizeof(kJpegSignature)))
        return decodeJpeg(data, size, out, error);
    setError(error, size == 0 ? "empty file" : "unknown picture format (not JPEG or PNG)");
    return false;
}

}  // namespace image
