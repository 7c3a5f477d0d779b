// Object textures, the lens-flare image and the two full-screen pictures of the show.
#include <algorithm>
#include <cmath>

#include "bytes.h"
#include "content.h"
#include "font.h"
#include "image.h"

namespace content {

namespace {


// Square floor tiles, four by four, with dark grout and a little grime.
Image tiles() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            int tx = x % 64, ty = y % 64;
            bool grout = tx < 3 || ty < 3;
            double grime = fractalNoise(x / 32.0, y / 32.0, 8, 11, 4);
            double tone = 0.52 + 0.08 * (((x / 64) + (y / 64)) % 2) + 0.25 * (grime - 0.5);
            Rgb tile{tone * 0.98, tone * 0.95, tone * 0.9};
            img.at(x, y) = grout ? Rgb{0.12, 0.12, 0.13} : tile;
        }
    return img;
}

// Rough grey concrete with a blue band of station colour.
Image concrete() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double n = fractalNoise(x / 16.0, y / 16.0, 16, 23, 5);
            double streak = 0.06 * valueNoise(x / 3.0, y / 40.0, 85, 5);
            double v = 0.42 + 0.35 * (n - 0.5) + streak;
            Rgb c{v, v * 0.98, v * 0.95};
            if (y > 150 && y < 176) c = mix(c, Rgb{0.1, 0.3, 0.75}, 0.8);
            if (y == 150 || y == 175) c = Rgb{0.85, 0.85, 0.8};
            img.at(x, y) = c;
        }
    return img;
}

// An equirectangular globe: dark seas, green-gold land, a gold grid of latitudes and longitudes.
Image globeMap() {
    Image img(256, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            double land = fractalNoise(x / 32.0, y / 32.0, 8, 41, 5);
            Rgb sea{0.03, 0.12, 0.35 + 0.15 * land};
            Rgb ground = mix(Rgb{0.2, 0.45, 0.15}, Rgb{0.7, 0.6, 0.3}, std::clamp((land - 0.55) * 4, 0.0, 1.0));
            Rgb c = land > 0.53 ? ground : sea;
            if (x % 32 == 0 || y % 16 == 0) c = mix(c, Rgb{1.0, 0.8, 0.35}, 0.7);
            img.at(x, y) = c;
        }
    return img;
}

// A banded gas planet in violet and orange.
Image planet() {
    Image img(256, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            double swirl = fractalNoise(x / 32.0, y / 16.0, 8, 77, 4);
            double band = 0.5 + 0.5 * std::sin(y / 128.0 * kPi * 9 + swirl * 4);
            Rgb c = mix(Rgb{0.35, 0.12, 0.5}, Rgb{1.0, 0.55, 0.2}, band);
            img.at(x, y) = mix(c, Rgb{1, 0.95, 0.85}, std::pow(swirl, 6) * 2);
        }
    return img;
}

// Pale marble with blue-grey veins; tiles seamlessly.
Image marble() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double n = fractalNoise(x / 32.0, y / 32.0, 8, 91, 5);
            double vein = std::pow(std::fabs(std::sin((x + y) / 256.0 * kPi * 2 + n * 7)), 0.3);
            img.at(x, y) = mix(Rgb{0.25, 0.32, 0.5}, Rgb{0.92, 0.92, 0.95}, vein);
        }
    return img;
}

// Glowing plasma in cyan and magenta; tiles seamlessly.
Image energy() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double a = fractalNoise(x / 32.0, y / 32.0, 8, 131, 4);
            double b = fractalNoise(x / 64.0, y / 64.0, 4, 137, 3);
            double glow = std::pow(1 - std::fabs(a - 0.5) * 2, 4);
            img.at(x, y) = mix(Rgb{0.2, 0.9, 1.0}, Rgb{1.0, 0.25, 0.85}, b) * (0.15 + glow);
        }
    return img;
}

