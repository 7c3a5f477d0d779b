// The frame executor: turns the timeline into one frame for a DemoTime value. Every decision
// is made from the event lists alone, every frame, so the show can be entered at any time;
// only the one-shot flags, the key-switch bookkeeping and the music's started state carry
// over from earlier frames. Draw order: scene (or crossfade), picture layers, texts, one fade.
// Events naming a scene, picture, key map or text that was never loaded are skipped.
#include <cmath>
#include <cstdint>
#include <limits>

#include "assets/object_reader.h"
#include "director/demo.h"
#include "director/music_player.h"
#include "overlay/key_map.h"
#include "render/scene_pass.h"

namespace {

// Picks, from one list, the event that started most recently: among events that have
// started, the one with the smallest elapsed time, the first in the list on a tie. An event
// stays chosen after its own end until a later one starts. `displaced` receives the choice
// the final one displaced, or null.
template <typename Event, typename StartOf>
Event* latestStarted(EventList& list, double time, StartOf startOf, Event** displaced = nullptr) {
    Event* choice = nullptr;
    Event* previous = nullptr;
    double choiceElapsed = 0.0;
    for (int index = 0; index < list.count; ++index) {
        auto* event = static_cast<Event*>(list.at(index));
        double elapsed = time - startOf(*event);
        if (elapsed < 0.0) continue;
        if (choice == nullptr || elapsed < choiceElapsed) {
            previous = choice;
            choice = event;
            choiceElapsed = elapsed;
        }
    }
    if (displaced) *displaced = previous;
    return choice;
}

int32_t startOfPlay(const PlaySceneEvent& event) { return event.start; }

// Scene time of a play event at frame time t.
double sceneTimeAt(const PlaySceneEvent& event, double time) {
    return (time - event.start) * event.speed + event.offset;
}

// The value from `from` at start to `to` at end; a span of zero stays at `from`.
double interpolate(double from, double to, int32_t start, int32_t end, double time) {
    double span = static_cast<double>(end) - start;
    if (span == 0.0) return from;
    return from + (to - from) / span * (time - start);
}

bool within(double time, int32_t start, int32_t end) { return start <= time && time <= end; }

// A double truncated towards zero and held to the 32-bit range.
int32_t truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The crossfade's blend amount: 0 at its start, 255 at its end, growing on after it. A
// crossfade without a span is over at once.
int32_t crossfadeAlpha(const CrossfadeEvent& cf, double time) {
    double span = static_cast<double>(cf.end) - cf.start;
    if (span == 0.0) return 255;
    return truncateToInt((time - cf.start) * 255.0 / span);
}

}  // namespace

// Objects are searched in render lists 1, 2, 4, 5 and 3, in that order.
SceneObject* Demo::findSceneObject(Scene& scene, const std::string& name) {
    static constexpr int kSearchOrder[] = {1, 2, 4, 5, 3};
    for (int list : kSearchOrder)
        if (SceneObject* object = scene.renderLists[list - 1].findObject(name)) return object;
    return nullptr;
}

FrameResult Demo::frame(double demoTime) {
    switch (drawFrame(demoTime)) {
    case FrameStatus::Drawn:
        return FrameResult::carryOn();
    case FrameStatus::ExitTimeReached:
        return FrameResult::endWith(1);
    case FrameStatus::MusicFailed:
        return FrameResult::endWith(1, frameFailure_.c_str());
    }
    return FrameResult::carryOn();
}

Demo::FrameStatus Demo::drawFrame(double time) {
    if (exitTime != -1 && exitTime <= time) return FrameStatus::ExitTimeReached;
    if (!startMusicIfDue(time)) return FrameStatus::MusicFailed;
    if (!device) return FrameStatus::Drawn;

    device->beginScene();
    renderIntoPictures(time);

    auto* ps = latestStarted<PlaySceneEvent>(playSceneEvents, time, startOfPlay);
    if (!ps) {
        // Nothing is on screen before the first scene starts: not even pictures or fades.
        device->endScene();
        return FrameStatus::Drawn;
    }
    Scene* sceneA = findScene(ps->sceneName);
    auto* sk = latestStarted<SwitchKeysEvent>(switchKeysEvents, time,
                                              [](const SwitchKeysEvent& e) { return e.time; });
    applySceneSettings(time);
    turnTextures(time);

    CrossfadeEvent* prev = nullptr;
    auto* cf = latestStarted<CrossfadeEvent>(crossfadeEvents, time, startOfPlay, &prev);
    if (prev && prev->start > ps->start) {
        // A finished earlier crossfade now defines the current scene.
        sceneA = findScene(prev->sceneName);
        ps = prev;
    }
    if (cf && cf->start > ps->start)
        drawCrossfade(time, sceneA, *ps, *cf, sk);
    else
        drawPlainScene(time, sceneA, *ps, sk);

    drawPictureLayers(time);
    drawTexts(time);
    drawFade(time);
    device->endScene();
    return FrameStatus::Drawn;
}

