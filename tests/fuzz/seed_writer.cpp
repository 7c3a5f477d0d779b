// Writes the seed files that the tests build in memory into a corpus folder, one subfolder per
// fuzz target: object, scene, key_map, script (the small script and the built-in one), image.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../robustness/small_files.h"
#include "show/script.h"

namespace {

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer CORPUS-FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    write(root / "object" / "small.lwo", text(smallfiles::object()));
    write(root / "scene" / "small.lws", smallfiles::scene());
    write(root / "key_map" / "small.txt", smallfiles::keyMap());
    write(root / "script" / "small.script", smallfiles::script());
    write(root / "script" / "built-in.script", builtInScript());
    write(root / "image" / "small.png", text(smallfiles::png()));
    write(root / "image" / "small.jpg", text(smallfiles::jpeg()));
    return 0;
}
