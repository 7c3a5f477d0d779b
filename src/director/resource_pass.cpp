// The resource pass: reads the script from its first character and carries out the twelve
// resource commands, each loading something into the registries. Timeline commands and
// comments are skipped line by line. After every command carried out the loading progress
// is shown. The first failure ends the pass with one line naming the command, the file and
// the reason.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "director/demo.h"
#include "director/music_player.h"
#include "director/script_reading.h"
#include "overlay/key_map.h"
#include "platform/files/files.h"

namespace {

enum class Arguments { NamePath, NameColourPath, TwoNames, Name, Path };
// Whether the pass checks for the end of the text before carrying out the command (a last
// line without a line end is then ignored) or after it (the line is carried out).
enum class EndCheck { Before, After };

struct CommandInfo {
    const char* word;
    Arguments arguments;
    EndCheck endCheck;
};

constexpr CommandInfo kCommands[] = {
    {"loadscene", Arguments::NamePath, EndCheck::Before},
    {"loadkeys", Arguments::NamePath, EndCheck::Before},
    {"loadpic", Arguments::NamePath, EndCheck::Before},
    {"loadpict", Arguments::NameColourPath, EndCheck::Before},
    {"loadpica", Arguments::NamePath, EndCheck::After},
    {"loadalpha", Arguments::NamePath, EndCheck::After},
    {"loadtext", Arguments::NamePath, EndCheck::After},
    {"loadkeymap", Arguments::NamePath, EndCheck::After},
    {"setfont", Arguments::TwoNames, EndCheck::After},
    {"createpic", Arguments::Name, EndCheck::After},
    {"loadmod", Arguments::Path, EndCheck::Before},
    {"loadstream", Arguments::Path, EndCheck::Before},
};

const CommandInfo* findCommand(std::string_view word) {
    for (const CommandInfo& command : kCommands)
        if (script::sameWord(word, command.word)) return &command;
    return nullptr;
}

enum PictureKind { kPlainPicture = 0, kColourKeyedPicture = 1, kAlphaPicture = 2 };

}  // namespace

// One resource line as read: its command, its arguments and where the line ends.
struct Demo::ResourceLine {
    const CommandInfo* command = nullptr;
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
    loadingProgress = 0.0;
    size_t position = 0;
    while (true) {
        position = script::skipSeparators(text, position);
        if (text[position] == '\0') return true;
        size_t afterWord = script::wordEnd(text, position);
        ResourceLine line;
        line.command = findCommand(std::string_view(text + position, afterWord - position));
        position = afterWord;
        if (line.command) {
            switch (line.command->arguments) {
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
            LineOutcome outcome = carryOut(line);
            if (outcome == LineOutcome::Failed) return false;
            if (outcome == LineOutcome::EndOfText) return true;
        }
        if (line.lineEnd == script::kNoLineEnd) return true;
        position = script::nextLineStart(text, line.lineEnd);
        if (line.command) showProgress();
    }
}

Demo::LineOutcome Demo::carryOut(const ResourceLine& line) {
    const bool lastLineOpen = line.lineEnd == script::kNoLineEnd;
    if (line.command->endCheck == EndCheck::Before && lastLineOpen) return LineOutcome::EndOfText;

    const std::string_view word = line.command->word;
    bool loaded = false;
    if (word == "loadscene") loaded = loadScene(line);
    else if (word == "loadkeys") loaded = loadKeySet(line);
    else if (word == "loadpic") loaded = loadPicture(line, kPlainPicture);
    else if (word == "loadpict") loaded = loadPicture(line, kColourKeyedPicture);
    else if (word == "loadpica") loaded = loadPicture(line, kAlphaPicture);
    else if (word == "loadalpha") loaded = loadAlpha(line);
    else if (word == "loadtext") loaded = loadText(line);
    else if (word == "loadkeymap") loaded = loadKeyMap(line);
    else if (word == "setfont") loaded = setFont(line);
    else if (word == "createpic") loaded = createPicture(line);
    else if (word == "loadmod") loaded = loadMusic(line, true);
    else if (word == "loadstream") loaded = loadMusic(line, false);

    if (!loaded) return LineOutcome::Failed;
    return lastLineOpen ? LineOutcome::EndOfText : LineOutcome::Loaded;
}

// Records the one line a load failure prints: "showreel: <command> <name>: <reason>".
bool Demo::fail(const ResourceLine& line, const std::string& reason) {
    loadFailure = std::string("showreel: ") + line.command->word;
    if (!line.name.empty()) loadFailure += " " + line.name;
    loadFailure += ": " + reason;
    return false;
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
