// Writes every asset of the built-in show (and of the tour script) into one folder.
// Usage: showreel-content-generator OUTPUT_FOLDER
// The output is the same, byte for byte, on every run.
#include <cstdio>
#include <string>

#include "content.h"

namespace content {

std::string assetPath(const std::string& root, const std::string& scriptPath) {
    std::string path = root + "/";
    for (char c : scriptPath) path += (c == '\\') ? '/' : c;
    return path;
}

}  // namespace content

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    bool ok = content::writePictures(root);
    ok = content::writeStationScene(root) && ok;
    ok = content::writeFormsScene(root) && ok;
    ok = content::writeGlyphSheet(root) && ok;
    ok = content::writeMusic(root) && ok;
    ok = content::writeTourAssets(root) && ok;
    ok = content::writeImportExample(root) && ok;
    return ok ? 0 : 1;
}
