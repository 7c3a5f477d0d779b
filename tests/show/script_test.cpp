#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>

#include "director/demo.h"
#include "director/timeline_events.h"
#include "generated_show.h"
#include "overlay/key_map.h"
#include "platform/files/files.h"
#include "show/script.h"

namespace {

// Every line end is a carriage return followed by a line feed, and nothing else ends a line.
void expectCrlfLines(const std::string& text) {
    ASSERT_FALSE(text.empty());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "line feed alone at " << i;
        }
        if (text[i] == '\r') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "carriage return alone at " << i;
        }
    }
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(BuiltInScript, LinesEndWithCarriageReturnAndLineFeed) {
    expectCrlfLines(builtInScript());
    expectCrlfLines(showtest::readFile(SHOWREEL_SOURCE_DIR "/examples/tour.script"));
}

TEST(BuiltInScrollText, IsOneLineOfUpperCaseWords) {
    const std::string text = builtInScrollText();
    ASSERT_GT(text.size(), 4000u);
    EXPECT_EQ(text.find("\r\n"), text.size() - 2);
    for (char c : text.substr(0, text.size() - 2)) {
        EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << c;
        EXPECT_TRUE(c >= 32 && c < 127) << int(c);
    }
}

// The timeline pass over the built-in script yields the show: music at 0, the station from 0
// at 0.06, the forms from 758 at speed 1, twenty greetings, the scrollers and the closing line.
TEST(BuiltInScript, TimelineIsTheShow) {
    Demo demo;
    demo.readTimeline();
    EXPECT_EQ(demo.musicStart, 0);
    EXPECT_EQ(demo.exitTime, 5320);
    ASSERT_EQ(demo.playSceneEvents.count, 2);
    auto* station = static_cast<PlaySceneEvent*>(demo.playSceneEvents.at(0));
    auto* forms = static_cast<PlaySceneEvent*>(demo.playSceneEvents.at(1));
    EXPECT_EQ(station->sceneName, "zstanica");
    EXPECT_EQ(station->start, 0);
    EXPECT_DOUBLE_EQ(station->speed, 0.06);
    EXPECT_EQ(forms->sceneName, "black");
    EXPECT_EQ(forms->start, 758);
    EXPECT_DOUBLE_EQ(forms->speed, 1.0);
    EXPECT_EQ(demo.pictureLayerEvents.count, 2);

    int greetings = 0, scrollers = 0, closing = 0;
    for (int i = 0; i < demo.textEvents.count; ++i) {
        auto* text = static_cast<TextEvent*>(demo.textEvents.at(i));
        EXPECT_EQ(text->keyMapName, "fontmap");
        if (!text->isLiteral) {
            EXPECT_EQ(text->text, "skrol");
            ++scrollers;
        } else if (text->start >= 5000) {
            ++closing;
        } else {
            EXPECT_GE(text->start, 253);
            EXPECT_LE(text->end, 385 + 3 * 126);
            ++greetings;
        }
    }
    EXPECT_EQ(greetings, 20);
    EXPECT_EQ(scrollers, 9);
    EXPECT_EQ(closing, 1);
    // One flash per greeting, the opening fade, the white fade into the second scene, the
    // white flash at the end and the fade to black.
    EXPECT_EQ(demo.fadeEvents.count, 24);
}

TEST(BuiltInScript, EveryFileItNamesIsGenerated) {
    const std::string& show = showtest::sharedShow();
    ASSERT_FALSE(show.empty());
    for (const std::string& script :
         {std::string(builtInScript()), showtest::readFile(SHOWREEL_SOURCE_DIR "/examples/tour.script")}) {
        const auto named = showtest::filesNamedBy(script);
        EXPECT_GE(named.size(), 8u);
        for (const std::string& path : named) EXPECT_FALSE(files::resolvePath(path, show).empty()) << path;
    }
    // The flare picture has a fixed path of its own.
    EXPECT_FALSE(files::resolvePath("data\\lens.jpg", show).empty());
}

// The tour script shows every command of the script language at least once.
TEST(TourScript, UsesEveryCommand) {
    const std::string script = showtest::readFile(SHOWREEL_SOURCE_DIR "/examples/tour.script");
    std::set<std::string> used;
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        if (words >> word) used.insert(word);
    }
    for (const char* command :
         {"loadscene", "loadkeys", "loadpic", "loadpict", "loadpica", "loadalpha", "loadtext", "loadkeymap",
          "setfont", "createpic", "loadmod", "loadstream", "timeadd", "repeat", "endrepeat", "playscene",
          "crossfade", "renderinpic", "switchkeys", "playmusic", "showpic", "addpic", "showtext", "rotatepic",
          "fadeto", "fadefrom", "hidetranspinfog", "flaresize", "slowflares", "rottexture", "exit"})
        EXPECT_TRUE(used.count(command)) << command;
}

// Every character the show writes with its bitmap font has a glyph in the key map.
TEST(BuiltInScript, TextsUseOnlyCharactersTheKeyMapHas) {
    const std::string& show = showtest::sharedShow();
    ASSERT_FALSE(show.empty());
    KeyMap keyMap;
    ASSERT_TRUE(keyMap.load(show + "/2d/glyphs.txt"));
    std::string shown = builtInScrollText();
    shown = shown.substr(0, shown.size() - 2);
    Demo demo;
    demo.readTimeline();
    for (int i = 0; i < demo.textEvents.count; ++i) {
        auto* text = static_cast<TextEvent*>(demo.textEvents.at(i));
        if (text->isLiteral) shown += text->text;
    }
    shown += showtest::readFile(show + "/tour/notes.txt");
    for (char c : shown) {
        if (c == '\r' || c == '\n') continue;
        EXPECT_GT(keyMap.advance[static_cast<unsigned char>(c)], 0.0) << "no glyph for '" << c << "'";
    }
    EXPECT_GT(keyMap.lineHeight, 0.0);
    EXPECT_LT(keyMap.lineHeight, 1.0);
}

}  // namespace