void drawText(Image& img, const Font& font, const std::string& text, int x, int baseline, Rgb colour,
              int spacing = 0) {
    for (char c : text) {
        GlyphBitmap g = font.render(c);
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx) {
                double cover = g.coverage[size_t(gy) * g.width + gx] / 255.0;
                img.add(x + g.left + gx, baseline - g.top + gy, colour * cover);
            }
        x += g.advance + spacing;
    }
}

int textWidth(const Font& font, const std::string& text, int spacing) {
    return font.measure(text) + spacing * (static_cast<int>(text.size()) - 1);
}

// A back-lit poster on the platform wall: a night sky over a sea, and a line name.
Image poster(const Font& big, const Font& small) {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double t = y / 255.0;
            Rgb sky = mix(Rgb{0.05, 0.05, 0.25}, Rgb{0.9, 0.35, 0.4}, std::pow(t / 0.6, 2));
            Rgb sea = mix(Rgb{0.5, 0.2, 0.35}, Rgb{0.02, 0.05, 0.15}, (t - 0.6) / 0.4);
            img.at(x, y) = t < 0.6 ? sky : sea;
        }
    img.addGlow(128, 150, 48, Rgb{1.0, 0.85, 0.5}, 0.6);
    for (int y = 158; y < 250; y += 6) img.addGlow(128, y, 30 - (y - 158) / 4.0, Rgb{0.6, 0.4, 0.2}, 1.5);
    drawText(img, big, "NIGHT", (256 - textWidth(big, "NIGHT", 4)) / 2, 62, Rgb{1, 1, 1}, 4);
    drawText(img, big, "LINE", (256 - textWidth(big, "LINE", 4)) / 2, 112, Rgb{1, 0.9, 0.6}, 4);
    drawText(img, small, "LAST TRAIN 00:42", (256 - small.measure("LAST TRAIN 00:42")) / 2, 238, Rgb{1, 1, 1});
    return img;
}

// The lens-flare image: a hot core, a warm halo, eight streaks and a faint ring; black at the edge.
Image flare() {
    const int size = 256;
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double dx = (x + 0.5 - size / 2.0) / (size / 2.0), dy = (y + 0.5 - size / 2.0) / (size / 2.0);
            double r = std::sqrt(dx * dx + dy * dy);
            if (r >= 1) continue;
            double angle = std::atan2(dy, dx);
            double edge = std::pow(1 - r, 1.5);
            double core = std::exp(-r * r * 60);
            double halo = std::exp(-r * 4.5) * 0.7;
            double streaks = std::pow(std::fabs(std::cos(angle * 4)), 60) * std::exp(-r * 3) * 0.9 +
                             std::pow(std::fabs(std::cos(angle * 4 + kPi / 4)), 120) * std::exp(-r * 5) * 0.4;
            double ring = std::exp(-std::pow((r - 0.68) / 0.03, 2)) * 0.18;
            Rgb c = Rgb{1, 1, 1} * core + Rgb{1.0, 0.75, 0.45} * halo + Rgb{0.9, 0.9, 1.0} * streaks +
                    Rgb{0.4, 0.7, 1.0} * ring;
            img.at(x, y) = c * edge;
        }
    return img;
}

