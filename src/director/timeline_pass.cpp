// The timeline pass: reads the script from its first character and turns every timeline
// command into an event record, adding the running time offset ("timeadd", "repeat") to
// every time except the exit time. Resource commands and comments are skipped line by line.
// What it notices on the way (arguments, misspelt words, repeat blocks, times) goes to the
// findings (timeline_findings.cpp) without changing what is read.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "director/demo.h"
#include "director/script_commands.h"
#include "director/script_reading.h"

using script::ArgumentReader;

namespace {

// Adds two script times without overflowing: the result is held at the 32-bit range.
int32_t addTimes(int32_t a, int32_t b) {
    // One operand is widened first, so the sum itself cannot overflow: 2147483000 + 1000 gives
    // 2147484000 and is held at 2147483647.
    int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// A value read as "-1.0" or left unread in the last `to` slot means "stay at `from`".
template <size_t N>
void holdStillWhenUnset(double (&from)[N], double (&to)[N]) {
    // The last slot decides for the whole array. With only two of five TO values read, to[4] is
    // still -1, so those two are replaced as well and nothing moves. The exact comparison works
    // because -1.0 has an exact double form.
    if (to[N - 1] == -1.0)
        for (size_t i = 0; i < N; ++i) to[i] = from[i];
}

}  // namespace

// The running state of the pass: the time offset and the one repeat record. An "endrepeat"
// without a "repeat" finds count 0 and offset 0.
struct Demo::TimelineCursor {
    // Added to the times of the events that follow. "timeadd" and each further repeat pass change
    // it.
    int32_t offset = 0;
    // Passes still to come after the current one: a count of 3 reads the block four times in all.
    int32_t repeatCount = 0;
    int32_t repeatStep = 0;
    // The offset found at the last "repeat". Going back to it when the block ends also undoes any
    // "timeadd" inside the block.
    int32_t repeatOffset = 0;
    // Just after the word "repeat", not the start of the next line; the main loop finds that
    // line's end from here.
    size_t repeatPosition = 0;
    // Blank lines are not counted, since skipSeparators runs over them before a word is taken.
    int64_t linesRead = 0;       // every line read, repeated ones included
    int64_t passStartLine = 0;   // linesRead when the current repeat pass began
    int64_t repeatedLines = 0;   // lines read again by all repeats so far
    bool repeatOpen = false;     // a "repeat" waits for its "endrepeat"
    int repeatLine = 0;          // the script line of that "repeat"

