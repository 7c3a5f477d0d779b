// The timeline pass: reads the script from its first character and turns every timeline
// command into an event record, adding the running time offset ("timeadd", "repeat") to
// every time except the exit time. Resource commands and comments are skipped line by line.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "director/demo.h"
#include "director/script_reading.h"

using script::ArgumentReader;

namespace {

// Adds two script times without overflowing: the result is held at the 32-bit range.
int32_t addTimes(int32_t a, int32_t b) {
    int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// A value read as "-1.0" or left unread in the last `to` slot means "stay at `from`".
template <size_t N>
void holdStillWhenUnset(double (&from)[N], double (&to)[N]) {
    if (to[N - 1] == -1.0)
        for (size_t i = 0; i < N; ++i) to[i] = from[i];
}

}  // namespace

// The running state of the pass: the time offset and the one repeat record. An "endrepeat"
// without a "repeat" finds count 0 and offset 0.
struct Demo::TimelineCursor {
    int32_t offset = 0;
    int32_t repeatCount = 0;
    int32_t repeatStep = 0;
    int32_t repeatOffset = 0;
    size_t repeatPosition = 0;
    int64_t linesRead = 0;       // every line read, repeated ones included
    int64_t passStartLine = 0;   // linesRead when the current repeat pass began
    int64_t repeatedLines = 0;   // lines read again by all repeats so far

    // Whether "endrepeat" may start another pass: the count is not used up and the lines
    // of this pass still fit into the script's budget of repeated lines.
    bool startAnotherPass() {
        if (repeatCount < 1) return false;
        int64_t passLines = linesRead - passStartLine;
        if (repeatedLines + passLines > Demo::kMostRepeatedLines) return false;
        repeatedLines += passLines;
        passStartLine = linesRead;
        return true;
    }
};

void Demo::readTimeline() {
    const char* text = script.c_str();
    TimelineCursor cursor;
    size_t position = 0;
    while (true) {
        position = script::skipSeparators(text, position);
        if (text[position] == '\0') return;
        size_t wordStart = position;
        size_t afterWord = script::wordEnd(text, position);
        std::string_view word(text + wordStart, afterWord - wordStart);
        ++cursor.linesRead;
        size_t searchFrom = readTimelineCommand(word, afterWord, cursor);
        size_t lineEnd = script::findLineEnd(text, searchFrom);
        if (lineEnd == script::kNoLineEnd) return;
        position = script::nextLineStart(text, lineEnd);
    }
}

size_t Demo::readTimelineCommand(std::string_view word, size_t position, TimelineCursor& cursor) {
    using script::sameWord;
    const char* text = script.c_str();
    const int32_t t0 = cursor.offset;

    if (sameWord(word, "timeadd")) {
        int32_t value = 0;
        ArgumentReader(text, position).integer(value);
        cursor.offset = addTimes(cursor.offset, value);
    } else if (sameWord(word, "repeat")) {
        ArgumentReader(text, position).integer(cursor.repeatCount).integer(cursor.repeatStep);
        cursor.repeatPosition = position;
        cursor.repeatOffset = cursor.offset;
        cursor.passStartLine = cursor.linesRead;
    } else if (sameWord(word, "endrepeat")) {
        if (cursor.startAnotherPass()) {
            --cursor.repeatCount;
            cursor.offset = addTimes(cursor.offset, cursor.repeatStep);
            return cursor.repeatPosition;  // read on with the line after the "repeat" line
        }
        cursor.offset = cursor.repeatOffset;
    } else if (sameWord(word, "playscene")) {
        readPlayScene(position, t0);
    } else if (sameWord(word, "crossfade")) {
        readCrossfade(position, t0);
    } else if (sameWord(word, "renderinpic")) {
        readRenderInPic(position, t0);
    } else if (sameWord(word, "switchkeys")) {
        readSwitchKeys(position, t0);
    } else if (sameWord(word, "playmusic")) {
        int32_t value = 0;
        if (ArgumentReader(text, position).integer(value).ok()) musicStart = addTimes(value, t0);
    } else if (sameWord(word, "showpic")) {
        readPictureLayer(position, t0, 0);
    } else if (sameWord(word, "addpic")) {
        readPictureLayer(position, t0, 1);
    } else if (sameWord(word, "showtext")) {
        return readText(position, t0);
    } else if (sameWord(word, "rotatepic")) {
        readRotatePic(position, t0);
    } else if (sameWord(word, "fadeto")) {
        readFade(position, t0, 0);
    } else if (sameWord(word, "fadefrom")) {
        readFade(position, t0, 1);
    } else if (sameWord(word, "hidetranspinfog")) {
        readSceneSetting(position, t0, SceneSettingEvent::kHideTransparentInFog);
    } else if (sameWord(word, "flaresize")) {
        readSceneSetting(position, t0, SceneSettingEvent::kFlareSize);
    } else if (sameWord(word, "slowflares")) {
        readSceneSetting(position, t0, SceneSettingEvent::kSlowFlares);
    } else if (sameWord(word, "rottexture")) {
        readRotTexture(position, t0);
    } else if (sameWord(word, "exit")) {
        // The exit time is absolute: the running offset is not added.
        ArgumentReader(text, position).integer(exitTime);
    }
    return position;
}

// A scene play without its speed has no usable scene time: such lines are dropped whole.
void Demo::readPlayScene(size_t position, int32_t t0) {
    auto event = std::make_unique<PlaySceneEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->sceneName).integer(event->start).number(event->speed).integer(event->offset);
    if (args.converted() < 3) return;
    event->start = addTimes(event->start, t0);
    own(playSceneEvents, std::move(event));
}

