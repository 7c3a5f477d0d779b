// After loading: the timeline events whose names resolve to nothing. The frame executor skips
// such an event every frame without a word; here each is noted once, with the nearest name
// that is loaded when there is a likely one.
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "director/demo.h"
#include "overlay/key_map.h"

namespace {

using Kind = ScriptFinding::Kind;

// Copies the names by following the registry's `next` links, to serve as the candidates for a
// suggested spelling.
std::vector<std::string> sceneNames(const SceneRegistry& scenes) {
    std::vector<std::string> names;
    for (Scene* scene = scenes.head; scene; scene = scene->next) names.push_back(scene->name);
    return names;
}

std::vector<std::string> pictureNames(const PictureRegistry& pictures) {
    std::vector<std::string> names;
    for (Picture* picture = pictures.head; picture; picture = picture->next) names.push_back(picture->name);
    return names;
}

// Same for the lists of key maps and texts, whose items may have a null name; those are left out,
// since a string cannot be built from null.
std::vector<std::string> itemNames(const EventList& list) {
    std::vector<std::string> names;
    for (TimelineEvent* item = list.head; item; item = item->next)
        if (item->name()) names.emplace_back(item->name());
    return names;
}

// "no picture named "x" is loaded (did you mean "y"?)"
std::string notLoaded(const char* what, const std::string& name, const std::vector<std::string>& loaded) {
    std::string text = std::string("no ") + what + " named \"" + name + "\" is loaded";
    // An empty result means that no loaded name is close enough, and the message then ends without
    // a suggestion.
    const std::string nearest = nearestWord(name, loaded);
    if (!nearest.empty()) text += " (did you mean \"" + nearest + "\"?)";
    return text;
}

// The cast is unchecked, so the caller must name the type that the list really holds.
template <typename Event, typename Check>
void forEachEvent(const EventList& list, Check check) {
    for (TimelineEvent* item = list.head; item; item = item->next) check(*static_cast<Event*>(item));
}

}  // namespace

