// Shared pieces of the showreel-tool tests: running the tool, a folder of small assets written
// by the test (a LightWave square, scenes that place it, a picture, a tone), and reading the
// PNG frames back.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/image_decoder.h"
#include "png_writer.h"
#include "support/lightwave_files.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

namespace tooltest {

using ToolRun = testsupport::ProgramRun;

inline std::string toolPath() {
    return std::string(SHOWREEL_BINARY_DIR) + "/tools/showreel-tool/showreel-tool";
}

// Runs the tool through the shell with `arguments` (and `environment` assignments before it).
inline ToolRun runTool(const std::string& arguments, const std::string& environment = "") {
    return testsupport::runCommand(environment + " " + toolPath() + " " + arguments + " 2>&1");
}

// Runs any command through the shell and returns what it printed on stdout.
inline std::string commandOutput(const std::string& command) {
    return testsupport::runCommand(command).output;
}

inline bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The tool tests' files go to showreel-tool-test-XXXXXX folders.
class TempFolder : public testsupport::TempFolder {
public:
    TempFolder() : testsupport::TempFolder("showreel-tool-test-") {}
};

// An LWOB square of side 2 x half (file units) in the z = 0 plane, one colour, both windings so
// it shows from either side.
inline std::string lwobSquare(float half, uint8_t r, uint8_t g, uint8_t b) {
    return testsupport::lwobPainted({-half, -half, 0, half, -half, 0, half, half, 0, -half, half, 0},
                                    {{0, 1, 2, 3}, {0, 3, 2, 1}}, r, g, b);
}

// A scene with one object standing still at (x, y, z) in file units, white ambient light at
// full intensity, a black light, the camera at the origin looking along +z, no fog.
inline std::string lwsOneObject(const std::string& objectPath, double x, double y, double z) {
    return testsupport::lwsStillScene({{objectPath, x, y, z}});
}

// A 44 100 Hz 16-bit stereo WAV of a sine tone, after `silence` seconds of nothing.
inline std::string wavTone(double seconds, double hertz, double silence = 0.0) {
    const uint32_t quiet = static_cast<uint32_t>(silence * 44100);
    const uint32_t frames = quiet + static_cast<uint32_t>(seconds * 44100);
    auto le32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto le16 = [](std::string& s, uint16_t v) {
        s.push_back(static_cast<char>(v));
        s.push_back(static_cast<char>(v >> 8));
    };
    std::string wav = "RIFF";
    le32(wav, 36 + frames * 4);
    wav += "WAVEfmt ";
    le32(wav, 16);
    le16(wav, 1);
    le16(wav, 2);
    le32(wav, 44100);
    le32(wav, 44100 * 4);
    le16(wav, 4);
    le16(wav, 16);
    wav += "data";
    le32(wav, frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto sample =
            i < quiet ? int16_t{0} : static_cast<int16_t>(8000 * std::sin(2 * M_PI * hertz * i / 44100.0));
        le16(wav, static_cast<uint16_t>(sample));
        le16(wav, static_cast<uint16_t>(sample));
    }
    return wav;
}

// Reads a PNG frame the tool wrote. False when it cannot be read.
inline bool readFrame(const std::string& path, image::Image& frame) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    return image::decodePng(bytes.data(), bytes.size(), frame, &error);
}

inline int red(uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
inline int green(uint32_t argb) { return static_cast<int>((argb >> 8) & 0xFF); }
inline int blue(uint32_t argb) { return static_cast<int>(argb & 0xFF); }

// The folder every picture test plays in: a blue square 4 units in front of the camera
// ("room"), the same square moved out of sight as a key set ("aside"), and a green picture.
class ShowFolder : public ::testing::Test {
protected:
    void SetUp() override {
        data.write("objects/square.lwo", lwobSquare(0.25f, 0, 0, 255));
        data.write("room.lws", lwsOneObject("objects\\square.lwo", 0, 0, 4));
        data.write("aside.lws", lwsOneObject("objects\\square.lwo", 3, 0, 4));
        std::string reason;
        ASSERT_TRUE(writeRgbPng(data.file("green.png"), 4, 4, std::vector<uint32_t>(16, 0x00FF00), &reason))
            << reason;
    }

    std::string script(const std::string& name, const std::string& text) { return out.write(name, text); }

    TempFolder data;
    TempFolder out;
};

}  // namespace tooltest
