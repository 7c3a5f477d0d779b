// The Demo owns everything the show needs: the script, the registries of loaded things, the
// timeline's event lists, the device and screen size, and the objects that draw 2D effects.
// `init` turns the script into a timeline and loads every asset; `frame` then plays it.
//
// Nothing here ends the process: `init` reports a load failure by returning false with one
// line in `loadFailure`, and `frame` asks the main loop to end the process (exit code 1) when
// the script's exit time is reached or the music cannot start.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/scene.h"
#include "director/script_findings.h"
#include "director/text_entry.h"
#include "director/timeline_events.h"
#include "overlay/crossfade_target.h"
#include "overlay/fade_drawer.h"
#include "overlay/render_picture.h"
#include "pictures/picture.h"
#include "platform/display/device.h"
#include "stage/show.h"
#include "util/event_list.h"

class MusicPlayer;
class SystemFont;
struct ScriptCommand;
namespace script {
class ArgumentReader;
}
class VertexBatch;
namespace windowing {
class Window;
}

// The scene registry: scenes and key sets in load order, linked through Scene::next.
struct SceneRegistry : IntrusiveList<Scene> {
    // The first scene whose name equals name (with case), or null.
    Scene* find(const std::string& name) const {
        return findFirst([&](const Scene& scene) { return scene.name == name; });
    }
};

class Demo : public Show {
public:
    Demo();
    ~Demo() override;
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    // Replaces the script to play (the built-in script by default). Bare line feeds get a
    // carriage return, since the reader finds line ends by their carriage return. name is
    // what findings call the script (its file as the user wrote it).
    void setScript(std::string text, std::string name = "script");

    // Show: takes the surroundings, then loads as `init` does; a failure prints its one line
    // on stderr, and so does every timeline line naming something that was not loaded.
    bool init(const ShowSurroundings& surroundings) override;
    // The device, screen size, batches and window to load and draw with.
    void takeSurroundings(const ShowSurroundings& surroundings);
    // Show: one frame; the script's exit time and a music start failure end the process
    // with exit code 1 (the latter with a message, which the caller prefixes with
    // "showreel: ").
    FrameResult frame(double demoTime) override;

    // Everything between window creation and the first frame: the timeline pass, the system
    // font, the resource pass with its progress display, and one draw of every picture.
    // False when a resource fails to load; `loadFailure` then holds the one line to print.
    bool init();

    // The frame executor's own result.
    enum class FrameStatus { Drawn, ExitTimeReached, MusicFailed };
    // Draws the frame for DemoTime t between the device's beginScene and endScene.
    FrameStatus drawFrame(double time);

    // The timeline pass: turns every timeline line of the script into an event record, with
    // all times made absolute, and sets musicStart and exitTime. It cannot fail.
    void readTimeline();
    // A "repeat" block is written out once per pass, and a script may ask for 2^31 passes.
    // The pass reads at most this many lines again for repeats, over the whole script; a
    // repeat that would go past it ends there, as its last pass would (offset restored).
    // That is hours of show at one event per tick, and bounds the memory a script can take.
    static constexpr int64_t kMostRepeatedLines = int64_t{1} << 18;
    // The resource pass: loads every scene, key set, picture, text, key map and the music,
    // showing the progress after each command. False at the first failure.
    bool loadResources();
    // After loading: notes every timeline event naming a scene, key set, picture, key map,
    // text or object that is not loaded, as findings of kind UnresolvedName.
    void checkNames();
    // Prints the UnresolvedName findings on stderr, one line each, in script order.
    void reportUnresolvedNames() const;

    // For a preview that jumps in time (seeking.cpp). rewind puts the one-shot state back to
    // how the show loaded (scene settings, key switches, turned maps), so that the next frame
    // is drawn as by a run starting there; call it before a frame earlier than the last one.
    // followSeek moves the music to DemoTime time: playing from there, or stopped until its
    // start when time is before it.
    void rewind();
    void followSeek(double time);

    Scene* findScene(const std::string& name) const { return scenes.find(name); }
    Picture* findPicture(const std::string& name) const { return pictures.findPicture(name); }
    // The object a "rottexture" names: the first whose surface name is name, searched in
    // render lists 1, 2, 4, 5 and 3.
    static SceneObject* findSceneObject(Scene& scene, const std::string& name);

    std::string script;

    // Registries.
    SceneRegistry scenes;
    PictureRegistry pictures;
    EventList texts;
    EventList keyMaps;

    // The timeline, one list per kind of event, each in script order (repeats included).
    EventList playSceneEvents;
    EventList crossfadeEvents;
    EventList switchKeysEvents;
    EventList pictureLayerEvents;
    EventList fadeEvents;
    EventList sceneSettingEvents;
    EventList rotTextureEvents;
    EventList renderInPicEvents;
    EventList rotatePicEvents;
    EventList textEvents;

    // Surroundings.
    display::Device* device = nullptr;
    int32_t width = 640;
    int32_t height = 480;
    VertexBatch* primaryBatch = nullptr;
    VertexBatch* secondaryBatch = nullptr;
    windowing::Window* window = nullptr;
    // The clock every loaded scene's lens flares fade by; null leaves each scene its own
    // steady clock. Not owned; set before init.
    FlareClock* flareClock = nullptr;

    // 2D effects: the crossfade's off-screen target, the full-screen fade, and what the
    // render-into-picture pictures share (their depth surface and how they are filled).
    CrossfadeTarget crossfadeTarget;
    FadeDrawer fadeDrawer;
    RenderPictureState renderPictures;

    // Key-switch bookkeeping: the key set switched into a crossfade's target scene, and that
    // scene's own keys kept aside.
    Scene* switchScene = nullptr;
    Scene keysBackup;

