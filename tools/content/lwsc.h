#pragma once
// LightWave scene files, version 1 (the layout LightWave 5 writes), with CRLF line ends.

#include <string>
#include <vector>

#include "lwob.h"

namespace content {

struct Key {
    double frame = 0;
    Vec position;
    double heading = 0, pitch = 0, bank = 0;
    Vec scale{1, 1, 1};
};

struct SceneItem {
    std::string objectPath;  // backslash style, relative to the show folder
    std::vector<Key> keys;
};

struct SceneLight {
    std::string name = "Light";
    std::vector<Key> keys;
    unsigned red = 255, green = 255, blue = 255;
    double intensity = 1.0;
    double range = 0;      // file units; 0 = no falloff; negative = falloff with range 0 (flare only)
    double flare = 0;      // flare intensity; 0 = no lens flare
};

struct SceneDescription {
    int lastFrame = 60;
    double framesPerSecond = 30;
    std::vector<SceneItem> objects;
    unsigned ambientRed = 255, ambientGreen = 255, ambientBlue = 255;
    double ambientIntensity = 0.2;
    std::vector<SceneLight> lights;
    std::vector<Key> cameraKeys;
    double zoomFactor = 3.2;
    bool fog = false;
    double fogMaxDistance = 0;
    unsigned fogRed = 0, fogGreen = 0, fogBlue = 0;
};

std::string encodeLwsc(const SceneDescription& scene);

// Heading and pitch (degrees) that turn something at `from` to look at `to`.
void aimAt(Key& key, Vec from, Vec to);

}  // namespace content