    // Whether "endrepeat" may start another pass: the count is not used up and the lines
    // of this pass still fit into the script's budget of repeated lines.
    bool startAnotherPass() {
        // Changes the line counters only when a pass is granted; the caller lowers repeatCount. A
        // refusal with the count still at 1 or more therefore means that the budget ran out.
        if (repeatCount < 1) return false;
        int64_t passLines = linesRead - passStartLine;
        if (repeatedLines + passLines > Demo::kMostRepeatedLines) return false;
        repeatedLines += passLines;
        passStartLine = linesRead;
        return true;
    }
};

// Each round takes the first word of a line, lets readTimelineCommand handle it and moves on to
// the line after the returned position. The script string must not change meanwhile, because text
// and word point into it.
void Demo::readTimeline() {
    const char* text = script.c_str();
    // Must be rebuilt before the loop, which turns positions into line numbers with it.
    scriptLines_ = ScriptLines(script);
    unknownWordLines_.clear();
    TimelineCursor cursor;
    size_t position = 0;
    while (true) {
        position = script::skipSeparators(text, position);
        if (text[position] == '\0') break;
        size_t wordStart = position;
        size_t afterWord = script::wordEnd(text, position);
        std::string_view word(text + wordStart, afterWord - wordStart);
        ++cursor.linesRead;
        // Set before the command is read, because the findings made on the way use it. A repeated
        // line gets the same number on every pass.
        currentLine_ = scriptLines_.lineAt(wordStart);
        // This position decides which line comes next: usually it is just after the command word,
        // for a quoted showtext just after the closing quote, and for an "endrepeat" that loops
        // just after the word "repeat". How far an ArgumentReader ran into later lines does not
        // matter, so those lines are still read as commands.
        size_t searchFrom = readTimelineCommand(word, afterWord, cursor);
        size_t lineEnd = script::findLineEnd(text, searchFrom);
        // The last line has no carriage return; its command has been handled by now.
        if (lineEnd == script::kNoLineEnd) break;
        position = script::nextLineStart(text, lineEnd);
    }
    if (cursor.repeatOpen)
        findings.warning(ScriptFinding::Kind::Structure, cursor.repeatLine,
                         "repeat without endrepeat: its lines are read once");
    checkAgainstExitTime();
}

// Must run before the switch in readTimelineCommand, where "endrepeat" clears repeatOpen. A
// further pass begins after the word "repeat", so that command is not met again and gives no
// finding about nesting.
void Demo::noteRepeatCommand(const ScriptCommand& command, TimelineCursor& cursor) {
    using Kind = ScriptFinding::Kind;
    if (command.id == CommandId::Repeat) {
        if (cursor.repeatOpen)
            findings.warning(Kind::Structure, currentLine_,
                             "repeat inside a repeat block replaces the outer repeat "
                             "(repeats do not nest)");
        cursor.repeatOpen = true;
        cursor.repeatLine = currentLine_;
    } else if (command.id == CommandId::EndRepeat && !cursor.repeatOpen) {
        findings.warning(Kind::Structure, currentLine_,
                         "endrepeat without a repeat: the time offset goes back to its value at "
                         "the last repeat (0 if there was none)");
    }
}

size_t Demo::readTimelineCommand(std::string_view word, size_t position, TimelineCursor& cursor) {
    const ScriptCommand* command = findScriptCommand(word);
    if (!command) noteUnknownWord(word);
    // Returning the position after the word makes the main loop skip the rest of the line.
    if (!command || command->pass != ScriptPass::Timeline) return position;
    currentCommand_ = command;
    noteRepeatCommand(*command, cursor);
    const char* text = script.c_str();
    // Taken before the switch, so a command that changes the offset affects later lines only.
    const int32_t t0 = cursor.offset;

    switch (command->id) {
    case CommandId::TimeAdd: {
        int32_t value = 0;
        ArgumentReader args(text, position);
        args.integer(value);
        noteArguments(args, false);
        // Offsets add up: 100 followed by "timeadd 50" gives 150. A missing value stays 0 and
        // changes nothing.
        cursor.offset = addTimes(cursor.offset, value);
        break;
    }
    case CommandId::Repeat: {
        ArgumentReader args(text, position);
        args.integer(cursor.repeatCount).integer(cursor.repeatStep);
        noteArguments(args, false);
        cursor.repeatPosition = position;
        cursor.repeatOffset = cursor.offset;
        // linesRead already includes the "repeat" line, so the pass is counted from the line after
        // it.
        cursor.passStartLine = cursor.linesRead;
        break;
    }
    case CommandId::EndRepeat:
        // With count 2, step 100 and a starting offset of 0, the block is read at offsets 0, 100
        // and 200, and the lines after it are at 0 again. The step is added to the current offset,
        // so a "timeadd" inside the block carries over from pass to pass.
        if (cursor.startAnotherPass()) {
            --cursor.repeatCount;
            cursor.offset = addTimes(cursor.offset, cursor.repeatStep);
            return cursor.repeatPosition;  // read on with the line after the "repeat" line
        }
        // Passes are left here only if the line budget refused one.
        if (cursor.repeatCount >= 1)
            findings.warning(ScriptFinding::Kind::Structure, currentLine_,
                             "the repeats of the script read more than " +
                                 std::to_string(kMostRepeatedLines) +
                                 " lines again: this block ends early");
        cursor.repeatOpen = false;
        cursor.offset = cursor.repeatOffset;
        break;
    case CommandId::PlayScene: readPlayScene(position, t0); break;
    case CommandId::Crossfade: readCrossfade(position, t0); break;
    case CommandId::RenderInPic: readRenderInPic(position, t0); break;
    case CommandId::SwitchKeys: readSwitchKeys(position, t0); break;
    case CommandId::PlayMusic: {
        int32_t value = 0;
        ArgumentReader args(text, position);
        args.integer(value);
        noteArguments(args, !args.ok());
        // A value that does not parse leaves the start from an earlier playmusic in force. Time
        // and line are set together, as checkAgainstExitTime reports them as a pair.
        if (args.ok()) {
            musicStart = addTimes(value, t0);
            musicStartLine_ = currentLine_;
        }
        break;
    }
    case CommandId::ShowPic: readPictureLayer(position, t0, 0); break;
    case CommandId::AddPic: readPictureLayer(position, t0, 1); break;
    // Quoted text may contain carriage returns, so this reader returns its own position for the
    // line end search.
    case CommandId::ShowText: return readText(position, t0);
    case CommandId::RotatePic: readRotatePic(position, t0); break;
    case CommandId::FadeTo: readFade(position, t0, 0); break;
    case CommandId::FadeFrom: readFade(position, t0, 1); break;
    case CommandId::HideTranspInFog:
        readSceneSetting(position, t0, SceneSettingEvent::kHideTransparentInFog);
        break;
    case CommandId::FlareSize: readSceneSetting(position, t0, SceneSettingEvent::kFlareSize); break;
    case CommandId::SlowFlares: readSceneSetting(position, t0, SceneSettingEvent::kSlowFlares); break;
    case CommandId::RotTexture: readRotTexture(position, t0); break;
    case CommandId::Exit: {
        // The exit time is absolute: the running offset is not added.
        ArgumentReader args(text, position);
        args.integer(exitTime);
        noteArguments(args, false);
        break;
    }
    default:
        break;
    }
    return position;
}

// A scene play without its speed has no usable scene time: such lines are dropped whole.
void Demo::readPlayScene(size_t position, int32_t t0) {
    // Name, start and speed must be read; the offset may stay 0. With "playscene a 100 0.5" under
    // a running offset of 200, the start becomes 300 and frame time 340 is scene time (340 - 300)
    // * 0.5 = 20.
    auto event = std::make_unique<PlaySceneEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->sceneName).integer(event->start).number(event->speed).integer(event->offset);
    noteArguments(args, args.converted() < 3);
    if (args.converted() < 3) return;
    event->start = addTimes(event->start, t0);
    // The event is moved away here, so its fields must be complete before this call.
    ownEvent(playSceneEvents, std::move(event));
}

