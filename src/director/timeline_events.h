// The event records of the timeline: one record per timeline command of the script, with all
// times made absolute (whole DemoTime units of 1/20 s). Records keep the names they refer to
// as plain text; the frame executor resolves them every frame, so a record may name something
// that is loaded later in the script or never.
#pragma once

#include <cstdint>
#include <string>

#include "util/event_list.h"

// "playscene": from `start` on, the scene may be the current scene; its scene time at frame
// time t is (t - start) * speed + offset.
class PlaySceneEvent : public TimelineEvent {
public:
    std::string sceneName;
    int32_t start = 0;
    double speed = 0.0;
    int32_t offset = 0;
};

// "crossfade": the fade into `sceneName` runs from `start` to `end`.
class CrossfadeEvent : public PlaySceneEvent {
public:
    int32_t end = 0;
};

// "renderinpic": between `start` and `end` the scene is rendered into the picture every frame.
class RenderInPicEvent : public CrossfadeEvent {
public:
    std::string pictureName;
};

// "switchkeys": from `time` on, the current scene moves with the keys of a key set.
class SwitchKeysEvent : public TimelineEvent {
public:
    std::string keySetName;
    int32_t time = 0;
    bool applied = false;
};

// "showpic" (additive 0) and "addpic" (additive 1): a picture layer whose centre x, centre y,
// width, height and intensity run from `from` at `start` to `to` at `end`.
class PictureLayerEvent : public TimelineEvent {
public:
    static constexpr int kValues = 5;
    std::string pictureName;
    int32_t start = 0;
    int32_t end = 0;
    double from[kValues] = {0.0, 0.0, 0.0, 0.0, 0.0};
    double to[kValues] = {0.0, 0.0, 0.0, 0.0, -1.0};
    int32_t additive = 0;
};

// "showtext": a text (literal or the name of a registered text) drawn with a key map, its
// x, y, height and intensity running from `from` at `start` to `to` at `end`.
class TextEvent : public TimelineEvent {
public:
    static constexpr int kValues = 4;
    std::string text;
    std::string keyMapName;
    int32_t start = 0;
    int32_t end = 0;
    double from[kValues] = {0.0, 0.0, 0.0, 0.0};
    double to[kValues] = {0.0, 0.0, 0.0, -1.0};
    int32_t isLiteral = 0;
};

// "rotatepic": turns every layer of the picture about (centerX, centerY) by an angle running
// from angleFrom to angleTo degrees.
class RotatePicEvent : public TimelineEvent {
public:
    std::string pictureName;
    int32_t start = 0;
    int32_t end = 0;
    double centerX = 0.0;
    double centerY = 0.0;
    double angleFrom = 0.0;
    double angleTo = 0.0;
};

// "fadeto" (fromColor 0: ramp into the colour) and "fadefrom" (fromColor 1: ramp out of it).
class FadeEvent : public TimelineEvent {
public:
    uint32_t color = 0;
    int32_t start = 0;
    int32_t end = 0;
    double maxOpacity = 1.0;
    int32_t fromColor = 0;
};

// "hidetranspinfog" (kind 0), "flaresize" (kind 1), "slowflares" (kind 2): a one-shot change
// of a scene setting at `time`.
class SceneSettingEvent : public TimelineEvent {
public:
    static constexpr int32_t kHideTransparentInFog = 0;
    static constexpr int32_t kFlareSize = 1;
    static constexpr int32_t kSlowFlares = 2;
    std::string sceneName;
    int32_t time = 0;
    int32_t kind = 0;
    bool applied = false;
    int32_t flagValue = 0;
    double sizeValue = 0.0;
};

// "rottexture": from `time` up to (not including) `end`, the object's planar image map turns
// by `rate` degrees (pitch, heading, bank) per DemoTime unit.
class RotTextureEvent : public SceneSettingEvent {
public:
    double rate[3] = {0.0, 0.0, 0.0};
    std::string objectName;
    int32_t end = 0;
};
