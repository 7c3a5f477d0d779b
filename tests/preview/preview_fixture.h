// Shared pieces of the preview tests: a folder that is the working folder for the test, with
// a blue square scene ("room"), the same square moved out of sight as a key set ("aside"), a
// green picture and a sound file of the audio tests' signal; a preview player on it without
// a window, with offline audio and a clock that moves only when told to.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "audio/sound_files.h"
#include "platform/audio/audio.h"
#include "platform/window/clock.h"
#include "preview/preview_player.h"
#include "support/lightwave_files.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

namespace previewtest {

using windowing::Key;

// Output frames (1/44 100 s) in one DemoTime unit.
constexpr uint64_t kFramesPerTick = 2205;

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio::shutdown();
        audio::setOffline(true);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        folder.write("objects/square.lwo",
                     testsupport::lwobPainted({-0.25f, -0.25f, 0, 0.25f, -0.25f, 0, 0.25f, 0.25f, 0, -0.25f, 0.25f, 0},
                                              {{0, 1, 2, 3}, {0, 3, 2, 1}}, 0, 0, 255));
        folder.write("room.lws", testsupport::lwsStillScene({{"objects\\square.lwo", 0, 0, 4}}));
        folder.write("aside.lws", testsupport::lwsStillScene({{"objects\\square.lwo", 3, 0, 4}}));
        ASSERT_TRUE(writePicture("green.png", 0xFF00FF00u));
        ASSERT_TRUE(soundtest::writeSound(folder.file("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2,
                                          44100 * 20));
    }
    void TearDown() override {
        player.reset();
        audio::shutdown();
        std::filesystem::current_path(previous_);
    }

    bool writePicture(const std::string& name, uint32_t argb) {
        return testpictures::writeArgbPng(folder.file(name), 4, 4, std::vector<uint32_t>(16, argb), false);
    }

    // A player of the script show.script (written first), 160 x 120.
    PreviewPlayer& open(const std::string& script, bool watch = false) {
        folder.write("show.script", script);
        PreviewOptions options;
        options.scriptPath = folder.file("show.script");
        options.scriptLabel = "show.script";
        options.settings.fullscreen = false;
        options.settings.width = 160;
        options.settings.height = 120;
        options.watch = watch;
        options.say = [this](const std::string& line) { said.push_back(line); };
        player = std::make_unique<PreviewPlayer>(options, nullptr, clock);
        EXPECT_TRUE(player->open()) << (said.empty() ? "" : said.back());
        return *player;
    }

    void press(Key key, unsigned modifiers = 0) {
        windowing::Message message;
        message.kind = windowing::MessageKind::KeyDown;
        message.key = key;
        message.modifiers = modifiers;
        player->handleKey(message);
    }

    // Ticks the player until done() holds, for up to ten seconds of real time.
    bool tickUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            player->tick();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    testsupport::TempFolder folder{"showreel-preview-"};
    windowing::VirtualClock clock{5000};
    std::unique_ptr<PreviewPlayer> player;
    std::vector<std::string> said;

private:
    std::filesystem::path previous_;
};

}  // namespace previewtest