// The end comes before the speed here, so four arguments must be read for the speed to be among
// them.
void Demo::readCrossfade(size_t position, int32_t t0) {
    auto event = std::make_unique<CrossfadeEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->sceneName).integer(event->start).integer(event->end).number(event->speed)
        .integer(event->offset);
    noteArguments(args, args.converted() < 4);
    if (args.converted() < 4) return;
    noteSpan(event->start, event->end);
    event->start = addTimes(event->start, t0);
    event->end = addTimes(event->end, t0);
    ownEvent(crossfadeEvents, std::move(event));
}

// Two names come first, which raises the number of arguments needed up to the speed to five.
void Demo::readRenderInPic(size_t position, int32_t t0) {
    auto event = std::make_unique<RenderInPicEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->sceneName).word(event->pictureName).integer(event->start)
        .integer(event->end).number(event->speed).integer(event->offset);
    noteArguments(args, args.converted() < 5);
    if (args.converted() < 5) return;
    noteSpan(event->start, event->end);
    event->start = addTimes(event->start, t0);
    event->end = addTimes(event->end, t0);
    ownEvent(renderInPicEvents, std::move(event));
}

// Not dropped when the time is missing: the time stays 0 and the switch happens at the running
// offset.
void Demo::readSwitchKeys(size_t position, int32_t t0) {
    auto event = std::make_unique<SwitchKeysEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->keySetName).integer(event->time);
    noteArguments(args, false);
    event->time = addTimes(event->time, t0);
    ownEvent(switchKeysEvents, std::move(event));
}

void Demo::readPictureLayer(size_t position, int32_t t0, int32_t additive) {
    auto event = std::make_unique<PictureLayerEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->pictureName).integer(event->start).integer(event->end);
    // After a failed argument the remaining calls read nothing, so the slots left over keep their
    // defaults, including the -1 in the last TO slot.
    for (double& value : event->from) args.number(value);
    for (double& value : event->to) args.number(value);
    noteArguments(args, false);
    notePartialEndValues(args, PictureLayerEvent::kValues, "layer");
    // Must follow both loops, since it looks at the last TO slot and copies the finished FROM
    // values.
    holdStillWhenUnset(event->from, event->to);
    noteSpan(event->start, event->end);
    event->start = addTimes(event->start, t0);
    event->end = addTimes(event->end, t0);
    event->additive = additive;
    ownEvent(pictureLayerEvents, std::move(event));
}

