// The words of the script language: every command the two passes know, the pass that
// carries it out, and its arguments in order. Both passes find their commands here, so this
// table is the reader's command list; the manual (docs/script-language.md) and the checker's
// messages are held against it.
#pragma once

#include <span>
#include <string>
#include <string_view>

enum class ScriptPass { Resource, Timeline };

enum class CommandId {
    LoadScene, LoadKeys, LoadPic, LoadPict, LoadPica, LoadAlpha, LoadText, LoadKeyMap,
    SetFont, CreatePic, LoadMod, LoadStream,
    TimeAdd, Repeat, EndRepeat, PlayScene, Crossfade, RenderInPic, SwitchKeys, PlayMusic,
    ShowPic, AddPic, ShowText, RotatePic, FadeTo, FadeFrom, HideTranspInFog, FlareSize,
    SlowFlares, RotTexture, Exit,
};

struct ScriptCommand {
    CommandId id;
    const char* word;  // lower case, as the manual writes it
    ScriptPass pass;
    // The argument names in order, separated by blanks ("scene start speed offset").
    const char* arguments;
    // How many of them a line must give; the rest may be left out.
    int required;

    int argumentCount() const;
    // The name of argument index (from 0), or "" past the last one.
    std::string argumentName(int index) const;
    // "playscene SCENE START SPEED [OFFSET]": the word, the names in capitals, the ones that
    // may be left out in brackets.
    std::string synopsis() const;
};

// Every command, resource commands first, each in the order the manual lists them.
std::span<const ScriptCommand> scriptCommands();

// The command whose word equals word regardless of letter case, or null.
const ScriptCommand* findScriptCommand(std::string_view word);