// The title laid over the station: the name in warm light, a rule and a subtitle. Mostly
// black, because it is added to the scene.
Image title(const Font& big, const Font& small) {
    Image img(640, 480);
    const std::string name = "SHOWREEL";
    const int spacing = 6;
    int x = (640 - textWidth(big, name, spacing)) / 2;
    Image glow(640, 480);
    drawText(glow, big, name, x, 392, Rgb{1.0, 0.45, 0.2}, spacing);
    glow.blur(8);
    for (int y = 0; y < 480; ++y)
        for (int gx = 0; gx < 640; ++gx) img.at(gx, y) = glow.at(gx, y) * 0.8;
    // Letters shaded from pale gold at the top to rose at the baseline.
    Image letters(640, 480);
    drawText(letters, big, name, x, 392, Rgb{1, 1, 1}, spacing);
    for (int y = 0; y < 480; ++y) {
        double t = std::clamp((y - 330) / 65.0, 0.0, 1.0);
        Rgb shade = mix(Rgb{1.0, 0.92, 0.65}, Rgb{0.95, 0.35, 0.45}, t);
        for (int gx = 0; gx < 640; ++gx) img.at(gx, y) = img.at(gx, y) + shade * letters.at(gx, y).r;
    }
    for (int gx = 140; gx < 500; ++gx) {
        double fade = std::sin((gx - 140) / 360.0 * kPi);
        img.add(gx, 410, Rgb{0.9, 0.6, 0.4} * fade);
        img.add(gx, 411, Rgb{0.4, 0.25, 0.2} * fade);
    }
    const std::string subtitle = "A REAL-TIME SHOW IN TWO SCENES";
    drawText(img, small, subtitle, (640 - textWidth(small, subtitle, 3)) / 2, 438, Rgb{0.75, 0.8, 0.9}, 3);
    return img;
}

// Laid at half strength over the scene of forms: aurora curtains at the top, a violet haze
// at the bottom, a few stars; dark in the middle where the forms turn.
Image aurora() {
    Image img(640, 480);
    Random random(2718);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            double top = std::pow(std::max(0.0, 1 - y / 190.0), 1.6);
            double curtain = fractalNoise(x / 80.0, y / 400.0, 8, 301, 3);
            double folds = std::pow(0.5 + 0.5 * std::sin(x / 640.0 * kPi * 6 + curtain * 9), 3);
            Rgb green = Rgb{0.15, 0.9, 0.55} * (top * folds * 0.9);
            Rgb fringe = Rgb{0.6, 0.2, 0.9} * (std::pow(std::max(0.0, 1 - y / 120.0), 3) * folds * 0.5);
            double bottom = std::pow(std::max(0.0, (y - 330) / 150.0), 2);
            Rgb haze = Rgb{0.35, 0.1, 0.45} * (bottom * (0.6 + 0.4 * curtain));
            img.at(x, y) = green + fringe + haze;
        }
    for (int i = 0; i < 140; ++i) {
        double sx = random.range(0, 640), sy = random.range(0, 480), b = random.range(0.2, 0.9);
        img.addGlow(sx, sy, 2.2, Rgb{b, b, b * 1.1}, 1.0);
    }
    return img;
}

}  // namespace

bool writePictures(const std::string& root) {
    Font big, small, posterBig, posterSmall;
    bool ok = big.open("Liberation Sans:bold", 76) && small.open("Liberation Sans", 20) &&
              posterBig.open("Liberation Sans:bold", 48) && posterSmall.open("Liberation Sans:bold", 16);
    ok = saveJpeg(tiles(), assetPath(root, "3d\\maps\\tiles.jpg")) && ok;
    ok = saveJpeg(concrete(), assetPath(root, "3d\\maps\\concrete.jpg")) && ok;
    ok = saveJpeg(globeMap(), assetPath(root, "3d\\maps\\globe.jpg")) && ok;
    ok = saveJpeg(planet(), assetPath(root, "3d\\maps\\planet.jpg")) && ok;
    ok = saveJpeg(marble(), assetPath(root, "3d\\maps\\marble.jpg")) && ok;
    ok = saveJpeg(energy(), assetPath(root, "3d\\maps\\energy.jpg")) && ok;
    ok = saveJpeg(poster(posterBig, posterSmall), assetPath(root, "3d\\maps\\poster.jpg")) && ok;
    ok = saveJpeg(flare(), assetPath(root, "data\\lens.jpg")) && ok;
    ok = saveJpeg(title(big, small), assetPath(root, "2d\\title.jpg")) && ok;
    ok = saveJpeg(aurora(), assetPath(root, "2d\\aurora.jpg")) && ok;
    return ok;
}

}  // namespace content
