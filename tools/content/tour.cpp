// The small assets of examples/tour.script: a scene of its own and a key set with the same
// layout, a colour-keyed badge, a picture with an alpha channel, a text file and a short
// sampled stream.
#include <sndfile.h>

#include <cmath>

#include "bytes.h"
#include "content.h"
#include "font.h"
#include "image.h"
#include "scene_building.h"

namespace content {

namespace {


Mesh panel() {
    Mesh m = grid({-1.5, -1.5, 0}, {3, 0, 0}, {0, 3, 0}, 4, 4, {0, 0, -1});
    m.surface = mapped(plain("TourPanel", 255, 255, 255, kFlagDoubleSided), "Planar Image Map",
                       "3d\\maps\\energy.jpg", kAxisZ, {1.5, 1.5, 1.5});
    return m;
}

// The tour's scene. `variant` 0 is the scene's own motion; 1 is the alternative motion that
// the key set lends it. Both have the same objects, surfaces and lights in the same order.
SceneDescription spinScene(int variant) {
    SceneDescription scene;
    scene.lastFrame = 200;
    scene.ambientIntensity = 0.6;
    scene.fog = true;
    scene.fogMaxDistance = 20;
    scene.fogRed = 8;
    scene.fogGreen = 30;
    scene.fogBlue = 42;
    scene.zoomFactor = 3.2;
    double direction = variant == 0 ? 1 : -1;
    scene.objects.push_back({"3d\\forms\\ring.lwo", sampled(0, 200, 25, [=](Key& k) {
                                 k.heading = direction * 360 * k.frame / 200;
                                 k.pitch = 30;
                             })});
    scene.objects.push_back({"3d\\forms\\crystal-a.lwo", sampled(0, 200, 25, [=](Key& k) {
                                 double a = direction * 2 * kPi * k.frame / 200;
                                 k.position = {3.5 * std::sin(a), variant ? 1.5 : 0, 3.5 * std::cos(a)};
                                 k.heading = 720 * k.frame / 200;
                             })});
    scene.objects.push_back({"3d\\forms\\cage.lwo", sampled(0, 200, 50, [=](Key& k) {
                                 k.heading = direction * 90 * k.frame / 200;
                                 k.scale = {0.8, 0.8, 0.8};
                             })});
    scene.objects.push_back({"tour\\panel.lwo", sampled(0, 200, 100, [=](Key& k) {
                                 k.position = {0, variant ? -2.5 : 2.8, 6};
                             })});
    SceneLight light;
    light.name = "Sun";
    light.keys = sampled(0, 200, 25, [=](Key& k) {
        double a = 2 * kPi * k.frame / 200;
        k.position = {6 * std::sin(a), 2.0 + variant * 2, 6 * std::cos(a) + 4};
    });
    light.red = 255;
    light.green = 220;
    light.blue = 170;
    light.flare = 0.4;
    scene.lights.push_back(light);
    scene.cameraKeys = sampled(0, 200, 50, [=](Key& k) {
        Vec eye{variant ? 4.0 : -3.0, 1.5, -11 + std::sin(k.frame / 200 * 2 * kPi)};
        k.position = eye;
        aimAt(k, eye, {0, 0, 2});
    });
    return scene;
}

// A round badge in four colours on pure black; the black is keyed out when it is loaded.
Image badge(const Font& font) {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            double r = std::hypot(x - 63.5, y - 63.5);
            double a = std::atan2(y - 63.5, x - 63.5);
            int quarter = static_cast<int>((a + kPi) / (kPi / 2)) % 4;
            const Rgb colours[4] = {{0.95, 0.3, 0.3}, {0.3, 0.8, 0.4}, {0.3, 0.5, 0.95}, {0.95, 0.8, 0.25}};
            if (r < 60 && r > 44) img.at(x, y) = colours[quarter];
        }
    const std::string word = "TOUR";
    int x = (128 - font.measure(word)) / 2;
    for (char c : word) {
        GlyphBitmap g = font.render(c);
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                if (g.coverage[size_t(gy) * g.width + gx] > 127) img.at(x + g.left + gx, 72 - g.top + gy) = Rgb{1, 1, 1};
        x += g.advance;
    }
    return img;
}

// A soft violet glow; its colour and its alpha fall off together, so it looks the same added
// to the frame (which weighs it by the layer's intensity) or blended by its own alpha.
bool writeGlow(const std::string& path) {
    Image img(128, 128);
    std::vector<double> alpha(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            double r = std::hypot(x - 63.5, y - 63.5) / 64;
            double v = r < 1 ? std::pow(1 - r, 2) : 0;
            img.at(x, y) = Rgb{0.8, 0.5, 1.0} * v;
            alpha[size_t(y) * 128 + x] = v;
        }
    return savePngWithAlpha(img, alpha, path);
}

// Ten seconds of a slow A minor chord, in stereo, as a WAV file.
bool writeHum(const std::string& path) {
    const int rate = 44100, frames = rate * 10;
    std::vector<short> samples(size_t(frames) * 2);
    const double notes[4] = {110.0, 220.0, 261.63, 329.63};
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        double envelope = std::min(1.0, t / 1.5) * std::min(1.0, (10 - t) / 1.5);
        double left = 0, right = 0;
        for (int n = 0; n < 4; ++n) {
            double tremolo = 0.75 + 0.25 * std::sin(2 * kPi * (0.3 + 0.1 * n) * t);
            double v = std::sin(2 * kPi * notes[n] * t) * tremolo * 0.18;
            (n % 2 ? left : right) += v;
            (n % 2 ? right : left) += v * 0.5;
        }
        samples[size_t(i) * 2] = static_cast<short>(std::lround(left * envelope * 32767));
        samples[size_t(i) * 2 + 1] = static_cast<short>(std::lround(right * envelope * 32767));
    }
    writeFile(path, Bytes{});  // creates the folder
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

const char kNotes[] =
    "THIS LINE COMES FROM A TEXT FILE LOADED BY THE SCRIPT, AND IT IS SHOWN THREE TIMES BY A REPEAT BLOCK ... \r\n";

}  // namespace

bool writeTourAssets(const std::string& root) {
    Font font;
    bool ok = font.open("Liberation Sans:bold", 30);
    ok = writeFile(assetPath(root, "tour\\panel.lwo"), encodeLwob(panel())) && ok;
    ok = writeFile(assetPath(root, "tour\\spin.lws"), encodeLwsc(spinScene(0))) && ok;
    ok = writeFile(assetPath(root, "tour\\spin-keys.lws"), encodeLwsc(spinScene(1))) && ok;
    ok = savePng(badge(font), assetPath(root, "tour\\badge.png")) && ok;
    ok = writeGlow(assetPath(root, "tour\\glow.png")) && ok;
    ok = writeFile(assetPath(root, "tour\\notes.txt"), std::string(kNotes)) && ok;
    ok = writeHum(assetPath(root, "tour\\hum.wav")) && ok;
    return ok;
}

}  // namespace content