// Repeats the lookups the frame executor makes, over every event whatever its time, and turns each
// miss into a warning at the event's script line. It must run once everything is loaded, or names
// still to come would count as missing. The events themselves are left as they are.
void Demo::checkNames() {
    const std::vector<std::string> scenesLoaded = sceneNames(scenes);
    const std::vector<std::string> picturesLoaded = pictureNames(pictures);
    // Each name's text is worked out once: the events of a repeated line all name the same.
    std::map<std::pair<std::string, std::string>, std::string> notLoadedTexts;
    // The key pairs the kind with the name because one name can be missing both as a scene and as
    // a picture, with different texts. `loaded` is a callable so that a list of names is fetched
    // only on the first miss: if a repeated line makes 100 events naming the same absent scene,
    // the nearest name is searched for once and the text reused 99 times. The returned reference
    // stays valid because a std::map does not move its elements when others are added.
    auto notLoadedOnce = [&](const char* what, const std::string& name, auto&& loaded) -> const std::string& {
        auto key = std::make_pair(std::string(what), name);
        auto found = notLoadedTexts.find(key);
        if (found == notLoadedTexts.end()) found = notLoadedTexts.emplace(std::move(key), notLoaded(what, name, loaded())).first;
        return found->second;
    };
    auto scenesList = [&]() -> const std::vector<std::string>& { return scenesLoaded; };
    auto picturesList = [&]() -> const std::vector<std::string>& { return picturesLoaded; };
    auto note = [&](const TimelineEvent& event, const std::string& message) {
        findings.warning(Kind::UnresolvedName, event.scriptLine, message);
    };
    // True means missing and already noted, so a caller can stop before it uses the scene.
    auto sceneMissing = [&](const TimelineEvent& event, const char* word, const std::string& name,
                            const char* consequence) {
        if (findScene(name)) return false;
        note(event, std::string(word) + ": " + notLoadedOnce("scene", name, scenesList) + "; " + consequence);
        return true;
    };
    auto pictureMissing = [&](const TimelineEvent& event, const char* word, const std::string& name,
                              const char* consequence) {
        if (findPicture(name)) return false;
        note(event, std::string(word) + ": " + notLoadedOnce("picture", name, picturesList) + "; " + consequence);
        return true;
    };

    // The executor's drawPlainScene returns before rendering when the scene is null, hence this
    // consequence.
    forEachEvent<PlaySceneEvent>(playSceneEvents, [&](const PlaySceneEvent& e) {
        sceneMissing(e, "playscene", e.sceneName,
                     "while this play is current nothing is drawn, and nothing clears the screen");
    });
    forEachEvent<CrossfadeEvent>(crossfadeEvents, [&](const CrossfadeEvent& e) {
        sceneMissing(e, "crossfade", e.sceneName, "the crossfade is skipped");
    });
    // At most one note for each event: with both names missing only the scene is reported, and the
    // picture is looked at once the scene resolves.
    forEachEvent<RenderInPicEvent>(renderInPicEvents, [&](const RenderInPicEvent& e) {
        if (!sceneMissing(e, "renderinpic", e.sceneName, "nothing is drawn into the picture"))
            pictureMissing(e, "renderinpic", e.pictureName, "the scene is drawn nowhere");
    });
    // A key set is an ordinary scene, so it is sought among the scenes; only the wording differs,
    // which is why sceneMissing is not used.
    forEachEvent<SwitchKeysEvent>(switchKeysEvents, [&](const SwitchKeysEvent& e) {
        if (findScene(e.keySetName)) return;
        note(e, "switchkeys: " + notLoadedOnce("key set", e.keySetName, scenesList) + "; the switch is skipped");
    });
    forEachEvent<PictureLayerEvent>(pictureLayerEvents, [&](const PictureLayerEvent& e) {
        pictureMissing(e, e.additive ? "addpic" : "showpic", e.pictureName, "the layer is skipped");
    });
    forEachEvent<RotatePicEvent>(rotatePicEvents, [&](const RotatePicEvent& e) {
        pictureMissing(e, "rotatepic", e.pictureName, "nothing turns");
    });
    forEachEvent<TextEvent>(textEvents, [&](const TextEvent& e) {
        // A key map can be loaded and still have no picture to draw its glyphs from, so the two
        // cases get separate messages.
        auto* keyMap = static_cast<KeyMap*>(keyMaps.findByName(e.keyMapName.c_str()));
        if (!keyMap)
            note(e, "showtext: " + notLoadedOnce("key map", e.keyMapName, [&] { return itemNames(keyMaps); }) + "; the text is skipped");
        else if (!keyMap->picture)
            note(e, "showtext: the key map \"" + e.keyMapName +
                        "\" has no glyph sheet (no setfont line); the text is not drawn");
        // Checked whatever became of the key map, so one event can give two notes. A literal shows
        // its own words and needs no lookup.
        if (e.isLiteral != 1 && !texts.findByName(e.text.c_str()))
            note(e, "showtext: " + notLoadedOnce("text", e.text, [&] { return itemNames(texts); }) +
                        " (quote it to show the word itself); the text is skipped");
    });
    forEachEvent<SceneSettingEvent>(sceneSettingEvents, [&](const SceneSettingEvent& e) {
        const char* word = e.kind == SceneSettingEvent::kHideTransparentInFog ? "hidetranspinfog"
                           : e.kind == SceneSettingEvent::kFlareSize          ? "flaresize"
                                                                              : "slowflares";
        sceneMissing(e, word, e.sceneName, "the setting is skipped");
    });
    forEachEvent<RotTextureEvent>(rotTextureEvents, [&](const RotTextureEvent& e) {
        // This return also guards the dereference below, where findScene must not give null.
        if (sceneMissing(e, "rottexture", e.sceneName, "nothing turns")) return;
        if (findSceneObject(*findScene(e.sceneName), e.objectName)) return;
        note(e, "rottexture: scene \"" + e.sceneName + "\" has no object whose surface is named \"" +
                    e.objectName + "\"; nothing turns");
    });
}

// Prints what checkNames gathered, so it has to be called after it. Findings of other kinds are
// passed over.
void Demo::reportUnresolvedNames() const {
    for (const ScriptFinding& finding : findings.byLine())
        if (finding.kind == Kind::UnresolvedName)
            std::fprintf(stderr, "%s\n", formatFinding(scriptName, finding).c_str());
}
