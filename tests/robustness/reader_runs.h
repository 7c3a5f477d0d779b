// Runs one input through one reader the way the player would, inside a scratch working folder
// that holds the small files the input may name, and tells what came of it: loaded, or failed
// with the reader's message. Shared by the malformed-input table and the regression replay.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/director_fixture.h"
#include "assets/object_reader.h"
#include "assets/scene.h"
#include "geometry/camera.h"
#include "geometry/scene_object.h"
#include "overlay/key_map.h"
#include "pictures/picture.h"
#include "platform/display/device.h"
#include "platform/image/image_decoder.h"
#include "small_files.h"

namespace robustness {

using Bytes = std::vector<uint8_t>;

struct Outcome {
    bool loaded = false;
    std::string message;  // the reader's failure message; empty when loaded
};

// Expects what the player needs of every failed load: a message, on one line.
inline void expectCleanOutcome(const Outcome& outcome, const std::string& expectedStart) {
    if (outcome.loaded) return;
    EXPECT_FALSE(outcome.message.empty());
    EXPECT_EQ(outcome.message.find('\n'), std::string::npos) << outcome.message;
    EXPECT_EQ(outcome.message.rfind(expectedStart, 0), 0u) << outcome.message;
}

// A fresh working folder holding the small files (a.lwo, a.lws, t.png, p.png, m.txt,
// t.txt); the previous working folder comes back when it ends.
class ScratchFolder {
public:
    ScratchFolder() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder_.file(""));
        writeFile("a.lwo", smallfiles::object());
        writeText("a.lws", smallfiles::scene());
        writeFile("t.png", smallfiles::png());
        writeFile("p.png", smallfiles::png());
        writeText("m.txt", smallfiles::keyMap());
        writeText("t.txt", "HELLO\r\n");
    }
    ~ScratchFolder() { std::filesystem::current_path(previous_); }

    void writeFile(const std::string& name, const Bytes& bytes) const {
        folder_.write(name, std::string(bytes.begin(), bytes.end()));
    }
    void writeText(const std::string& name, const std::string& text) const {
        folder_.write(name, text);
    }

private:
    std::filesystem::path previous_;
    directortest::TempFolder folder_;
};

// Every reader on one device; each run writes its input under a fixed name and reads it.
class ReaderRuns {
public:
    explicit ReaderRuns(const ScratchFolder& folder) : folder_(folder) {}

    Outcome object(const Bytes& bytes) {
        folder_.writeFile("input.lwo", bytes);
        Camera camera;
        PictureRegistry registry;
        PictureStore pictures;
        SceneObject target;
        target.camera = &camera;
        target.device = &device_;
        target.pictureList = &registry;
        Outcome outcome;
        outcome.loaded = readObjectFile(target, "input.lwo", &outcome.message, pictures);
        // The settings reader reads less of the file, so it may succeed where the whole read
        // failed, but never the other way round.
        Outcome settings;
        settings.loaded = readSurfaceSettings(target, "input.lwo", &settings.message);
        expectCleanOutcome(settings, "input.lwo: ");
        if (outcome.loaded) {
            EXPECT_TRUE(settings.loaded) << settings.message;
        }
        return outcome;
    }

    Outcome scene(const std::string& text, bool keysOnly) {
        folder_.writeText("input.lws", text);
        PictureRegistry registry;
        Scene scene;
        scene.device = &device_;
        scene.pictureList = &registry;
        Outcome outcome;
        outcome.loaded = keysOnly ? scene.readKeySet("input.lws", &outcome.message)
                                  : scene.readSceneFile("input.lws", &outcome.message);
        return outcome;
    }

    // A key map cannot fail once its file is read; it is drawn on a real sheet so that the
    // metrics it read are used.
    Outcome keyMap(const std::string& text) {
        folder_.writeText("input.txt", text);
        KeyMap map("fuzz");
        Outcome outcome;
        outcome.loaded = map.load("input.txt");
        if (!outcome.loaded) outcome.message = "input.txt: cannot be read";
        Picture sheet;
        sheet.device = &device_;
        if (sheet.loadWithAlpha("p.png")) map.picture = &sheet;
        device_.beginScene();
        map.drawText(0.1, 0.1, 0.05, 1.0, "AB! \x01\x7F\xFF");
        device_.endScene();
        return outcome;
    }

    Outcome picture(const Bytes& bytes) {
        image::Image decoded;
        Outcome outcome;
        outcome.loaded = image::decodeImage(bytes.data(), bytes.size(), decoded, &outcome.message);
        if (outcome.loaded) {
            EXPECT_GT(decoded.width, 0);
            EXPECT_EQ(decoded.pixels.size(),
                      static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height));
            outcome.message.clear();
        }
        return outcome;
    }

    // Both script passes and the loads on a small player device, then frames across the
    // timeline when the load succeeded.
    Outcome script(const std::string& text) {
        directortest::Stage stage(64, 48);
        EXPECT_TRUE(stage.deviceMade());
        Outcome outcome;
        outcome.loaded = stage.start(text);
        outcome.message = stage.demo->loadFailure;
        if (!outcome.loaded) return outcome;
        for (double time : {0.0, 150.0, 380.0, 450.0, 650.0, 720.0, 790.0, 940.0, 1010.0}) {
            stage.device()->beginScene();
            stage.demo->drawFrame(time);
            stage.device()->endScene();
        }
        return outcome;
    }

private:
    const ScratchFolder& folder_;
    display::Device device_{display::DeviceOptions{}};
};

}  // namespace robustness