// Starts the music once, at the first frame at or after its time, as late into a stream as
// the frame is late. False when it cannot start.
bool Demo::startMusicIfDue(double time) {
    if (!music || musicStart == -1 || musicStart > time || music->started) return true;
    int32_t late = truncateToInt(static_cast<double>(truncateToInt(time)) - musicStart);
    if (!music->play(late)) {
        frameFailure_ = "playmusic: the music cannot start: " + music->failure();
        return false;
    }
    music->started = true;
    return true;
}

void Demo::renderIntoPictures(double time) {
    for (int index = 0; index < renderInPicEvents.count; ++index) {
        auto* event = static_cast<RenderInPicEvent*>(renderInPicEvents.at(index));
        if (!within(time, event->start, event->end)) continue;
        Picture* picture = findPicture(event->pictureName);
        Scene* scene = findScene(event->sceneName);
        if (!picture || !scene || !picture->texture) continue;
        renderIntoPicture(renderPictures, *picture, *scene, sceneTimeAt(*event, time));
    }
}

// Each setting is made once, at the first frame at or after its time, and stays.
void Demo::applySceneSettings(double time) {
    for (int index = 0; index < sceneSettingEvents.count; ++index) {
        auto* event = static_cast<SceneSettingEvent*>(sceneSettingEvents.at(index));
        if (event->applied || time - event->time < 0.0) continue;
        Scene* scene = findScene(event->sceneName);
        if (!scene) continue;
        const bool flag = (event->flagValue & 0xFF) != 0;
        switch (event->kind) {
        case SceneSettingEvent::kHideTransparentInFog:
            scene->hideTranspInFog = flag;
            break;
        case SceneSettingEvent::kFlareSize:
            scene->flareSize = event->sizeValue;
            break;
        case SceneSettingEvent::kSlowFlares:
            scene->slowFlares = flag;
            break;
        }
        event->applied = true;
    }
}

// The image map of a named object turns at a steady rate, always measured from the angles
// read from its object file.
void Demo::turnTextures(double time) {
    for (int index = 0; index < rotTextureEvents.count; ++index) {
        auto* event = static_cast<RotTextureEvent*>(rotTextureEvents.at(index));
        if (!(event->time <= time && time < event->end)) continue;
        Scene* scene = findScene(event->sceneName);
        if (!scene) continue;
        SceneObject* object = findSceneObject(*scene, event->objectName);
        if (!object) continue;
        double elapsed = time - event->time;
        double angles[3];
        for (int axis = 0; axis < 3; ++axis)
            angles[axis] = object->mapAngles[axis] + event->rate[axis] * elapsed;
        mapPlanar(*object, object->texture, angles, object->textureSize.z * 1.01,
                  object->textureSize.y * 1.01);
    }
}

void Demo::drawCrossfade(double time, Scene* sceneA, const PlaySceneEvent& ps, CrossfadeEvent& cf,
                         SwitchKeysEvent* sk) {
    Scene* sceneB = findScene(cf.sceneName);
    if (!sceneB) {
        drawPlainScene(time, sceneA, ps, sk);
        return;
    }
    if (sk && !sk->applied) switchKeysDuringCrossfade(*sceneB, cf, *sk);
    const double timeB = sceneTimeAt(cf, time);
    const int32_t alpha = crossfadeAlpha(cf, time);
    if (sceneA && alpha <= 254 && crossfadeTarget.texture)
        crossfadeTarget.draw(*sceneA, sceneTimeAt(ps, time), *sceneB, timeB, alpha);
    else
        renderScene(*sceneB, timeB);
}

