/*
 * Decodes pictures with SDL_image, or wraps raw texels, and encodes them as PNG in memory.
 * pictureFileToPng reads a file and passes its bytes to pictureToPng; that function and
 * bgraTexelsToPng each make a surface and end in savePng, which picks RGB or RGBA and writes
 * through a small stream over a byte buffer. Failures return false with a message, and the output
 * buffer is replaced only on success.
 */
#include "picture_conversion.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>

#include <SDL.h>
#include <SDL_image.h>

namespace convert {

namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

std::string lower(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 127 can have.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string lastError(const char* fallback) {
    const std::string text = SDL_GetError();
    // The text is cut at the first line break so that the message stays on one line.
    return text.empty() ? fallback : text.substr(0, text.find_first_of("\r\n"));
}

// SDL_image's name for the format of an extension ("tga" -> "TGA", "tiff" -> "TIF").
std::string sdlTypeOf(const std::string& hint) {
    // The case is folded first so that the comparisons below also match hints such as ".JPEG",
    // which becomes "JPG".
    std::string type = lower(hint);
    if (!type.empty() && type[0] == '.') type.erase(0, 1);
    if (type == "tiff") type = "tif";
    if (type == "jpeg") type = "jpg";
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return type;
}

// A write-only stream that appends to a byte buffer.
size_t SDLCALL appendBytes(SDL_RWops* stream, const void* data, size_t size, size_t count) {
    auto* out = static_cast<content::Bytes*>(stream->hidden.unknown.data1);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size * count);
    // SDL expects the number of objects written, not of bytes.
    return count;
}
size_t SDLCALL readNothing(SDL_RWops*, void*, size_t, size_t) { return 0; }
Sint64 SDLCALL bufferSize(SDL_RWops* stream) {
    return static_cast<Sint64>(static_cast<content::Bytes*>(stream->hidden.unknown.data1)->size());
}
Sint64 SDLCALL tellOnly(SDL_RWops* stream, Sint64 offset, int whence) {
    // Data is only appended, so the position equals the size. A zero offset from the current
    // position or the end is answered with it; a real seek is refused.
    if (offset != 0 || whence == RW_SEEK_SET) return -1;
    return bufferSize(stream);
}
int SDLCALL closeNothing(SDL_RWops*) { return 0; }

bool isOpaque(const SDL_Surface& rgba) {
    for (int y = 0; y < rgba.h; ++y) {
        // Rows are stepped by pitch, since a surface may pad them beyond w * 4 bytes. In RGBA32
        // the alpha is the fourth byte on either byte order.
        const auto* row = static_cast<const uint8_t*>(rgba.pixels) + static_cast<size_t>(y) * rgba.pitch;
        for (int x = 0; x < rgba.w; ++x)
            if (row[x * 4 + 3] != 0xFF) return false;
    }
    return true;
}

// Any surface as an RGB PNG, or RGBA when some pixel is not opaque.
bool savePng(SDL_Surface& picture, content::Bytes& png, std::string& error) {
    // A single known layout lets isOpaque read the alpha directly, whatever format was decoded,
    // palettes included.
    Surface rgba(SDL_ConvertSurfaceFormat(&picture, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        error = lastError("the picture cannot be converted");
        return false;
    }
    // Stays null when some pixel is not opaque, and the RGBA surface is then written instead.
    Surface rgb;
    if (isOpaque(*rgba)) {
        rgb.reset(SDL_ConvertSurfaceFormat(rgba.get(), SDL_PIXELFORMAT_RGB24, 0));
        if (!rgb) {
            error = lastError("the picture cannot be converted");
            return false;
        }
    }
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) {
        error = "out of memory";
        return false;
    }
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->size = bufferSize;
    stream->seek = tellOnly;
    stream->read = readNothing;
    stream->write = appendBytes;
    stream->close = closeNothing;
    content::Bytes out;
    // The callbacks find the buffer through this pointer, so out must live until the encoder has
    // finished.
    stream->hidden.unknown.data1 = &out;
    // The final 0 leaves the stream open; it is released once, by SDL_FreeRW below.
    const int result = IMG_SavePNG_RW(rgb ? rgb.get() : rgba.get(), stream, 0);
    SDL_FreeRW(stream);
    if (result != 0 || out.empty()) {
        error = lastError("the PNG cannot be written");
        return false;
    }
    png = std::move(out);
    return true;
}

Surface load(const uint8_t* data, size_t size, const char* type) {
    // The stream reads the caller's memory without copying it, so data must stay valid until the
    // decoder returns.
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!stream) return nullptr;
    // The 1 makes SDL_image close the stream, also when decoding fails.
    return Surface(IMG_LoadTyped_RW(stream, 1, type));
}

}  // namespace

bool isPlayerPictureFormat(std::string extension) {
    extension = lower(extension);
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    return extension == "png" || extension == "jpg" || extension == "jpeg";
}

bool pictureToPng(const uint8_t* data, size_t size, const std::string& formatHint, content::Bytes& png,
                  std::string& error) {
    // The upper bound keeps the size within the int that load casts it to.
    if (size == 0 || size > static_cast<size_t>(SDL_MAX_SINT32)) {
        error = size == 0 ? "the picture is empty" : "the picture is too large";
        return false;
    }
    // Clears any older message, so that lastError reports this attempt or the fallback text.
    SDL_ClearError();
    // Formats without a signature (TGA) are found only by name; the others by their bytes.
    const std::string type = sdlTypeOf(formatHint);
    Surface picture = type.empty() ? nullptr : load(data, size, type.c_str());
    // A wrong or unknown hint is not final: the second attempt opens its own stream at the first
    // byte and goes by content.
    if (!picture) picture = load(data, size, nullptr);
    if (!picture) {
        error = "not a picture that can be read (" + lastError("unknown format") + ")";
        return false;
    }
    return savePng(*picture, png, error);
}

bool pictureFileToPng(const std::string& path, content::Bytes& png, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    const content::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Searching for a dot or slash together ignores dots in folder names: "maps/wood.tga" gives
    // "tga", "maps.old/wood" gives an empty hint.
    const size_t dot = path.find_last_of("./");
    const std::string extension = dot != std::string::npos && path[dot] == '.' ? path.substr(dot + 1) : "";
    return pictureToPng(bytes.data(), bytes.size(), extension, png, error);
}

bool bgraTexelsToPng(const uint8_t* texels, unsigned width, unsigned height, content::Bytes& png,
                     std::string& error) {
    // The limit also keeps the row length within an int: 32768 * 4 is 131072 bytes.
    if (width == 0 || height == 0 || width > 32768 || height > 32768) {
        error = "the picture's size " + std::to_string(width) + " x " + std::to_string(height) + " is not usable";
        return false;
    }
    SDL_ClearError();
    // The surface borrows the texels, which must hold width * height * 4 bytes; the const_cast is
    // tolerable because savePng only reads from it. Freeing the surface leaves them alone.
    Surface picture(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(texels), static_cast<int>(width),
                                                       static_cast<int>(height), 32, static_cast<int>(width * 4),
                                                       SDL_PIXELFORMAT_BGRA32));
    if (!picture) {
        error = lastError("the picture cannot be converted");
        return false;
    }
    return savePng(*picture, png, error);
}

}  // namespace convert
