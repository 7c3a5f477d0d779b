// Shared pieces of the conversion tests: converting through the library, reading the LWOB
// objects it wrote back with our own reader, and small source files written as text.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/object_reader.h"
#include "convert.h"
#include "support/temp_folder.h"

namespace converttest {

// A file of the shared LightWave fixtures (made by others; read in place, never copied).
inline std::string fixture(const std::string& name) {
    return (std::filesystem::path(SHOWREEL_SOURCE_DIR) / ".." / "shared" / "fixtures" / "lightwave" / name).string();
}

inline std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline LwobModel readObject(const std::string& path) {
    LwobModel model;
    std::string reason;
    EXPECT_TRUE(parseLwob(fileBytes(path), model, &reason)) << path << ": " << reason;
    return model;
}

// The extent of the model's points on each axis, in file units.
inline Vec3 extent(const LwobModel& model) {
    Vec3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    for (const Vec3& p : model.points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return {(hi.x - lo.x) / 100, (hi.y - lo.y) / 100, (hi.z - lo.z) / 100};
}

// The files in a folder, sorted by name.
inline std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ConvertTest : public ::testing::Test {
protected:
    bool convert(const std::string& input, const std::string& output, convert::ConvertOptions options = {}) {
        report = {};
        error.clear();
        return convert::convertFile(input, output, options, report, error);
    }
    bool warned(const std::string& text) const {
        for (const std::string& w : report.warnings)
            if (w.find(text) != std::string::npos) return true;
        return false;
    }

    testsupport::TempFolder source{"showreel-convert-in-"};
    testsupport::TempFolder out{"showreel-convert-out-"};
    convert::ConvertReport report;
    std::string error;
};

// A cube of side 2 around the origin in OBJ: six quads, the top and bottom in material Top,
// the sides in Side, each material with its colour; normals as given (none by default).
inline std::string objCube(const std::string& material = "cube.mtl") {
    return "mtllib " + material +
           "\n"
           "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\nv -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
           "usemtl Side\n"
           "f 1 2 3 4\nf 6 5 8 7\nf 2 6 7 3\nf 5 1 4 8\n"
           "usemtl Top\n"
           "f 4 3 7 8\nf 5 6 2 1\n";
}

inline const char* kCubeMaterials =
    "newmtl Side\nKd 1 0 0\nd 1\n"
    "newmtl Top\nKd 0 0.5 1\nd 0.5\n";

}  // namespace converttest
