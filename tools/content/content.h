#pragma once
// The parts of the show's content, each written below the output folder `root`.

#include <numbers>
#include <string>

namespace content {

inline constexpr double kPi = std::numbers::pi;

// Object textures, the flare image and the two full-screen pictures.
bool writePictures(const std::string& root);
// The station scene and its objects.
bool writeStationScene(const std::string& root);
// The scene of abstract forms and its objects.
bool writeFormsScene(const std::string& root);
// The glyph sheet and its key map.
bool writeGlyphSheet(const std::string& root);
// The music module.
bool writeMusic(const std::string& root);
// The small assets of the tour script.
bool writeTourAssets(const std::string& root);
// The glTF scene that examples/import converts and plays.
bool writeImportExample(const std::string& root);

// Joins the output folder and an asset path written in the script's backslash style.
std::string assetPath(const std::string& root, const std::string& scriptPath);

}  // namespace content
