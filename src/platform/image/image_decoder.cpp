#include "platform/image/image_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace image {
namespace {

// Larger pictures are refused before their pixels are allocated: a damaged or hostile header
// must not ask for gigabytes. No texture of the show comes near this size.
constexpr unsigned kMaxSide = 8192;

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

// Warnings (a truncated file, corrupt data) are counted, not printed, and looked at after
// decoding; trace messages are dropped.
void jpegCountWarning(j_common_ptr info, int level) {
    if (level < 0) ++info->err->num_warnings;
}

// Decodes into rows of `pixels`, which the caller owns so that a jump back destroys nothing.
bool decodeJpegInto(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width,
                    int& height, std::string& reason) {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    std::memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.emit_message = jpegCountWarning;
    errors.message[0] = '\0';
    if (setjmp(errors.jumpBack)) {
        reason = std::string("bad JPEG data: ") + errors.message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.image_width > kMaxSide || info.image_height > kMaxSide) {
        reason = "picture too large";
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGRA;  // little-endian 0xAARRGGBB words, alpha 0xFF
    jpeg_start_decompress(&info);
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

// libpng reads the file through this bounded cursor; reading past the end is an error.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void pngRead(png_structp png, png_bytep target, size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) png_error(png, "unexpected end of file");
    std::memcpy(target, source->data + source->offset, length);
    source->offset += length;
}

void pngFatal(png_structp png, png_const_charp message) {
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    if (reason) *reason = std::string("bad PNG data: ") + message;
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Every PNG layout (grey, palette, RGB, with or without alpha or a transparency chunk, 1 to
// 16 bits, interlaced or not) becomes 8-bit B, G, R, A bytes: 0xAARRGGBB words. Samples are
// taken as stored: no gamma conversion, 16-bit samples rounded to 8 bits.
// Everything changed after setjmp lives in the caller's frame, so a jump back leaves it intact.
bool decodePngInto(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels,
                   std::vector<png_bytep>& rows, int& width, int& height, bool& hasAlpha,
                   std::string& reason) {
    PngSource source{data, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reason, pngFatal, pngWarning);
    if (!png) {
        reason = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        if (reason.empty()) reason = "bad PNG data";
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, pngRead);
    png_read_info(png, info);
    const png_uint_32 fileWidth = png_get_image_width(png, info);
    const png_uint_32 fileHeight = png_get_image_height(png, info);
    if (fileWidth > kMaxSide || fileHeight > kMaxSide) png_error(png, "picture too large");
    const int colourType = png_get_color_type(png, info);
    hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);

    png_set_expand(png);  // palette to RGB, low-bit grey to 8 bits, transparency to alpha
    png_set_scale_16(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(fileWidth) * 4)
        png_error(png, "unexpected row layout");

    pixels.assign(static_cast<size_t>(fileWidth) * fileHeight, 0);
    rows.resize(fileHeight);
    for (png_uint_32 y = 0; y < fileHeight; ++y)
        rows[y] = reinterpret_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * fileWidth);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    width = static_cast<int>(fileWidth);
    height = static_cast<int>(fileHeight);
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
    std::vector<uint32_t> pixels;
    std::vector<png_bytep> rows;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::string reason;
    if (!decodePngInto(data, size, pixels, rows, width, height, hasAlpha, reason)) {
        setError(error, reason);
        return false;
    }
    out.width = width;
    out.height = height;
    out.hasAlpha = hasAlpha;
    out.pixels = std::move(pixels);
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
