// The Demo owns everything the show needs: the script, the registries of loaded things, the
// timeline's event lists, the device and screen size, and the objects that draw 2D effects.
// `init` turns the script into a timeline and loads every asset; `frame` then plays it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "director/event_list.h"
#include "director/text_entry.h"
#include "director/timeline_events.h"

class Demo {
public:
    Demo();
    virtual ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    // Replaces the script to play (the built-in script by default).
    void setScript(std::string text);

    // The timeline pass: turns every timeline line of the script into an event record, with
    // all times made absolute, and sets musicStart and exitTime. It cannot fail.
    void readTimeline();

    std::string script;

    // Registries.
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

    int32_t musicStart = -1;  // timeline time at which the music starts; -1 = never
    int32_t exitTime = -1;    // timeline time at which the show ends; -1 = never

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
    // the command word) and returns where the search for the line end starts.
    struct TimelineCursor;
    size_t readTimelineCommand(std::string_view word, size_t position, TimelineCursor& cursor);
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

    std::vector<std::unique_ptr<TimelineEvent>> ownedItems_;
};
