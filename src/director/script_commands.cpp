/*
 * Holds the script language's vocabulary as one constant table and answers questions about its
 * rows. A lookup by word scans the table and returns a pointer to the row, so id, pass, argument
 * names and required count reach the caller together. A row keeps its argument names as one
 * blank-separated string; the count, a single name and the synopsis all come from splitting that
 * string afresh on each call.
 */
#include "director/script_commands.h"

#include <cctype>

#include "director/script_reading.h"

namespace {

using enum CommandId;
constexpr ScriptPass R = ScriptPass::Resource;
constexpr ScriptPass T = ScriptPass::Timeline;

// The required number counts from the left, so arguments that may be left out must stand at the
// end of a row's list: for fadeto, 3 of 4 leaves opacity optional.
constexpr ScriptCommand kScriptCommands[] = {
    {LoadScene, "loadscene", R, "name path", 2},
    {LoadKeys, "loadkeys", R, "name path", 2},
    {LoadPic, "loadpic", R, "name path", 2},
    {LoadPict, "loadpict", R, "name colour path", 3},
    {LoadPica, "loadpica", R, "name path", 2},
    {LoadAlpha, "loadalpha", R, "picture path", 2},
    {LoadText, "loadtext", R, "name path", 2},
    {LoadKeyMap, "loadkeymap", R, "name path", 2},
    {SetFont, "setfont", R, "keymap picture", 2},
    {CreatePic, "createpic", R, "name", 1},
    {LoadMod, "loadmod", R, "path", 1},
    {LoadStream, "loadstream", R, "path", 1},

    {TimeAdd, "timeadd", T, "time", 1},
    {Repeat, "repeat", T, "count step", 2},
    {EndRepeat, "endrepeat", T, "", 0},
    {PlayScene, "playscene", T, "scene start speed offset", 3},
    {Crossfade, "crossfade", T, "scene start end speed offset", 4},
    {RenderInPic, "renderinpic", T, "scene picture start end speed offset", 5},
    {SwitchKeys, "switchkeys", T, "keyset time", 2},
    {PlayMusic, "playmusic", T, "time", 1},
    {ShowPic, "showpic", T,
     "picture start end x y width height intensity to-x to-y to-width to-height to-intensity", 8},
    {AddPic, "addpic", T,
     "picture start end x y width height intensity to-x to-y to-width to-height to-intensity", 8},
    {ShowText, "showtext", T,
     "text keymap start end x y height intensity to-x to-y to-height to-intensity", 8},
    {RotatePic, "rotatepic", T, "picture start end pivot-x pivot-y angle to-angle", 7},
    {FadeTo, "fadeto", T, "colour start end opacity", 3},
    {FadeFrom, "fadefrom", T, "colour start end opacity", 3},
    {HideTranspInFog, "hidetranspinfog", T, "scene time flag", 3},
    {FlareSize, "flaresize", T, "scene time size", 3},
    {SlowFlares, "slowflares", T, "scene time flag", 3},
    {RotTexture, "rottexture", T, "scene object start end pitch heading bank", 7},
    {Exit, "exit", T, "time", 1},
};

// The start and length of argument index in a blank-separated list; length 0 past the end.
std::string_view nthName(std::string_view names, int index) {
    size_t position = 0;
    // For "name path" and index 1, the first turn finds "name" ending at 4; the second skips the
    // blank and returns "path".
    for (int i = 0;; ++i) {
        while (position < names.size() && names[position] == ' ') ++position;
        if (position >= names.size()) return {};
        size_t end = names.find(' ', position);
        if (end == std::string_view::npos) end = names.size();
        if (i == index) return names.substr(position, end - position);
        position = end;
    }
}

}  // namespace

int ScriptCommand::argumentCount() const {
    int count = 0;
    while (!nthName(arguments, count).empty()) ++count;
    return count;
}

std::string ScriptCommand::argumentName(int index) const {
    return std::string(nthName(arguments, index));
}

std::string ScriptCommand::synopsis() const {
    std::string text = word;
    const int count = argumentCount();
    for (int i = 0; i < count; ++i) {
        std::string name = argumentName(i);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        text += ' ';
        // One pair of brackets encloses all optional names, so crossfade, with 4 of 5 required,
        // ends in "[OFFSET]". When everything is required, neither bracket is written.
        if (i == required) text += '[';
        text += name;
    }
    if (required < count) text += ']';
    return text;
}

std::span<const ScriptCommand> scriptCommands() { return kScriptCommands; }

// The result points into the static table, so it stays valid for the whole run and is not the
// caller's to free.
const ScriptCommand* findScriptCommand(std::string_view word) {
    for (const ScriptCommand& command : kScriptCommands)
        if (script::sameWord(word, command.word)) return &command;
    return nullptr;
}