// A quoted text is taken whole, blanks included, and the line end is searched from its
// closing quote; an unquoted word names a registered text. A quote that is never closed
// drops the line.
size_t Demo::readText(size_t position, int32_t t0) {
    const char* text = script.c_str();
    auto event = std::make_unique<TextEvent>();
    // Only blanks and tabs are skipped, so an opening quote counts only on the command's own line.
    size_t argumentsFrom = script::skipBlanks(text, position);
    size_t searchFrom = position;
    int closingLine = 0;
    if (text[argumentsFrom] == '"') {
        size_t open = argumentsFrom + 1;
        // The first quote after the opening one ends the text, so a literal cannot contain a
        // quote. The search may cross line ends.
        const char* close = std::strchr(text + open, '"');
        if (close == nullptr) {
            noteUnclosedQuote(0);
            return position;
        }
        event->text.assign(text + open, close);
        event->isLiteral = 1;
        argumentsFrom = static_cast<size_t>(close - text) + 1;
        searchFrom = argumentsFrom;
        // argumentsFrom - 1 is the closing quote itself.
        closingLine = scriptLines_.lineAt(argumentsFrom - 1);
        noteUnclosedQuote(closingLine);
    } else {
        ArgumentReader nameReader(text, argumentsFrom);
        nameReader.word(event->text);
        // The name is argument 0, and false marks that more arguments follow, so they are not
        // reported as leftovers.
        noteArguments(nameReader, false, 0, false);
        argumentsFrom = nameReader.position();
    }
    // Starts with a clean state: a missing name does not stop this reader.
    ArgumentReader args(text, argumentsFrom);
    args.word(event->keyMapName).integer(event->start).integer(event->end);
    for (double& value : event->from) args.number(value);
    for (double& value : event->to) args.number(value);
    // For an unquoted name closingLine is still 0, so the test passes.
    if (closingLine <= currentLine_) {  // arguments after a run-on text tell nothing more
        noteArguments(args, false, 1);
        notePartialEndValues(args, TextEvent::kValues, "text");
    }
    holdStillWhenUnset(event->from, event->to);
    noteSpan(event->start, event->end);
    event->start = addTimes(event->start, t0);
    event->end = addTimes(event->end, t0);
    ownEvent(textEvents, std::move(event));
    return searchFrom;
}

// Kept even when arguments are missing; unread angles stay 0.
void Demo::readRotatePic(size_t position, int32_t t0) {
    auto event = std::make_unique<RotatePicEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->pictureName)
        .integer(event->start)
        .integer(event->end)
        .number(event->centerX)
        .number(event->centerY)
        .number(event->angleFrom)
        .number(event->angleTo);
    noteArguments(args, false);
    noteSpan(event->start, event->end);
    event->start = addTimes(event->start, t0);
    event->end = addTimes(event->end, t0);
    ownEvent(rotatePicEvents, std::move(event));
}

// An opacity left out stays at 1.0.
void Demo::readFade(size_t position, int32_t t0, int32_t fromColor) {
    auto event = std::make_unique<FadeEvent>();
    ArgumentReader args(script.c_str(), position);
    args.hex(event->color).integer(event->start).integer(event->end).number(event->maxOpacity);
    noteArguments(args, false);
    noteSpan(event->start, event->end);
    event->start = addTimes(event->start, t0);
    event->end = addTimes(event->end, t0);
    event->fromColor = fromColor;
    ownEvent(fadeEvents, std::move(event));
}

void Demo::readSceneSetting(size_t position, int32_t t0, int32_t kind) {
    auto event = std::make_unique<SceneSettingEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->sceneName).integer(event->time);
    // The kind selects which value field is filled; the other keeps its 0.
    if (kind == SceneSettingEvent::kFlareSize)
        args.number(event->sizeValue);
    else
        args.integer(event->flagValue);
    noteArguments(args, false);
    event->time = addTimes(event->time, t0);
    event->kind = kind;
    ownEvent(sceneSettingEvents, std::move(event));
}

// The inherited kind stays 0 and has no meaning here; these events are told apart by their own
// list. A missing end stays 0, so noteSpan also reports the line if its time is above 0.
void Demo::readRotTexture(size_t position, int32_t t0) {
    auto event = std::make_unique<RotTextureEvent>();
    ArgumentReader args(script.c_str(), position);
    args.word(event->sceneName)
        .word(event->objectName)
        .integer(event->time)
        .integer(event->end)
        .number(event->rate[0])
        .number(event->rate[1])
        .number(event->rate[2]);
    noteArguments(args, false);
    noteSpan(event->time, event->end);
    event->time = addTimes(event->time, t0);
    event->end = addTimes(event->end, t0);
    ownEvent(rotTextureEvents, std::move(event));
}