// A key switch while a crossfade runs acts on the crossfade's new scene. Its own keys are
// kept aside in keysBackup (under its name) so that a later switch can give them back.
void Demo::switchKeysDuringCrossfade(Scene& sceneB, CrossfadeEvent& cf, SwitchKeysEvent& sk) {
    const bool backToOwnKeys = sk.keySetName == sceneB.name;
    Scene* keySet = backToOwnKeys ? nullptr : findScene(sk.keySetName);
    if (!backToOwnKeys && !keySet) return;  // a key set never loaded: the switch is skipped

    const double origin = cf.offset - cf.start * cf.speed;
    if (keysBackup.name != sceneB.name) {
        keysBackup.adoptKeys(sceneB);
        keysBackup.name = sceneB.name;
        keysBackup.sceneTime = origin;
    }
    if (switchScene) switchScene->sceneTime = origin;
    if (!backToOwnKeys) {
        switchScene = keySet;
        cf.offset = truncateToInt(switchScene->sceneTime);
        sceneB.adoptKeys(*switchScene);
    } else {
        sceneB.adoptKeys(keysBackup);
        // Without an earlier switch there is no switched time to take over: the offset stays.
        if (switchScene) cf.offset = truncateToInt(switchScene->sceneTime);
    }
    sk.applied = true;
}

void Demo::drawPlainScene(double time, Scene* sceneA, const PlaySceneEvent& ps,
                          SwitchKeysEvent* sk) {
    if (!sceneA) return;
    if (sk && !sk->applied) {
        if (Scene* keySet = findScene(sk->keySetName)) {
            sceneA->adoptKeys(*keySet);
            sk->applied = true;
        }
    }
    renderScene(*sceneA, sceneTimeAt(ps, time));
}

void Demo::drawPictureLayers(double time) {
    for (int index = 0; index < pictureLayerEvents.count; ++index) {
        auto* layer = static_cast<PictureLayerEvent*>(pictureLayerEvents.at(index));
        if (!within(time, layer->start, layer->end)) continue;
        Picture* picture = findPicture(layer->pictureName);
        if (!picture) continue;
        double v[PictureLayerEvent::kValues];
        for (int k = 0; k < PictureLayerEvent::kValues; ++k)
            v[k] = interpolate(layer->from[k], layer->to[k], layer->start, layer->end, time);
        picture->place(v[0], v[1], v[2], v[3]);
        for (int r = 0; r < rotatePicEvents.count; ++r) {
            auto* turn = static_cast<RotatePicEvent*>(rotatePicEvents.at(r));
            if (turn->pictureName != layer->pictureName) continue;
            if (!within(time, turn->start, turn->end)) continue;
            double angle = interpolate(turn->angleFrom, turn->angleTo, turn->start, turn->end, time);
            picture->rotate(turn->centerX, turn->centerY, angle);
        }
        if (layer->additive == 1)
            picture->drawAdditive(v[4]);
        else
            picture->drawBlended(v[4]);
    }
}

void Demo::drawTexts(double time) {
    for (int index = 0; index < textEvents.count; ++index) {
        auto* event = static_cast<TextEvent*>(textEvents.at(index));
        if (!within(time, event->start, event->end)) continue;
        auto* keyMap = static_cast<KeyMap*>(keyMaps.findByName(event->keyMapName.c_str()));
        if (!keyMap) continue;
        const char* text = event->text.c_str();
        if (event->isLiteral != 1) {
            auto* entry = static_cast<TextEntry*>(texts.findByName(text));
            if (!entry) continue;
            text = entry->text.c_str();
        }
        double v[TextEvent::kValues];
        for (int k = 0; k < TextEvent::kValues; ++k)
            v[k] = interpolate(event->from[k], event->to[k], event->start, event->end, time);
        keyMap->drawText(v[0], v[1], v[2], v[3], text);
    }
}

// Only the latest fade is drawn. A fade to a colour stays on screen after its ramp until a
// later fade starts; a fade from a colour is gone after its ramp.
void Demo::drawFade(double time) {
    auto* fade = latestStarted<FadeEvent>(fadeEvents, time,
                                          [](const FadeEvent& e) { return e.start; });
    if (!fade) return;
    const double elapsed = time - fade->start;
    const double span = static_cast<double>(fade->end) - fade->start;
    const bool ramping = elapsed < span;  // implies span > 0
    if (fade->fromColor == 0) {
        double opacity = ramping ? elapsed * fade->maxOpacity / span : fade->maxOpacity;
        fadeDrawer.draw(fade->color, opacity);
    } else if (ramping) {
        fadeDrawer.draw(fade->color, fade->maxOpacity - elapsed * fade->maxOpacity / span);
    }
}
