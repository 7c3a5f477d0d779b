// A preview that jumps: the one-shot state a frame leaves behind, put back to how the show
// loaded, and the music moved to the frame's time. After a jump back the show is in the state
// a run that starts at the new time would find: the next frame applies every scene setting
// and the latest key switch that started before it, as a render that begins there does.
#include <cmath>

#include "director/demo.h"
#include "director/loaded_state.h"
#include "director/music_player.h"
#include "assets/object_reader.h"

void Demo::rememberLoadedState() {
    loadedState_ = std::make_unique<LoadedState>();
    for (Scene* scene = scenes.head; scene; scene = scene->next) {
        LoadedState::SceneState state;
        state.scene = scene;
        state.hideTranspInFog = scene->hideTranspInFog;
        state.flareSize = scene->flareSize;
        state.slowFlares = scene->slowFlares;
        state.ownKeys = std::make_unique<Scene>();
        state.ownKeys->adoptKeys(*scene);
        loadedState_->scenes.push_back(std::move(state));
    }
    for (TimelineEvent* item = crossfadeEvents.head; item; item = item->next)
        loadedState_->crossfadeOffsets.push_back(static_cast<CrossfadeEvent*>(item)->offset);
}

void Demo::rewind() {
    if (!loadedState_) return;
    for (LoadedState::SceneState& state : loadedState_->scenes) {
        state.scene->hideTranspInFog = state.hideTranspInFog;
        state.scene->flareSize = state.flareSize;
        state.scene->slowFlares = state.slowFlares;
        state.scene->adoptKeys(*state.ownKeys);
    }
    size_t index = 0;
    for (TimelineEvent* item = crossfadeEvents.head; item; item = item->next)
        static_cast<CrossfadeEvent*>(item)->offset = loadedState_->crossfadeOffsets[index++];
    for (TimelineEvent* item = sceneSettingEvents.head; item; item = item->next)
        static_cast<SceneSettingEvent*>(item)->applied = false;
    for (TimelineEvent* item = switchKeysEvents.head; item; item = item->next)
        static_cast<SwitchKeysEvent*>(item)->applied = false;
    switchScene = nullptr;
    keysBackup.name.clear();
    // Turned image maps go back to the angles of their object files; the next frame turns
    // those whose span it falls in.
    for (TimelineEvent* item = rotTextureEvents.head; item; item = item->next) {
        auto* event = static_cast<RotTextureEvent*>(item);
        Scene* scene = findScene(event->sceneName);
        SceneObject* object = scene ? findSceneObject(*scene, event->objectName) : nullptr;
        if (!object) continue;
        mapPlanar(*object, object->texture, object->mapAngles, object->textureSize.z * 1.01,
                  object->textureSize.y * 1.01);
    }
}

void Demo::followSeek(double time) {
    if (!music) return;
    if (musicStart == -1 || time < musicStart) {
        music->stop();  // it starts again when its time comes
        return;
    }
    music->playFrom(static_cast<int64_t>(std::floor(time)) - musicStart);
}