    MusicPlayer* music = nullptr;
    int32_t musicStart = -1;  // timeline time at which the music starts; -1 = never
    std::unique_ptr<SystemFont> systemFont;
    display::Surface* probeSurface = nullptr;
    display::Format depthFormat = display::Format::D24S8;
    int32_t exitTime = -1;  // timeline time at which the show ends; -1 = never

    // Loading progress: 1 - 0.9^n after n resource commands, and the text last shown.
    double loadingProgress = 0.0;
    std::string progressText;
    // The one line describing the load failure after init returned false.
    std::string loadFailure;

    // What the passes noticed about the script (see script_findings.h), and the name the
    // findings give it.
    ScriptFindings findings;
    std::string scriptName = "built-in script";
    // The checker's mode: a file that cannot be loaded is noted and the resource pass goes
    // on with the next line (the player stops at the first). init still returns false.
    bool keepLoadingAfterFailure = false;

private:
    // Takes ownership of an item and appends it to list.
    template <typename Item>
    Item* own(EventList& list, std::unique_ptr<Item> item) {
        Item* raw = item.get();
        ownedItems_.push_back(std::move(item));
        list.append(raw);
        return raw;
    }

    // Timeline pass helpers: each reads its command's arguments from position (just after
    // the command word).
    struct TimelineCursor;
    size_t readTimelineCommand(std::string_view word, size_t position, TimelineCursor& cursor);
    // Findings of the timeline pass (timeline_findings.cpp), about the current line.
    void noteRepeatCommand(const ScriptCommand& command, TimelineCursor& cursor);
    void noteUnknownWord(std::string_view word);
    // Notes the trouble of the current line's arguments; argumentBase is the index of the
    // reader's first argument among the command's (1 for the arguments after a text), and
    // lastReader whether nothing is read after it (so words left on the line are ignored).
    void noteArguments(const script::ArgumentReader& args, bool dropped, int argumentBase = 0,
                       bool lastReader = true);
    // A layer or text with some of its end values: they count only when all are there.
    void notePartialEndValues(const script::ArgumentReader& args, int values, const char* what);
    // A quoted text: closingLine is the line of its closing quote, 0 when there is none.
    void noteUnclosedQuote(int closingLine);
    void noteSpan(int32_t start, int32_t end);
    void checkAgainstExitTime();
    // Appends an event read from the current line.
    template <typename Event>
    void ownEvent(EventList& list, std::unique_ptr<Event> event) {
        event->scriptLine = currentLine_;
        own(list, std::move(event));
    }
    void readPlayScene(size_t position, int32_t timeOffset);
    void readCrossfade(size_t position, int32_t timeOffset);
    void readRenderInPic(size_t position, int32_t timeOffset);
    void readSwitchKeys(size_t position, int32_t timeOffset);
    void readPictureLayer(size_t position, int32_t timeOffset, int32_t additive);
    size_t readText(size_t position, int32_t timeOffset);
    void readRotatePic(size_t position, int32_t timeOffset);
    void readFade(size_t position, int32_t timeOffset, int32_t fromColor);
    void readSceneSetting(size_t position, int32_t timeOffset, int32_t kind);
    void readRotTexture(size_t position, int32_t timeOffset);

    // Resource pass helpers.
    struct ResourceLine;
    enum class LineOutcome { Loaded, EndOfText, Failed };
    LineOutcome carryOut(const ResourceLine& line);
    bool loadScene(const ResourceLine& line);
    bool loadKeySet(const ResourceLine& line);
    bool loadPicture(const ResourceLine& line, int kind);
    bool loadAlpha(const ResourceLine& line);
    bool loadText(const ResourceLine& line);
    bool loadKeyMap(const ResourceLine& line);
    bool setFont(const ResourceLine& line);
    bool createPicture(const ResourceLine& line);
    bool loadMusic(const ResourceLine& line, bool module);
    bool fail(const ResourceLine& line, const std::string& reason);
    void noteResourceArguments(const ResourceLine& line);
    void noteDuplicateName(const ResourceLine& line);
    void showProgress();

    // init helpers.
    struct LoadedState;
    void rememberLoadedState();
    bool createProbeSurface();
    bool prepareCrossfade();
    void createSystemFont();
    void prepareFades();
    void drawEveryPictureOnce();

    // Frame helpers.
    bool startMusicIfDue(double time);
    void renderIntoPictures(double time);
    void applySceneSettings(double time);
    void turnTextures(double time);
    void drawCrossfade(double time, Scene* sceneA, const PlaySceneEvent& ps, CrossfadeEvent& cf,
                       SwitchKeysEvent* sk);
    void switchKeysDuringCrossfade(Scene& sceneB, CrossfadeEvent& cf, SwitchKeysEvent& sk);
    void drawPlainScene(double time, Scene* sceneA, const PlaySceneEvent& ps, SwitchKeysEvent* sk);
    void drawPictureLayers(double time);
    void drawTexts(double time);
    void drawFade(double time);

    std::string frameFailure_;

    // Reading state: line numbers of the script, and the line and command being read.
    ScriptLines scriptLines_;
    int currentLine_ = 0;
    const ScriptCommand* currentCommand_ = nullptr;
    std::set<int> unknownWordLines_;  // lines whose first word was found to be no command
    int musicStartLine_ = 0;
    // The resource lines that defined each name, by registry ("picture:title").
    std::map<std::string, int> definedNames_;

    std::vector<std::unique_ptr<TimelineEvent>> ownedItems_;
    std::vector<std::unique_ptr<Scene>> ownedScenes_;
    std::vector<std::unique_ptr<Picture>> ownedPictures_;
    std::vector<std::unique_ptr<MusicPlayer>> ownedMusic_;
    std::unique_ptr<LoadedState> loadedState_;
};
