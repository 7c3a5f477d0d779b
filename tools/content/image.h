#pragma once
// Pictures in floating point (0..1 per channel) and writing them as JPEG or PNG.

#include <string>
#include <vector>

namespace content {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }

class Image {
public:
    Image(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height) {}
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb& at(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
    const Rgb& at(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
    void add(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) at(x, y) = at(x, y) + c;
    }
    // Adds a soft round glow: colour × falloff(distance / radius).
    void addGlow(double cx, double cy, double radius, Rgb colour, double power = 2.0);
    // Blurs the picture with a box filter run three times (close to a Gaussian).
    void blur(int radius);

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

bool saveJpeg(const Image& image, const std::string& path, int quality = 92);
bool savePng(const Image& image, const std::string& path);
// A PNG with an alpha channel; `alpha` holds one value in [0, 1] per pixel, row by row.
bool savePngWithAlpha(const Image& image, const std::vector<double>& alpha, const std::string& path);

// Smooth value noise in [0, 1], tiling with the given period (in lattice cells).
double valueNoise(double x, double y, int period, unsigned seed);
// Several octaves of value noise, in [0, 1].
double fractalNoise(double x, double y, int period, unsigned seed, int octaves);

}  // namespace content
