// What the timeline pass notices about the lines it reads: arguments that are missing, do not
// parse or are left over, misspelt command words, quoted texts without their closing quote,
// events that end before they start or start after the exit time. Nothing here changes what
// the pass reads.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "director/demo.h"
#include "director/script_commands.h"
#include "director/script_reading.h"

using script::ArgumentReader;
using Kind = ScriptFinding::Kind;

namespace {

// Works on its own copy, so the caller's name stays as it was. The cast is needed because toupper
// is undefined for negative char values other than EOF.
std::string capitals(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// What an argument of this name must be, for "... is not a whole number".
std::string expectedKind(const std::string& name) {
    // Must stay in step with the argument names of the command table: a whole-number argument
    // under a name not listed here would be described as "a number".
    static const char* const kWholeNumbers[] = {"start", "end", "time", "offset", "count", "step", "flag"};
    if (name == "colour") return "a hexadecimal colour (RRGGBB)";
    for (const char* whole : kWholeNumbers)
        if (name == whole) return "a whole number";
    return "a number";
}

bool lettersOnly(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) != 0;
    });
}

}  // namespace

// Gets the words that findScriptCommand does not know. The letters test comes first, so comment
// lines are never entered in the set of lines already looked at.
void Demo::noteUnknownWord(std::string_view word) {
    if (!lettersOnly(word)) return;  // "//", "#", numbers: comments
    // A repeated block reads its lines again: each line's word is looked at once.
    if (!unknownWordLines_.insert(currentLine_).second) return;
    static const std::vector<std::string> words = [] {
        std::vector<std::string> all;
        for (const ScriptCommand& command : scriptCommands()) all.emplace_back(command.word);
        return all;
    }();
    // An empty result means no command is close enough; such a word is passed over without a
    // finding.
    const std::string nearest = nearestWord(word, words);
    if (nearest.empty()) return;
    findings.warning(Kind::UnknownCommand, currentLine_,
                     "unknown command \"" + std::string(word) + "\" (did you mean \"" + nearest +
                         "\"?); the line is skipped");
}

// Reports at most one finding per reader, from the trouble it noted. It needs currentCommand_,
// which readTimelineCommand sets before any reader runs. argumentBase shifts the index when a
// command is read by two readers: showtext reads its text first, so index 0 of the second reader
// is argument 1 of the command.
void Demo::noteArguments(const ArgumentReader& args, bool dropped, int argumentBase,
                         bool lastReader) {
    const ScriptCommand& command = *currentCommand_;
    const std::string prefix = std::string(command.word) + ": ";
    // The caller decides this, because trouble alone does not lose the line: a playscene without
    // its last argument is still kept.
    const std::string consequence = dropped ? "; the line is skipped" : "";
    const ArgumentReader::Trouble& trouble = args.trouble();
    const int index = argumentBase + trouble.index;
    const std::string name = command.argumentName(index);
    switch (trouble.kind) {
    case ArgumentReader::Trouble::Kind::None: {
        // After a reader that is not the last, the rest of the line still holds arguments, so only
        // the last one looks for leftovers.
        const std::string extra = lastReader ? args.leftover() : std::string();
        if (!extra.empty())
            findings.warning(Kind::Arguments, currentLine_,
                             prefix + "\"" + extra + "\" after the last argument is ignored (" +
                                 command.synopsis() + ")");
        return;
    }
    case ArgumentReader::Trouble::Kind::Missing:
        // The index counts from 0, so with three required arguments index 3 is the first that may
        // be left out.
        if (index >= command.required) {
            // An argument that may be left out was left out, unless the next line's word was
            // taken for it.
            if (trouble.converted)
                findings.warning(Kind::Arguments, currentLine_,
                                 prefix + capitals(name) + " is read from the next line");
            return;
        }
        findings.warning(Kind::Arguments, currentLine_,
                         prefix + capitals(name) + " is missing (" + command.synopsis() + ")" +
                             (trouble.converted ? "; a word of the next line is read in its place"
                                                : "") +
                             consequence);
        return;
    case ArgumentReader::Trouble::Kind::Unparsed:
        findings.warning(Kind::Arguments, currentLine_,
                         prefix + capitals(name) + " \"" + trouble.word + "\" is not " +
                             expectedKind(name) + consequence);
        return;
    }
}

// Covers a TO list that was begun but not finished. With 5 values and 10 arguments converted, 7
// follow the first three, so 2 are TO values and the finding says 2 of 5. None or all 5 is fine.
// The last TO slot then still holds -1, which makes holdStillWhenUnset overwrite the values that
// were given.
void Demo::notePartialEndValues(const ArgumentReader& args, int values, const char* what) {
    // noteArguments has already reported the word that stopped the list.
    if (args.trouble().kind == ArgumentReader::Trouble::Kind::Unparsed) return;
    const int given = args.converted() - 3;  // after the name, the start and the end
    const int endValues = given - values;
    if (endValues <= 0 || endValues >= values) return;
    findings.warning(Kind::Arguments, currentLine_,
                     std::string(currentCommand_->word) + ": only " + std::to_string(endValues) +
                         " of the " + std::to_string(values) +
                         " TO values are given; they are ignored and the " + what +
                         " stands still");
}

