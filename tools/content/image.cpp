/*
 * Turns pictures held as floating-point pixels into 8-bit JPEG and PNG files, and supplies the
 * glow, blur and tiling noise used to paint them. Every saver flattens its picture through
 * packedRows, so sums above 1 left by addGlow survive in memory and are clipped only on saving.
 * Files are opened through openForWriting, which creates the parent folders first. The noise
 * depends on nothing but its arguments, so equal calls give equal pictures.
 */
#include "image.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace content {

namespace {

// Clamping comes first because converting an out-of-range double to uint8_t is undefined. Adding
// 0.5 rounds to the nearest step: 0.5 becomes 128, and 1.0 gives 255.5, cut to 255.
uint8_t toByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

// Rows follow each other without padding, so row y starts at y * width * 3; both writers step
// through the data on that assumption.
std::vector<uint8_t> packedRows(const Image& image) {
    std::vector<uint8_t> data(size_t(image.width()) * image.height() * 3);
    size_t i = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const Rgb& c = image.at(x, y);
            data[i++] = toByte(c.r);
            data[i++] = toByte(c.g);
            data[i++] = toByte(c.b);
        }
    return data;
}

std::FILE* openForWriting(const std::string& path) {
    // Passing an error code keeps create_directories from throwing; if the folder cannot be made,
    // the fopen below fails and reports it.
    std::error_code error;
    std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::fprintf(stderr, "showreel-content: cannot write %s\n", path.c_str());
    return file;
}

// Slides a window of 2r + 1 pixels along each row, so the cost per pixel does not grow with r.
// Clamped indices repeat the edge pixel beyond both ends. With r = 1 the row 3 0 0 becomes 2 1 0.
void boxBlurRows(std::vector<Rgb>& px, int w, int h, int r) {
    std::vector<Rgb> line(w);
    for (int y = 0; y < h; ++y) {
        Rgb sum;
        for (int x = -r; x <= r; ++x) sum = sum + px[size_t(y) * w + std::clamp(x, 0, w - 1)];
        // Results go to a separate line because the window still has to subtract the unblurred
        // pixels it leaves behind.
        for (int x = 0; x < w; ++x) {
            line[x] = sum * (1.0 / (2 * r + 1));
            sum = sum + px[size_t(y) * w + std::clamp(x + r + 1, 0, w - 1)] + px[size_t(y) * w + std::clamp(x - r, 0, w - 1)] * -1.0;
        }
        std::copy(line.begin(), line.end(), px.begin() + size_t(y) * w);
    }
}

double hashNoise(int x, int y, unsigned seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    // Unsigned arithmetic wraps by definition, so the mixing is the same on each platform. The low
    // 24 bits divided by 2^24 give a value from 0 up to, but not including, 1.
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / double(0x1000000);
}

}  // namespace

void Image::addGlow(double cx, double cy, double radius, Rgb colour, double power) {
    // The box is cut to the picture, so the centre may lie outside it. It may be a pixel too
    // large; the d < 1 test below decides what is lit.
    int x0 = std::max(0, int(cx - radius)), x1 = std::min(width_ - 1, int(cx + radius) + 1);
    int y0 = std::max(0, int(cy - radius)), y1 = std::min(height_ - 1, int(cy + radius) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Distances are taken from pixel centres. With power 2, a pixel halfway out gets a
            // quarter of the colour.
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
            if (d < 1) at(x, y) = at(x, y) + colour * std::pow(1 - d, power);
        }
}

void Image::blur(int radius) {
    if (radius <= 0) return;
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurRows(pixels_, width_, height_, radius);
        // Columns: transpose, blur the rows, transpose back.
        std::vector<Rgb> t(pixels_.size());
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) t[size_t(x) * height_ + y] = pixels_[size_t(y) * width_ + x];
        // Width and height change places because t is the transposed picture.
        boxBlurRows(t, height_, width_, radius);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) pixels_[size_t(y) * width_ + x] = t[size_t(x) * height_ + y];
    }
}

bool saveJpeg(const Image& image, const std::string& path, int quality) {
    std::FILE* file = openForWriting(path);
    if (!file) return false;
    std::vector<uint8_t> data = packedRows(image);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = image.width();
    info.image_height = image.height();
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; they also reset the quality,
    // so that is set after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The library advances next_scanline with each row it accepts, which ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = data.data() + size_t(info.next_scanline) * image.width() * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

namespace {

bool writePng(int width, int height, int channels, const std::vector<uint8_t>& data, const std::string& path) {
    std::FILE* file = openForWriting(path);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports a later error by jumping back to this setjmp, which then returns non-zero and
    // takes the clean-up branch.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, data.data() + size_t(y) * width * channels);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show up only here.
    return std::fclose(file) == 0;
}

}  // namespace

bool savePng(const Image& image, const std::string& path) {
    return writePng(image.width(), image.height(), 3, packedRows(image), path);
}

bool savePngWithAlpha(const Image& image, const std::vector<double>& alpha, const std::string& path) {
    std::vector<uint8_t> rgb = packedRows(image);
    std::vector<uint8_t> data(size_t(image.width()) * image.height() * 4);
    for (size_t i = 0; i < size_t(image.width()) * image.height(); ++i) {
        for (int c = 0; c < 3; ++c) data[i * 4 + c] = rgb[i * 3 + c];
        // Pixels beyond the end of a short alpha list become opaque.
        data[i * 4 + 3] = toByte(i < alpha.size() ? alpha[i] : 1.0);
    }
    return writePng(image.width(), image.height(), 4, data, path);
}

double valueNoise(double x, double y, int period, unsigned seed) {
    // floor, not a plain cast, keeps fx and fy in [0, 1) for negative coordinates: -0.25 lies in
    // cell -1 with fraction 0.75.
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    double fx = x - xi, fy = y - yi;
    // The period must be positive. Adding it before the second remainder brings negatives into
    // range: with period 4, -1 becomes 3, and cell 3 blends into cell 0, which closes the tile.
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    double a = hashNoise(wrap(xi), wrap(yi), seed), b = hashNoise(wrap(xi + 1), wrap(yi), seed);
    double c = hashNoise(wrap(xi), wrap(yi + 1), seed), d = hashNoise(wrap(xi + 1), wrap(yi + 1), seed);
    double top = a + (b - a) * s(fx), bottom = c + (d - c) * s(fx);
    return top + (bottom - top) * s(fy);
}

// The period doubles along with the coordinates, so each octave still repeats over the original
// tile. Dividing by the summed amplitudes (1.75 for three octaves) keeps the result in range; at
// least one octave is needed, or this is 0 / 0.
double fractalNoise(double x, double y, int period, unsigned seed, int octaves) {
    double sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * valueNoise(x, y, period, seed + o * 101);
        weight += amplitude;
        x *= 2;
        y *= 2;
        period *= 2;
        amplitude *= 0.5;
    }
    return sum / weight;
}

}  // namespace content
