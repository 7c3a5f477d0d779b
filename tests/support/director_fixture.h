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

#include "stage/show_stage.h"
#include "stage/display_settings.h"
#include "stage/show.h"
#include "assets/scene.h"
#include "director/demo.h"
#include "support/lightwave_files.h"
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
        stage_ = ShowStage::create(settings, display::Format::X8R8G8B8);
        made_ = stage_ != nullptr;
        if (stage_) surroundings = stage_->surroundings(nullptr);
    }
    ~Stage() {
        demo.reset();
        scenes_.clear();
        stage_.reset();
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
    std::unique_ptr<ShowStage> stage_;
    bool made_ = false;
    std::vector<std::unique_ptr<Scene>> scenes_;
};

}  // namespace directortest

namespace directortest {

// A tiny LWOB object: one triangle on surface "Paint" of the given colour, written in both
// windings so that it shows from either side. Points are in file units.
inline std::string lwobTriangle(const float points[9], uint8_t r, uint8_t g, uint8_t b) {
    return testsupport::lwobPainted(std::vector<float>(points, points + 9), {{0, 1, 2}, {0, 2, 1}},
                                    r, g, b);
}

// A scene file with the given objects standing still at the origin, white ambient light at
// full intensity, one black light that adds nothing, a camera at the origin looking along +z, and no fog.
inline std::string lwsScene(const std::vector<std::string>& objectPaths, int lastFrame = 60) {
    std::vector<testsupport::StillObject> objects;
    for (const std::string& path : objectPaths) objects.push_back({path});
    return testsupport::lwsStillScene(objects, lastFrame);
}

}  // namespace directortest
