// The resource pass: reads the script from its first character and carries out the twelve
// resource commands, each loading something into the registries. Timeline commands and
// comments are skipped line by line. After every command carried out the loading progress
// is shown. The first failure ends the pass with one line naming the command, the file and
// the reason (in the checker's mode the pass notes it and goes on). Findings note missing
// arguments, names loaded twice and a last line that is not carried out.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "director/demo.h"
#include "director/music_player.h"
#include "director/script_commands.h"
#include "director/script_reading.h"
#include "overlay/key_map.h"
#include "platform/files/files.h"

namespace {

enum class Arguments { NamePath, NameColourPath, TwoNames, Name, Path };
// Whether the pass checks for the end of the text before carrying out the command (a last
// line without a line end is then ignored) or after it (the line is carried out).
enum class EndCheck { Before, After };

// How a resource line's arguments are laid out, and when its end-of-text check comes.
struct LineLayout {
    Arguments arguments;
    EndCheck endCheck;
};

LineLayout layoutOf(CommandId id) {
    switch (id) {
    case CommandId::LoadScene:
    case CommandId::LoadKeys:
    case CommandId::LoadPic: return {Arguments::NamePath, EndCheck::Before};
    case CommandId::LoadPict: return {Arguments::NameColourPath, EndCheck::Before};
    case CommandId::SetFont: return {Arguments::TwoNames, EndCheck::After};
    case CommandId::CreatePic: return {Arguments::Name, EndCheck::After};
    case CommandId::LoadMod:
    case CommandId::LoadStream: return {Arguments::Path, EndCheck::Before};
    default: return {Arguments::NamePath, EndCheck::After};
    }
}

// The resource command named by word, or null for timeline commands and other words.
const ScriptCommand* findResourceCommand(std::string_view word) {
    const ScriptCommand* command = findScriptCommand(word);
    return command && command->pass == ScriptPass::Resource ? command : nullptr;
}

enum PictureKind { kPlainPicture = 0, kColourKeyedPicture = 1, kAlphaPicture = 2 };

}  // namespace

// One resource line as read: its command, its arguments and where the line ends.
struct Demo::ResourceLine {
    const ScriptCommand* command = nullptr;
    std::string name;
    std::string second;  // the colour of "loadpict", the picture name of "setfont"
    std::string path;
    size_t lineEnd = script::kNoLineEnd;  // the carriage return, or none when the text ends
};

namespace {

// The next word of a resource line (blanks and tabs skipped before it).
std::string nextWord(const char* text, size_t& position) {
    position = script::skipBlanks(text, position);
    size_t end = script::wordEnd(text, position);
    std::string word(text + position, end - position);
    position = end;
    return word;
}

// Everything from after the blanks up to the carriage return (or the end of the text).
std::string restOfLine(const char* text, size_t& position) {
    position = script::skipBlanks(text, position);
    size_t start = position;
    while (text[position] != '\0' && text[position] != '\r') ++position;
    return std::string(text + start, position - start);
}

}  // namespace

bool Demo::loadResources() {
    const char* text = script.c_str();
    scriptLines_ = ScriptLines(script);
    definedNames_.clear();
    loadingProgress = 0.0;
    bool failed = false;
    size_t position = 0;
    while (true) {
        position = script::skipSeparators(text, position);
        if (text[position] == '\0') return !failed;
        size_t afterWord = script::wordEnd(text, position);
        currentLine_ = scriptLines_.lineAt(position);
        ResourceLine line;
        line.command = findResourceCommand(std::string_view(text + position, afterWord - position));
        position = afterWord;
        if (line.command) {
            switch (layoutOf(line.command->id).arguments) {
            case Arguments::NamePath:
                line.name = nextWord(text, position);
                line.path = restOfLine(text, position);
                break;
            case Arguments::NameColourPath:
                line.name = nextWord(text, position);
                line.second = nextWord(text, position);
                line.path = restOfLine(text, position);
                break;
            case Arguments::TwoNames:
                line.name = nextWord(text, position);
                line.second = nextWord(text, position);
                break;
            case Arguments::Name:
                line.name = nextWord(text, position);
                break;
            case Arguments::Path:
                line.path = restOfLine(text, position);
                break;
            }
        }
        line.lineEnd = script::findLineEnd(text, position);
        if (line.command) {
            noteResourceArguments(line);
            noteDuplicateName(line);
            LineOutcome outcome = carryOut(line);
            if (outcome == LineOutcome::Failed) {
                failed = true;
                if (!keepLoadingAfterFailure) return false;
            }
            if (outcome == LineOutcome::EndOfText) return !failed;
        }
        if (line.lineEnd == script::kNoLineEnd) return !failed;
        position = script::nextLineStart(text, line.lineEnd);
        if (line.command) showProgress();
    }
}

