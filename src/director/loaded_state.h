// What Demo::rewind puts back (seeking.cpp), kept at the end of loading.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "director/demo.h"

// What rewind puts back: each scene's settings and its own motion keys (held by a key
// holder that shares the arrays), and the crossfade offsets key switches change.
struct Demo::LoadedState {
    struct SceneState {
        Scene* scene = nullptr;
        bool hideTranspInFog = true;
        double flareSize = 1.0;
        bool slowFlares = false;
        std::unique_ptr<Scene> ownKeys;
    };
    std::vector<SceneState> scenes;
    std::vector<int32_t> crossfadeOffsets;
};
