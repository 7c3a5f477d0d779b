/*
 * Checks how script text becomes timed events, without a device or any loaded resource. Each
 * script goes through a Timeline, which hands it to a Demo and reads it at once; the tests then
 * look at the demo's event lists in script order and at its exit and music times. Together they
 * fix the rules for the running time offset, repeats, optional arguments, quoted texts and line
 * layout. Scene and picture names stay plain strings here, so a script may name things that don't
 * exist.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/demo.h"

namespace {

template <typename Event>
std::vector<Event*> eventsOf(EventList& list) {
    // The casts are unchecked, so Event must be the type the given list holds. The pointers still
    // belong to the list and are good only while its Demo lives.
    std::vector<Event*> out;
    for (int i = 0; i < list.count; ++i) out.push_back(static_cast<Event*>(list.at(i)));
    return out;
}

// A Demo that has read the timeline of the given script.
struct Timeline {
    Demo demo;
    explicit Timeline(const std::string& text) {
        // The script must be set first, since readTimeline reads whatever script the demo holds at
        // that moment.
        demo.setScript(text);
        demo.readTimeline();
    }
    std::vector<PlaySceneEvent*> plays() { return eventsOf<PlaySceneEvent>(demo.playSceneEvents); }
    std::vector<PictureLayerEvent*> layers() {
        return eventsOf<PictureLayerEvent>(demo.pictureLayerEvents);
    }
    std::vector<TextEvent*> texts() { return eventsOf<TextEvent>(demo.textEvents); }
    std::vector<FadeEvent*> fades() { return eventsOf<FadeEvent>(demo.fadeEvents); }
};

TEST(Timeline, TimeaddShiftsLaterEventsButNotTheExit) {
    Timeline t("timeadd 100\r\nplayscene a 10 1.0 0\r\nexit 300\r\n");
    ASSERT_EQ(t.plays().size(), 1u);
    // 10 + 100 = 110, while the exit time below is absolute and stays 300.
    EXPECT_EQ(t.plays()[0]->start, 110);
    EXPECT_EQ(t.demo.exitTime, 300);
}

TEST(Timeline, RepeatReadsItsBodyCountPlusOneTimesThenRestoresTheOffset) {
    // Three passes with offsets 0, 50 and 100 give starts 10, 60 and 110, and the last end is 20 +
    // 100 = 120. After endrepeat the offset is back at 0, so the scene starts at 0 and not at 100
    // or 150.
    Timeline t(
        "repeat 2 50\r\n"
        "showpic p 10 20 0.5 0.5 1 1 1\r\n"
        "endrepeat\r\n"
        "playscene a 0 1.0 0\r\n");
    auto layers = t.layers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0]->start, 10);
    EXPECT_EQ(layers[1]->start, 60);
    EXPECT_EQ(layers[2]->start, 110);
    EXPECT_EQ(layers[2]->end, 120);
    ASSERT_EQ(t.plays().size(), 1u);
    EXPECT_EQ(t.plays()[0]->start, 0);
}

TEST(Timeline, RepeatCountsAndNesting) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<int> starts;
        int playStart;  // start of the "playscene" after the block
    };
    // In the accumulating case the offset is 7 at the repeat. The body raises it to 8, the next
    // pass adds 10 and then 1 for 19, and the third reaches 30; endrepeat then brings back 7. In
    // the nested case the inner repeat takes over completely: two passes at 0 and 10, and the
    // second endrepeat finds no open repeat and sets the offset to 0.
    const Case cases[] = {
        {"count zero reads once", "repeat 0 50\r\nshowpic p 1 2\r\nendrepeat\r\nplayscene a 5 1\r\n",
         {1}, 5},
        {"negative count reads once", "repeat -3 50\r\nshowpic p 1 2\r\nendrepeat\r\nplayscene a 5 1\r\n",
         {1}, 5},
        {"endrepeat without repeat restores offset 0",
         "timeadd 40\r\nshowpic p 1 2\r\nendrepeat\r\nplayscene a 5 1\r\n", {41}, 5},
        {"timeadd in the body accumulates, endrepeat restores",
         "timeadd 7\r\nrepeat 2 10\r\ntimeadd 1\r\nshowpic p 0 2\r\nendrepeat\r\nplayscene a 0 1\r\n",
         {8, 19, 30}, 7},
        {"an inner repeat replaces the outer one",
         "repeat 5 100\r\nrepeat 1 10\r\nshowpic p 0 1\r\nendrepeat\r\nendrepeat\r\nplayscene a 0 1\r\n",
         {0, 10}, 0},
        {"commented repeat lines are ignored",
         "//repeat 999 10000\r\nshowpic p 3 4\r\n//endrepeat\r\nplayscene a 0 1\r\n", {3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline t(c.script);
        std::vector<int> starts;
        // Both the number of passes and each pass's offset show in this list, so one comparison
        // covers them.
        for (auto* layer : t.layers()) starts.push_back(layer->start);
        EXPECT_EQ(starts, c.starts);
        ASSERT_EQ(t.plays().size(), 1u);
        EXPECT_EQ(t.plays()[0]->start, c.playStart);
    }
}

// A script may ask for two billion passes; the pass stops repeating once the lines it has
// read again reach the budget, ends that repeat as its last pass would, and reads on.
TEST(Timeline, HugeRepeatsStopAtTheBudgetAndRestoreTheOffset) {
    struct Case {
        const char* name;
        const char* script;
        size_t linesPerPass;  // body lines plus the "endrepeat" line
    };
    const Case cases[] = {
        {"one layer per pass", "repeat 2000000000 80\r\nshowpic p 0 1\r\nendrepeat\r\n", 2},
        {"an empty body", "repeat 2147483647 1\r\nendrepeat\r\n", 1},
        {"a comment in the body",
         "repeat 2000000000 0\r\n// note\r\nshowpic p 0 1\r\nendrepeat\r\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two added lines show that reading goes on after the cut-off repeat. Their starts of
        // 5 and 9 are right only if the offset is back at 0.
        Timeline t(std::string(c.script) + "playscene a 5 1\r\nshowpic q 9 10\r\n");
        // The first pass isn't charged to the budget; the division gives the further whole passes.
        // With a budget of 10 and 3 lines per pass, for instance, that would be 1 + 3 = 4.
        const size_t passes = 1 + Demo::kMostRepeatedLines / c.linesPerPass;
        size_t bodyLayers = 0;
        // Only layers of p come from the body; the added line puts a layer of q in the same list.
        for (auto* layer : t.layers()) bodyLayers += layer->pictureName == "p";
        // The empty body makes no layers, so that case shows only that the pass ends and the
        // offset is restored.
        EXPECT_EQ(bodyLayers, std::string(c.script).find("showpic") == std::string::npos ? 0 : passes);
        ASSERT_EQ(t.plays().size(), 1u);
        EXPECT_EQ(t.plays()[0]->start, 5);
        ASSERT_FALSE(t.layers().empty());
        EXPECT_EQ(t.layers().back()->start, 9);
    }
}

TEST(Timeline, StillLayersWhenTheLastToValueIsMissingOrMinusOne) {
    // Layer a has no target values at all. Layer b has them, but its last one is -1.0, which
    // discards the four 9s as well. Only c, with a full set, really moves.
    Timeline t(
        "showpic a 0 10 0.1 0.2 0.3 0.4 0.5\r\n"
        "addpic b 0 10 0.1 0.2 0.3 0.4 0.5 9 9 9 9 -1.0\r\n"
        "showpic c 0 10 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.0\r\n");
    auto layers = t.layers();
    ASSERT_EQ(layers.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        // A still layer isn't marked by a flag: its target values are equal to its starting
        // values.
        for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(layers[i]->to[k], layers[i]->from[k]);
    }
    EXPECT_EQ(layers[0]->additive, 0);
    EXPECT_EQ(layers[1]->additive, 1);
    EXPECT_DOUBLE_EQ(layers[2]->to[0], 0.6);
    EXPECT_DOUBLE_EQ(layers[2]->to[4], 1.0);
}

TEST(Timeline, TextsQuotedOrNamed) {
    // The first line has four starting and four target values, the second only the four starting
    // ones, so its target is a copy of them. The third has an empty text and no values, and still
    // makes an event.
    Timeline t(
        "showtext \"HELLO  WORLD\" fontmap 253 285 0.1 0.1 0.1 1.0 0.0 0.05 0.2 0.0\r\n"
        "showtext skrol fontmap 758 5050 1.0 0.01 1.2 0.2\r\n"
        "showtext \"\" fontmap 1 2\r\n"
        "showtext \"NEVER CLOSED fontmap 1 2 3 4 5 6\r\n"
        "playscene a 0 1\r\n");
    auto texts = t.texts();
    ASSERT_EQ(texts.size(), 3u);
    // The two blanks inside the quotes must be kept.
    EXPECT_EQ(texts[0]->text, "HELLO  WORLD");
    EXPECT_EQ(texts[0]->isLiteral, 1);
    EXPECT_EQ(texts[0]->keyMapName, "fontmap");
    EXPECT_EQ(texts[0]->start, 253);
    EXPECT_EQ(texts[0]->end, 285);
    EXPECT_DOUBLE_EQ(texts[0]->to[2], 0.2);
    EXPECT_EQ(texts[1]->text, "skrol");
    // Without quotes the word is kept as a name to be looked up, and isLiteral tells the two kinds
    // apart.
    EXPECT_EQ(texts[1]->isLiteral, 0);
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(texts[1]->to[k], texts[1]->from[k]);
    EXPECT_EQ(texts[2]->text, "");
    EXPECT_EQ(texts[2]->isLiteral, 1);
    // The unclosed quote drops its own line only.
    EXPECT_EQ(t.plays().size(), 1u);
}

TEST(Timeline, AQuotedTextMayHideALineEndAndTheNextLineIsStillRead) {
    // The line end is searched from the closing quote, so a quote spanning lines swallows
    // them, and the line after the closing quote's line is read as usual.
    Timeline t("showtext \"A\r\nB\" f 1 2\r\nplayscene x 0 1\r\n");
    ASSERT_EQ(t.texts().size(), 1u);
    EXPECT_EQ(t.texts()[0]->text, "A\r\nB");
    ASSERT_EQ(t.plays().size(), 1u);
}

TEST(Timeline, MusicAndExitKeepTheLastLine) {
    Timeline t("timeadd 5\r\nplaymusic 0\r\nplaymusic 30\r\nexit 100\r\nexit 200\r\n");
    // The second playmusic line replaces the first and is shifted by timeadd, 30 + 5 = 35. The
    // exit time isn't shifted.
    EXPECT_EQ(t.demo.musicStart, 35);
    EXPECT_EQ(t.demo.exitTime, 200);
    Timeline none("playscene a 0 1\r\n");
    // -1 stands for "not given", which differs from a start at time 0.
    EXPECT_EQ(none.demo.musicStart, -1);
    EXPECT_EQ(none.demo.exitTime, -1);
}

TEST(Timeline, ScenePlaysAndMissingArguments) {
    // A line lacking a required argument makes no event: b has no speed, the bare playscene has
    // nothing, and d has no speed either. The offset may be left out and is then 0.
    Timeline t(
        "PlayScene a 0 0.06\r\n"
        "playscene b 10\r\n"
        "playscene\r\n"
        "crossfade c 100 200 1.5 7\r\n"
        "crossfade d 100 200\r\n"
        "renderinpic e pic 1 2 0.5 3\r\n");
    auto plays = t.plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0]->sceneName, "a");
    EXPECT_DOUBLE_EQ(plays[0]->speed, 0.06);
    EXPECT_EQ(plays[0]->offset, 0);
    auto crossfades = eventsOf<CrossfadeEvent>(t.demo.crossfadeEvents);
    ASSERT_EQ(crossfades.size(), 1u);
    EXPECT_EQ(crossfades[0]->end, 200);
    EXPECT_DOUBLE_EQ(crossfades[0]->speed, 1.5);
    EXPECT_EQ(crossfades[0]->offset, 7);
    auto renders = eventsOf<RenderInPicEvent>(t.demo.renderInPicEvents);
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0]->pictureName, "pic");
    EXPECT_EQ(renders[0]->offset, 3);
}

TEST(Timeline, FadesAndSettings) {
    // The leading timeadd shifts every start, end and time below by 10, so 100 becomes 110 and 758
    // becomes 768. Colours are read as hexadecimal with or without 0x.
    Timeline t(
        "timeadd 10\r\n"
        "fadeto 0xff8000 100 200 0.5\r\n"
        "fadefrom ffffff 0 300\r\n"
        "flaresize s 50 2.5\r\n"
        "hidetranspinfog s 1 257\r\n"
        "slowflares s 2 1\r\n"
        "rottexture s obj 3 40 1 2 3\r\n"
        "rotatepic p 0 10 0.5 0.5 0 90\r\n"
        "switchkeys keys 758\r\n");
    auto fades = t.fades();
    ASSERT_EQ(fades.size(), 2u);
    EXPECT_EQ(fades[0]->color, 0xff8000u);
    EXPECT_EQ(fades[0]->start, 110);
    EXPECT_DOUBLE_EQ(fades[0]->maxOpacity, 0.5);
    // fadeto and fadefrom share one list, and fromColor tells them apart. An opacity left out
    // counts as 1.0.
    EXPECT_EQ(fades[0]->fromColor, 0);
    EXPECT_EQ(fades[1]->color, 0xffffffu);
    EXPECT_DOUBLE_EQ(fades[1]->maxOpacity, 1.0);
    EXPECT_EQ(fades[1]->fromColor, 1);

    auto settings = eventsOf<SceneSettingEvent>(t.demo.sceneSettingEvents);
    // Three different commands feed this one list; kind says which of the value fields applies.
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings[0]->kind, SceneSettingEvent::kFlareSize);
    EXPECT_EQ(settings[0]->time, 60);
    EXPECT_DOUBLE_EQ(settings[0]->sizeValue, 2.5);
    EXPECT_EQ(settings[1]->kind, SceneSettingEvent::kHideTransparentInFog);
    // 257 doesn't fit in a byte, so the flag must be kept as a full number and not cut down or
    // turned into 1.
    EXPECT_EQ(settings[1]->flagValue, 257);
    EXPECT_EQ(settings[2]->kind, SceneSettingEvent::kSlowFlares);

    auto turns = eventsOf<RotTextureEvent>(t.demo.rotTextureEvents);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0]->objectName, "obj");
    EXPECT_EQ(turns[0]->time, 13);
    EXPECT_EQ(turns[0]->end, 50);
    EXPECT_DOUBLE_EQ(turns[0]->rate[2], 3.0);

    auto rotations = eventsOf<RotatePicEvent>(t.demo.rotatePicEvents);
    ASSERT_EQ(rotations.size(), 1u);
    EXPECT_EQ(rotations[0]->end, 20);
    EXPECT_DOUBLE_EQ(rotations[0]->angleTo, 90.0);

    auto switches = eventsOf<SwitchKeysEvent>(t.demo.switchKeysEvents);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0]->keySetName, "keys");
    EXPECT_EQ(switches[0]->time, 768);
}

TEST(Timeline, LayoutRules) {
    // Indentation, empty lines, comments, resource lines and a last line without a line end.
    Timeline t(
        "\r\n   \t playscene a 1 1\r\n"
        "\r\n\r\n"
        "// playscene commented 2 1\r\n"
        "loadpic playscene x.jpg\r\n"
        "PLAYSCENE b 3 1\r\n"
        "playscene c 4 1");
    // The names in order show which lines were read. The loadpic line has playscene as its second
    // word, so this also proves that only the first word decides the command.
    std::vector<std::string> names;
    for (auto* play : t.plays()) names.push_back(play->sceneName);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Timeline, NamesOfAnyLength) {
    // Lengths far beyond everyday names show that neither names nor quoted texts are cut to a
    // fixed size.
    std::string longName(1000, 'n');
    Timeline t("playscene " + longName + " 0 1\r\nshowtext \"" + std::string(3000, 'W') +
               "\" f 0 1\r\n");
    ASSERT_EQ(t.plays().size(), 1u);
    EXPECT_EQ(t.plays()[0]->sceneName, longName);
    ASSERT_EQ(t.texts().size(), 1u);
    EXPECT_EQ(t.texts()[0]->text.size(), 3000u);
}

TEST(Timeline, BareLineFeedsAreAcceptedInGivenScripts) {
    Timeline t("playscene a 0 1\nplayscene b 5 1\n");
    ASSERT_EQ(t.plays().size(), 2u);
    EXPECT_EQ(t.plays()[1]->start, 5);
}

TEST(Timeline, BuiltInScript) {
    Demo demo;
    // No script is set, so the demo reads its built-in one.
    demo.readTimeline();
    EXPECT_EQ(demo.exitTime, 5320);
    EXPECT_EQ(demo.musicStart, 0);
    EXPECT_EQ(demo.playSceneEvents.count, 2);
    // 4 passes of 5 greetings, then 1 + 5 + 2 + 1 scroll lines and the closing line.
    EXPECT_EQ(demo.textEvents.count, 4 * 5 + 1 + 5 + 2 + 1 + 1);
    // Index 19 is the last of the 4 * 5 = 20 greetings counted above. By the last pass its own
    // start of 357 has been shifted by 378, to 735.
    auto* lastGreeting = static_cast<TextEvent*>(demo.textEvents.at(19));
    EXPECT_EQ(lastGreeting->start, 357 + 378);
}

}  // namespace