Demo::LineOutcome Demo::carryOut(const ResourceLine& line) {
    const bool lastLineOpen = line.lineEnd == script::kNoLineEnd;
    if (layoutOf(line.command->id).endCheck == EndCheck::Before && lastLineOpen) {
        findings.warning(ScriptFinding::Kind::Arguments, currentLine_,
                         std::string(line.command->word) +
                             ": the script's last line has no line end, so it is not carried out");
        return LineOutcome::EndOfText;
    }

    bool loaded = false;
    switch (line.command->id) {
    case CommandId::LoadScene: loaded = loadScene(line); break;
    case CommandId::LoadKeys: loaded = loadKeySet(line); break;
    case CommandId::LoadPic: loaded = loadPicture(line, kPlainPicture); break;
    case CommandId::LoadPict: loaded = loadPicture(line, kColourKeyedPicture); break;
    case CommandId::LoadPica: loaded = loadPicture(line, kAlphaPicture); break;
    case CommandId::LoadAlpha: loaded = loadAlpha(line); break;
    case CommandId::LoadText: loaded = loadText(line); break;
    case CommandId::LoadKeyMap: loaded = loadKeyMap(line); break;
    case CommandId::SetFont: loaded = setFont(line); break;
    case CommandId::CreatePic: loaded = createPicture(line); break;
    case CommandId::LoadMod: loaded = loadMusic(line, true); break;
    case CommandId::LoadStream: loaded = loadMusic(line, false); break;
    default: break;
    }

    if (!loaded) return LineOutcome::Failed;
    return lastLineOpen ? LineOutcome::EndOfText : LineOutcome::Loaded;
}

// Records the load failure as an error finding, and the first one as the line the player
// prints: "showreel: <command> <name>: <reason>".
bool Demo::fail(const ResourceLine& line, const std::string& reason) {
    std::string message = line.command->word;
    if (!line.name.empty()) message += " " + line.name;
    message += ": " + reason;
    if (!line.path.empty() && (line.path.back() == ' ' || line.path.back() == '\t'))
        message += " (the path ends with a blank, which is part of it)";
    if (loadFailure.empty()) loadFailure = "showreel: " + message;
    findings.error(ScriptFinding::Kind::LoadFailure, currentLine_, std::move(message));
    return false;
}

// Resource lines read their arguments from their own line only: a missing one is empty.
void Demo::noteResourceArguments(const ResourceLine& line) {
    const ScriptCommand& command = *line.command;
    int given = 0;
    switch (layoutOf(command.id).arguments) {
    case Arguments::NamePath: given = line.name.empty() ? 0 : line.path.empty() ? 1 : 2; break;
    case Arguments::NameColourPath:
        given = line.name.empty() ? 0 : line.second.empty() ? 1 : line.path.empty() ? 2 : 3;
        break;
    case Arguments::TwoNames: given = line.name.empty() ? 0 : line.second.empty() ? 1 : 2; break;
    case Arguments::Name: given = line.name.empty() ? 0 : 1; break;
    case Arguments::Path: given = line.path.empty() ? 0 : 1; break;
    }
    std::string prefix = std::string(command.word) + ": ";
    if (given < command.required) {
        std::string name = command.argumentName(given);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        findings.warning(ScriptFinding::Kind::Arguments, currentLine_,
                         prefix + name + " is missing (" + command.synopsis() + ")");
        return;
    }
    if (command.id == CommandId::LoadPict) {
        char* end = nullptr;
        std::strtoul(line.second.c_str(), &end, 16);
        if (end == line.second.c_str() || *end != '\0')
            findings.warning(ScriptFinding::Kind::Arguments, currentLine_,
                             prefix + "COLOUR \"" + line.second +
                                 "\" is not a hexadecimal colour (RRGGBB)");
    }
}

// A second scene, picture, text or key map of the same name is never found by it: look-ups
// take the first.
void Demo::noteDuplicateName(const ResourceLine& line) {
    const char* registry = nullptr;
    switch (line.command->id) {
    case CommandId::LoadScene:
    case CommandId::LoadKeys: registry = "scene or key set"; break;
    case CommandId::LoadPic:
    case CommandId::LoadPict:
    case CommandId::LoadPica:
    case CommandId::CreatePic: registry = "picture"; break;
    case CommandId::LoadText: registry = "text"; break;
    case CommandId::LoadKeyMap: registry = "key map"; break;
    default: return;
    }
    if (line.name.empty()) return;
    const auto [entry, added] = definedNames_.emplace(std::string(registry) + ":" + line.name, currentLine_);
    if (added) return;
    findings.warning(ScriptFinding::Kind::DuplicateName, currentLine_,
                     std::string(line.command->word) + ": a " + registry + " named \"" + line.name +
                         "\" is already loaded on line " + std::to_string(entry->second) +
                         "; names find the first, so this one is never used");
}