void Demo::readCrossfade(size_t position, int32_t t0) {
    auto event = std::make_unique<CrossfadeEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->sceneName).integer(event->start).integer(event->end).number(event->speed)
        .integer(event->offset);
    if (args.converted() < 4) return;
    event->start = addTimes(event->start, t0);
    event->end = addTimes(event->end, t0);
    own(crossfadeEvents, std::move(event));
}

void Demo::readRenderInPic(size_t position, int32_t t0) {
    auto event = std::make_unique<RenderInPicEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->sceneName).word(event->pictureName).integer(event->start)
        .integer(event->end).number(event->speed).integer(event->offset);
    if (args.converted() < 5) return;
    event->start = addTimes(event->start, t0);
    event->end = addTimes(event->end, t0);
    own(renderInPicEvents, std::move(event));
}

void Demo::readSwitchKeys(size_t position, int32_t t0) {
    auto event = std::make_unique<SwitchKeysEvent>();
    ArgumentReader(script.c_str(), position).word(event->keySetName).integer(event->time);
    event->time = addTimes(event->time, t0);
    own(switchKeysEvents, std::move(event));
}

void Demo::readPictureLayer(size_t position, int32_t t0, int32_t additive) {
    auto event = std::make_unique<PictureLayerEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->pictureName).integer(event->start).integer(event->end);
    for (double& value : event->from) args.number(value);
    for (double& value : event->to) args.number(value);
    holdStillWhenUnset(event->from, event->to);
    event->start = addTimes(event->start, t0);
    event->end = addTimes(event->end, t0);
    event->additive = additive;
    own(pictureLayerEvents, std::move(event));
}

// A quoted text is taken whole, blanks included, and the line end is searched from its
// closing quote; an unquoted word names a registered text. A quote that is never closed
// drops the line.
size_t Demo::readText(size_t position, int32_t t0) {
    const char* text = script.c_str();
    auto event = std::make_unique<TextEvent>();
    size_t argumentsFrom = script::skipBlanks(text, position);
    size_t searchFrom = position;
    if (text[argumentsFrom] == '"') {
        size_t open = argumentsFrom + 1;
        const char* close = std::strchr(text + open, '"');
        if (close == nullptr) return position;
        event->text.assign(text + open, close);
        event->isLiteral = 1;
        argumentsFrom = static_cast<size_t>(close - text) + 1;
        searchFrom = argumentsFrom;
    } else {
        ArgumentReader nameReader(text, argumentsFrom);
        nameReader.word(event->text);
        argumentsFrom = nameReader.position();
    }
    ArgumentReader args(text, argumentsFrom);
    args.word(event->keyMapName).integer(event->start).integer(event->end);
    for (double& value : event->from) args.number(value);
    for (double& value : event->to) args.number(value);
    holdStillWhenUnset(event->from, event->to);
    event->start = addTimes(event->start, t0);
    event->end = addTimes(event->end, t0);
    own(textEvents, std::move(event));
    return searchFrom;
}

void Demo::readRotatePic(size_t position, int32_t t0) {
    auto event = std::make_unique<RotatePicEvent>();
    ArgumentReader(script.c_str(), position)
        .word(event->pictureName)
        .integer(event->start)
        .integer(event->end)
        .number(event->centerX)
        .number(event->centerY)
        .number(event->angleFrom)
        .number(event->angleTo);
    event->start = addTimes(event->start, t0);
    event->end = addTimes(event->end, t0);
    own(rotatePicEvents, std::move(event));
}

void Demo::readFade(size_t position, int32_t t0, int32_t fromColor) {
    auto event = std::make_unique<FadeEvent>();
    ArgumentReader(script.c_str(), position)
        .hex(event->color)
        .integer(event->start)
        .integer(event->end)
        .number(event->maxOpacity);
    event->start = addTimes(event->start, t0);
    event->end = addTimes(event->end, t0);
    event->fromColor = fromColor;
    own(fadeEvents, std::move(event));
}

void Demo::readSceneSetting(size_t position, int32_t t0, int32_t kind) {
    auto event = std::make_unique<SceneSettingEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->sceneName).integer(event->time);
    if (kind == SceneSettingEvent::kFlareSize)
        args.number(event->sizeValue);
    else
        args.integer(event->flagValue);
    event->time = addTimes(event->time, t0);
    event->kind = kind;
    own(sceneSettingEvents, std::move(event));
}

void Demo::readRotTexture(size_t position, int32_t t0) {
    auto event = std::make_unique<RotTextureEvent>();
    ArgumentReader(script.c_str(), position)
        .word(event->sceneName)
        .word(event->objectName)
        .integer(event->time)
        .integer(event->end)
        .number(event->rate[0])
        .number(event->rate[1])
        .number(event->rate[2]);
    event->time = addTimes(event->time, t0);
    event->end = addTimes(event->end, t0);
    own(rotTextureEvents, std::move(event));
}
