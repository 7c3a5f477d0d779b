// Shared pieces of the director tests: a temporary folder with small files written by the
// test, PNG pictures, a real device made the way the player makes it, and scenes made in
// memory whose only drawing is the clear to their fog colour.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/device_setup.h"
#include "app/display_settings.h"
#include "app/show.h"
#include "assets/scene.h"
#include "director/demo.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

namespace directortest {

// The director tests' files go to showreel-director-XXXXXX folders.
class TempFolder : public testsupport::TempFolder {
public:
    TempFolder() : testsupport::TempFolder("showreel-director-") {}
};

// An 8-bit RGBA PNG; pixels are 0xAARRGGBB, row by row.
inline bool writePng(const std::string& path, int width, int height,
                     const std::vector<uint32_t>& pixels) {
    return testpictures::writeArgbPng(path, width, height, pixels, /*withAlpha=*/true);
}

inline int red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
inline int green(uint32_t argb) { return static_cast<int>((argb >> 8) & 0xFF); }
inline int blue(uint32_t argb) { return static_cast<int>(argb & 0xFF); }
inline int alpha(uint32_t argb) { return static_cast<int>(argb >> 24); }

// A Demo on the player's device and batches, at a chosen screen size.
class Stage {
public:
    explicit Stage(int width = 640, int height = 480) {
        DisplaySettings settings;
        settings.width = width;
        settings.height = height;
        made_ = display::succeeded(createDevice(nullptr, settings));
        surroundings.device = currentDevice();
        surroundings.width = width;
        surroundings.height = height;
        surroundings.primaryBatch = &primaryBatch;
        surroundings.secondaryBatch = &secondaryBatch;
    }
    ~Stage() {
        demo.reset();
        scenes_.clear();
        releaseDevice();
    }

    bool deviceMade() const { return made_; }
    display::Device* device() { return surroundings.device; }

    // Runs init on script; the Demo's own failure line is kept in loadFailure.
    bool start(const std::string& script) {
        demo->setScript(script);
        demo->device = surroundings.device;
        demo->width = surroundings.width;
        demo->height = surroundings.height;
        demo->primaryBatch = surroundings.primaryBatch;
        demo->secondaryBatch = surroundings.secondaryBatch;
        if (surroundings.device) demo->depthFormat = surroundings.device->options().depthFormat;
        return demo->init();
    }

    // A scene with nothing in it: rendering it clears the frame to colour.
    Scene* addScene(const std::string& name, uint32_t colour) {
        auto scene = std::make_unique<Scene>();
        scene->name = name;
        scene->fogColour = colour;
        scene->device = surroundings.device;
        scene->primaryBatch = surroundings.primaryBatch;
        scene->secondaryBatch = surroundings.secondaryBatch;
        scene->screenWidth = surroundings.width;
        scene->screenHeight = surroundings.height;
        Scene* raw = scene.get();
        demo->scenes.append(raw);
        scenes_.push_back(std::move(scene));
        return raw;
    }

    uint32_t pixel(int x, int y) {
        display::Surface* back = nullptr;
        if (display::failed(device()->getBackBuffer(&back)) || !back) return 0xDEADBEEF;
        return back->readPixel(x, y);
    }
    void fillBackBuffer(uint32_t colour) {
        device()->clear(display::kClearTarget | display::kClearZBuffer, colour, 1.0f, 0);
    }

    ShowSurroundings surroundings;
    std::unique_ptr<Demo> demo = std::make_unique<Demo>();

private:
    bool made_ = false;
    std::vector<std::unique_ptr<Scene>> scenes_;
};

}  // namespace directortest

namespace directortest {

// A tiny LWOB object: one triangle on surface "Paint" of the given colour, written in both
// windings so that it shows from either side. Points are in file units.
inline std::string lwobTriangle(const float points[9], uint8_t r, uint8_t g, uint8_t b) {
    auto u32 = [](std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
    };
    auto u16 = [](std::string& s, uint16_t v) {
        s.push_back(static_cast<char>(v >> 8));
        s.push_back(static_cast<char>(v));
    };
    auto chunk = [&](std::string& out, const char* tag, const std::string& data) {
        out += tag;
        u32(out, static_cast<uint32_t>(data.size()));
        out += data;
        if (data.size() % 2) out.push_back('\0');
    };
    std::string pnts;
    for (int i = 0; i < 9; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &points[i], 4);
        u32(pnts, bits);
    }
    const std::string surfaceName("Paint\0", 6);
    std::string pols;
    const uint16_t windings[2][3] = {{0, 1, 2}, {0, 2, 1}};
    for (const auto& winding : windings) {
        u16(pols, 3);
        for (uint16_t index : winding) u16(pols, index);
        u16(pols, 1);
    }
    std::string surf = surfaceName + "COLR";
    u16(surf, 4);
    surf.push_back(static_cast<char>(r));
    surf.push_back(static_cast<char>(g));
    surf.push_back(static_cast<char>(b));
    surf.push_back('\0');
    std::string body = "LWOB";
    chunk(body, "PNTS", pnts);
    chunk(body, "SRFS", surfaceName);
    chunk(body, "POLS", pols);
    chunk(body, "SURF", surf);
    std::string file = "FORM";
    u32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// A scene file with the given objects standing still at the origin, white ambient light at
// full intensity, one black light that adds nothing, a camera at the origin looking along +z, and no fog.
inline std::string lwsScene(const std::vector<std::string>& objectPaths, int lastFrame = 60) {
    const std::string still = "  9\n  1\n  0 0 0 0 0 0 1 1 1 0 0 0 0 0\nEndBehavior 1\n";
    std::string text = "LWSC\n1\n\nFirstFrame 1\nLastFrame " + std::to_string(lastFrame) +
                       "\nFrameStep 1\n\n";
    for (const std::string& path : objectPaths)
        text += "LoadObject " + path + "\nObjectMotion (unnamed)\n" + still + "\n";
    text += "AmbientColor 255 255 255\nAmbIntensity 1.0\n\n";
    text += "AddLight\nLightName Light\nShowLight 1 7\nLightMotion (unnamed)\n" + still +
            "LightColor 0 0 0\nLgtIntensity 0.0\nLightType 0\nShadowType 1\n\n";
    text += "ShowCamera 1 7\nCameraMotion (unnamed)\n" + still + "ZoomFactor 3.2\n\n";
    text += "FogType 0\n";
    return text;
}

}  // namespace directortest