// A closingLine of 0 stands for a quote that is never closed. A quote closed on the command's own
// line gives no finding.
void Demo::noteUnclosedQuote(int closingLine) {
    if (closingLine == 0) {
        findings.warning(Kind::Arguments, currentLine_,
                         "showtext: the quote is never closed; the line is skipped");
    } else if (closingLine > currentLine_) {
        findings.warning(Kind::Arguments, currentLine_,
                         "showtext: the quoted text goes on to line " + std::to_string(closingLine) +
                             ", where its closing quote is; the lines between are not read as "
                             "timeline lines");
    }
}

// Callers pass the times as written, before the running offset is added, so the message shows the
// numbers found on the script line. An equal start and end is accepted.
void Demo::noteSpan(int32_t start, int32_t end) {
    if (end >= start) return;
    findings.warning(Kind::Timing, currentLine_,
                     std::string(currentCommand_->word) + ": it ends (" + std::to_string(end) +
                         ") before it starts (" + std::to_string(start) + ")");
}

namespace {

// The command word that made an event of the given list.
const char* settingWord(const SceneSettingEvent& event) {
    switch (event.kind) {
    case SceneSettingEvent::kHideTransparentInFog: return "hidetranspinfog";
    case SceneSettingEvent::kFlareSize: return "flaresize";
    default: return "slowflares";
    }
}

}  // namespace

// Runs after the whole script is read, because an exit command may stand below the events it cuts
// off. Event times already include the running offset here, so a start written as 50 under an
// offset of 1000 is compared and reported as 1050.
void Demo::checkAgainstExitTime() {
    if (exitTime == -1) return;
    auto note = [&](int line, const std::string& word, int32_t start) {
        // A start equal to the exit time is reported too.
        if (start < exitTime) return;
        findings.warning(Kind::Timing, line,
                         word + ": it starts at " + std::to_string(start) +
                             ", at or after the exit time " + std::to_string(exitTime) +
                             ", so it never shows",
                         "after-exit");
    };
    // The casts in these loops are unchecked: each list must hold only the event type that its
    // reader puts there.
    for (TimelineEvent* item = playSceneEvents.head; item; item = item->next)
        note(item->scriptLine, "playscene", static_cast<PlaySceneEvent*>(item)->start);
    for (TimelineEvent* item = crossfadeEvents.head; item; item = item->next)
        note(item->scriptLine, "crossfade", static_cast<CrossfadeEvent*>(item)->start);
    for (TimelineEvent* item = renderInPicEvents.head; item; item = item->next)
        note(item->scriptLine, "renderinpic", static_cast<RenderInPicEvent*>(item)->start);
    for (TimelineEvent* item = switchKeysEvents.head; item; item = item->next)
        note(item->scriptLine, "switchkeys", static_cast<SwitchKeysEvent*>(item)->time);
    for (TimelineEvent* item = pictureLayerEvents.head; item; item = item->next) {
        auto* layer = static_cast<PictureLayerEvent*>(item);
        note(item->scriptLine, layer->additive ? "addpic" : "showpic", layer->start);
    }
    for (TimelineEvent* item = textEvents.head; item; item = item->next)
        note(item->scriptLine, "showtext", static_cast<TextEvent*>(item)->start);
    for (TimelineEvent* item = rotatePicEvents.head; item; item = item->next)
        note(item->scriptLine, "rotatepic", static_cast<RotatePicEvent*>(item)->start);
    for (TimelineEvent* item = fadeEvents.head; item; item = item->next) {
        auto* fade = static_cast<FadeEvent*>(item);
        note(item->scriptLine, fade->fromColor ? "fadefrom" : "fadeto", fade->start);
    }
    for (TimelineEvent* item = sceneSettingEvents.head; item; item = item->next) {
        auto* setting = static_cast<SceneSettingEvent*>(item);
        note(item->scriptLine, settingWord(*setting), setting->time);
    }
    // These events derive from SceneSettingEvent but leave kind at 0, so settingWord would call
    // them "hidetranspinfog"; the word is given directly instead.
    for (TimelineEvent* item = rotTextureEvents.head; item; item = item->next)
        note(item->scriptLine, "rottexture", static_cast<RotTextureEvent*>(item)->time);
    // Only the last playmusic that parsed is kept, so only that one is checked.
    if (musicStart != -1 && musicStartLine_ > 0) note(musicStartLine_, "playmusic", musicStart);
}