bool Demo::loadScene(const ResourceLine& line) {
    auto scene = std::make_unique<Scene>();
    scene->name = line.name;
    scene->primaryBatch = primaryBatch;
    scene->secondaryBatch = secondaryBatch;
    scene->screenWidth = width;
    scene->screenHeight = height;
    scene->probeSurface = probeSurface;
    scene->device = device;
    scene->pictureList = &pictures;
    if (flareClock) scene->flareClock = flareClock;
    std::string error;
    if (!scene->readSceneFile(line.path, &error))
        return fail(line, error.empty() ? files::normalizeSlashes(line.path) + ": cannot be read"
                                        : error);
    scenes.append(scene.get());
    ownedScenes_.push_back(std::move(scene));
    return true;
}

bool Demo::loadKeySet(const ResourceLine& line) {
    auto keys = std::make_unique<Scene>();
    keys->name = line.name;
    keys->device = device;
    std::string error;
    if (!keys->readKeySet(line.path, &error))
        return fail(line, error.empty() ? files::normalizeSlashes(line.path) + ": cannot be read"
                                        : error);
    keys->screenWidth = width;
    keys->screenHeight = height;
    scenes.append(keys.get());
    ownedScenes_.push_back(std::move(keys));
    return true;
}

bool Demo::loadPicture(const ResourceLine& line, int kind) {
    auto picture = std::make_unique<Picture>();
    picture->name = line.name;
    picture->device = device;
    bool loaded = false;
    if (kind == kPlainPicture) {
        loaded = picture->loadPlain(line.path);
    } else if (kind == kColourKeyedPicture) {
        // The colour is hexadecimal, with or without 0x; 0xRRGGBB becomes the opaque key
        // 0xFFRRGGBB.
        uint32_t colour = static_cast<uint32_t>(std::strtoul(line.second.c_str(), nullptr, 16));
        loaded = picture->loadColorKeyed(line.path, colour - 0x1000000u);
    } else {
        loaded = picture->loadWithAlpha(line.path);
    }
    if (!loaded) return fail(line, files::normalizeSlashes(line.path) + ": " + picture->lastError);
    picture->batch = primaryBatch;
    picture->width = width;
    picture->height = height;
    pictures.append(picture.get());
    ownedPictures_.push_back(std::move(picture));
    return true;
}

bool Demo::loadAlpha(const ResourceLine& line) {
    Picture* picture = findPicture(line.name);
    if (!picture) return fail(line, "no picture named " + line.name);
    if (!picture->loadAlphaChannel(line.path))
        return fail(line, files::normalizeSlashes(line.path) + ": " + picture->lastError);
    return true;
}

bool Demo::loadText(const ResourceLine& line) {
    auto entry = std::make_unique<TextEntry>(line.name);
    if (!entry->load(line.path))
        return fail(line, files::normalizeSlashes(line.path) + ": " + entry->lastError);
    own(texts, std::move(entry));
    return true;
}

bool Demo::loadKeyMap(const ResourceLine& line) {
    auto keyMap = std::make_unique<KeyMap>(line.name);
    if (!keyMap->load(line.path))
        return fail(line, files::normalizeSlashes(line.path) + ": file not found or unreadable");
    own(keyMaps, std::move(keyMap));
    return true;
}

bool Demo::setFont(const ResourceLine& line) {
    auto* keyMap = static_cast<KeyMap*>(keyMaps.findByName(line.name.c_str()));
    if (!keyMap) return fail(line, "no key map named " + line.name);
    Picture* sheet = findPicture(line.second);
    if (!sheet) return fail(line, "no picture named " + line.second);
    keyMap->picture = sheet;
    return true;
}

bool Demo::loadMusic(const ResourceLine& line, bool module) {
    // A later music line replaces the player; the earlier one is kept, neither stopped nor
    // freed.
    ownedMusic_.push_back(std::make_unique<MusicPlayer>(window));
    music = ownedMusic_.back().get();
    bool loaded = module ? music->loadModule(line.path) : music->loadStream(line.path);
    if (!loaded) return fail(line, files::normalizeSlashes(line.path) + ": " + music->failure());
    return true;
}

bool Demo::createPicture(const ResourceLine& line) {
    renderPictures.device = device;
    renderPictures.depthFormat = depthFormat;
    renderPictures.screenWidth = width;
    renderPictures.screenHeight = height;
    auto picture = std::make_unique<Picture>();
    picture->name = line.name;
    picture->device = device;
    if (!device || !createRenderPicture(renderPictures, *picture))
        return fail(line, "the 512 x 512 render texture cannot be created");
    picture->batch = primaryBatch;
    picture->width = width;
    picture->height = height;
    pictures.append(picture.get());
    ownedPictures_.push_back(std::move(picture));
    return true;
}
