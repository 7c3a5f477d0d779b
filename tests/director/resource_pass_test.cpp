/*
 * Runs small scripts through a Demo on a test stage and checks what its resource commands load,
 * which name lookups succeed, how failures are worded and how the loading progress is shown. In
 * most tests a TempFolder holds the input files, a script is built from their paths, and start
 * reports whether loading worked. The results are then read from the demo's registries, its
 * failure line, or the pixels and present count of the device. A stage is made afresh for each
 * script, so no registry entry or failure text carries over from one case to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/director_fixture.h"
#include "overlay/key_map.h"
#include "show/script.h"

namespace {

using directortest::Stage;
using directortest::TempFolder;

TEST(ResourcePass, EmptyOrTimelineOnlyScriptsLoadNothingAndSucceed) {
    for (const char* script : {"", "// comment\r\nplayscene a 0 1\r\nfadeto 0 0 10\r\n"}) {
        SCOPED_TRACE(script);
        Stage stage;
        ASSERT_TRUE(stage.deviceMade());
        // Counted after the stage is built, so presents made during set-up don't matter. Equality
        // afterwards shows that a script without resource commands draws no progress frame, just
        // as the progress text stays empty.
        const uint64_t presentsBefore = stage.device()->stats().presents;
        EXPECT_TRUE(stage.start(script));
        EXPECT_TRUE(stage.demo->loadFailure.empty());
        EXPECT_EQ(stage.demo->progressText, "");
        EXPECT_EQ(stage.demo->pictures.count, 0);
        EXPECT_EQ(stage.device()->stats().presents, presentsBefore);
    }
}

TEST(ResourcePass, TextsCommandCaseLastLinesAndTrailingBlanks) {
    TempFolder folder;
    std::string path = folder.write("hello.txt", "HELLO\r\nWORLD\r\n");
    // A case with a null entry checks only the result of start; otherwise the named text must also
    // be in the registry with its exact contents.
    struct Case {
        const char* name;
        std::string script;
        bool loads;
        const char* entry;  // a text expected in the registry, or null
    };
    const Case cases[] = {
        {"lower case", "loadtext greeting " + path + "\r\n", true, "greeting"},
        {"mixed case word", "LoadTEXT greeting " + path + "\r\n", true, "greeting"},
        {"indented, after empty lines", "\r\n\r\n  \tloadtext greeting  \t" + path + "\r\n", true,
         "greeting"},
        {"last line without line end is carried out", "loadtext greeting " + path, true,
         "greeting"},
        {"trailing blank is part of the path", "loadtext greeting " + path + " \r\n", false,
         nullptr},
        {"missing file", "loadtext greeting " + folder.file("none.txt") + "\r\n", false, nullptr},
        {"comment line is skipped", "// loadtext greeting " + folder.file("none.txt") + "\r\n",
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        EXPECT_EQ(stage.start(c.script), c.loads);
        if (c.entry) {
            // findByName hands back a general entry, and the cast holds because the texts registry
            // is filled with TextEntry objects.
            auto* entry = static_cast<TextEntry*>(stage.demo->texts.findByName(c.entry));
            ASSERT_NE(entry, nullptr);
            // The line ends must survive as CR LF, so the file is kept byte for byte.
            EXPECT_EQ(entry->text, "HELLO\r\nWORLD\r\n");
        }
    }
}

TEST(ResourcePass, ALastLoadpicLineWithoutLineEndIsIgnored) {
    TempFolder folder;
    // The file does not exist: loading it would fail the pass.
    Stage stage;
    // If the line were carried out, start would return false. A last loadtext line without a line
    // end behaves differently: it is carried out, as the case table above shows.
    EXPECT_TRUE(stage.start("loadpic p " + folder.file("missing.png")));
    EXPECT_EQ(stage.demo->findPicture("p"), nullptr);
}

TEST(ResourcePass, FailuresGiveOneLineNamingCommandFileAndReason) {
    TempFolder folder;
    std::string picture = folder.file("pic.png");
    // The picture and the key map below are valid files, so the cases using them can fail only on
    // a name that isn't registered. For example, "setfont fm p" runs with p loaded and fm absent,
    // and "setfont fm P" with fm loaded and P absent.
    ASSERT_TRUE(directortest::writePng(picture, 2, 2, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}));
    std::string keys = folder.write("keys.txt", "w 64 h 64 g 16\r\nA 0 0 8\n");
    struct Case {
        const char* name;
        std::string script;
        std::string line;
    };
    const Case cases[] = {
        {"missing text", "loadtext t " + folder.file("no.txt") + "\r\n",
         "showreel: loadtext t: " + folder.file("no.txt") + ": file not found or unreadable"},
        {"missing picture", "loadpic p " + folder.file("no.png") + "\r\n",
         "showreel: loadpic p: " + folder.file("no.png") + ": file not found"},
        {"alpha of a picture never loaded", "loadalpha q " + picture + "\r\n",
         "showreel: loadalpha q: no picture named q"},
        {"font with an unknown key map", "loadpic p " + picture + "\r\nsetfont fm p\r\n",
         "showreel: setfont fm: no key map named fm"},
        {"font with an unknown picture", "loadkeymap fm " + keys + "\r\nsetfont fm P\r\n",
         "showreel: setfont fm: no picture named P"},
        {"missing key map", "loadkeymap fm " + folder.file("no.txt") + "\r\n",
         "showreel: loadkeymap fm: " + folder.file("no.txt") + ": file not found or unreadable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        EXPECT_FALSE(stage.start(c.script));
        // The whole line is compared, so any change of wording, order or punctuation in a failure
        // message breaks this test. The stored line has no line end.
        EXPECT_EQ(stage.demo->loadFailure, c.line);
    }
}

TEST(ResourcePass, PicturesFontsAndNamesWithCase) {
    TempFolder folder;
    std::string picture = folder.file("pic.png");
    ASSERT_TRUE(directortest::writePng(picture, 2, 1, {0xFF102030, 0xFFFF0000}));
    std::string keys = folder.write("keys.txt", "w 64 h 64 g 16\r\nA 0 0 8\n");
    Stage stage;
    // The order matters: setfont looks up both the key map and the picture by name, so it must
    // come after the lines that load them.
    ASSERT_TRUE(stage.start("loadpic Sheet " + picture + "\r\nloadpica second " + picture +
                            "\r\nloadkeymap fm " + keys + "\r\nsetfont fm Sheet\r\n"));
    Picture* sheet = stage.demo->findPicture("Sheet");
    ASSERT_NE(sheet, nullptr);
    // Picture names are case sensitive, although command words are not.
    EXPECT_EQ(stage.demo->findPicture("sheet"), nullptr);
    // The file is 2 by 1 pixels, so width and height here are the 640 by 480 of the screen and not
    // the size of the image.
    EXPECT_EQ(sheet->width, 640);
    EXPECT_EQ(sheet->height, 480);
    EXPECT_EQ(sheet->batch, stage.surroundings.primaryBatch);
    // Both commands read the same file, yet each name gets its own entry.
    EXPECT_EQ(stage.demo->pictures.count, 2);
    auto* keyMap = static_cast<KeyMap*>(stage.demo->keyMaps.findByName("fm"));
    ASSERT_NE(keyMap, nullptr);
    // setfont ties the key map to the registered picture itself, by pointer, and not to a copy.
    EXPECT_EQ(keyMap->picture, sheet);
}

TEST(ResourcePass, ColourKeyWithOrWithout0x) {
    TempFolder folder;
    std::string picture = folder.file("keyed.png");
    // The left pixel has exactly the key colour 102030 and the right one is opaque red, so one row
    // shows both a keyed and an untouched pixel.
    ASSERT_TRUE(directortest::writePng(picture, 2, 1, {0xFF102030, 0xFFFF0000}));
    for (const char* colour : {"102030", "0x102030"}) {
        SCOPED_TRACE(colour);
        Stage stage;
        ASSERT_TRUE(stage.start(std::string("loadpict k ") + colour + " " + picture + "\r\n"));
        Picture* keyed = stage.demo->findPicture("k");
        ASSERT_NE(keyed, nullptr);
        ASSERT_NE(keyed->texture, nullptr);
        // The shift leaves only the alpha byte, which must be 0 for the keyed pixel; its colour
        // bits are left open. The red pixel must come through unchanged, alpha included.
        EXPECT_EQ(keyed->texture->level(0)->readPixel(0, 0) >> 24, 0u);
        EXPECT_EQ(keyed->texture->level(0)->readPixel(1, 0), 0xFFFF0000u);
    }
}

TEST(ResourcePass, ProgressAfterNineCommands) {
    TempFolder folder;
    std::string path = folder.write("t.txt", "x");
    std::string script;
    // Each name differs, t0 to t8, while the file is the same.
    for (int i = 0; i < 9; ++i) script += "loadtext t" + std::to_string(i) + " " + path + "\r\n";
    Stage stage;
    const uint64_t presentsBefore = stage.device()->stats().presents;
    ASSERT_TRUE(stage.start(script));
    EXPECT_EQ(stage.demo->progressText, "0.61");
    // Each command closes a tenth of the remaining distance to 1, so after n commands progress is
    // 1 - 0.9^n: 0.1, 0.19 and so on. Nine commands give 1 - 0.387420489 = 0.612579511, shown as
    // "0.61".
    EXPECT_NEAR(stage.demo->loadingProgress, 1.0 - 0.387420489, 1e-12);
    // One frame is presented per resource command.
    EXPECT_EQ(stage.device()->stats().presents, presentsBefore + 9);
}

TEST(ResourcePass, ProgressNumberIsDrawnAQuarterDownFromTheSlidingPosition) {
    TempFolder folder;
    std::string path = folder.write("t.txt", "x");
    Stage stage;
    ASSERT_TRUE(stage.start("loadtext a " + path + "\r\nloadtext b " + path + "\r\n"));
    // After two commands "0.19" sits at x = 640 * 0.19 * 0.5 = 60.8, y = 120, and nowhere
    // above that row. The presented frame is the front buffer now; the back buffer holds the
    // frame before it ("0.10" at x = 32).
    display::Surface* back = nullptr;
    ASSERT_EQ(stage.device()->getBackBuffer(&back), display::kOk);
    int litInBox = 0, litAbove = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // The mask drops alpha, so opaque black counts as unlit.
            bool lit = (back->readPixel(x, y) & 0x00FFFFFF) != 0;
            if (!lit) continue;
            // The box covers rows 120 to 139, a quarter down the 480 rows, and columns 31 to 79.
            // It starts one pixel left of x = 32, where the earlier frame's number begins.
            if (y >= 120 && y < 140 && x >= 31 && x < 80) ++litInBox;
            else ++litAbove;
        }
    EXPECT_GT(litInBox, 10);
    EXPECT_EQ(litAbove, 0);
}

}  // namespace

namespace {

using directortest::Stage;
using directortest::TempFolder;

TEST(ResourcePass, ScenesAndKeySetsLoadAndDraw) {
    TempFolder folder;
    // Three corners at depth 4, (-5,-5), (5,-5) and (0,5), so the triangle lies across the middle
    // of the view. The three numbers passed with it below make it green.
    const float triangle[9] = {-5, -5, 4, 5, -5, 4, 0, 5, 4};
    std::string object = folder.write("tri.lwo", directortest::lwobTriangle(triangle, 0, 255, 0));
    std::string sceneFile = folder.write("tri.lws", directortest::lwsScene({object}));
    Stage stage;
    // The same scene file is loaded once as a scene and once as a key set; the playscene line
    // gives the later frame something to draw.
    ASSERT_TRUE(stage.start("loadscene Tri " + sceneFile + "\r\nloadkeys keys " + sceneFile +
                            "\r\nplayscene Tri 0 1\r\n"))
        << stage.demo->loadFailure;
    Scene* scene = stage.demo->findScene("Tri");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(stage.demo->findScene("tri"), nullptr);
    EXPECT_EQ(scene->screenWidth, 640);
    EXPECT_EQ(scene->device, stage.device());
    // The scene points at the demo's own picture registry, so it sees pictures by reference and
    // depends on the demo staying alive.
    EXPECT_EQ(scene->pictureList, &stage.demo->pictures);
    EXPECT_EQ(scene->probeSurface, stage.demo->probeSurface);
    ASSERT_NE(stage.demo->findScene("keys"), nullptr);
    // Key sets join the same list as scenes, linked in the order of the script lines.
    EXPECT_EQ(scene->next, stage.demo->findScene("keys"));

    stage.demo->frame(1.0);
    uint32_t centre = stage.pixel(320, 240);
    // Loose bounds leave room for shading: the centre must be clearly green, while the corner
    // checked below must stay black.
    EXPECT_GT(directortest::green(centre), 100);
    EXPECT_LT(directortest::red(centre), 50);
    EXPECT_EQ(stage.pixel(2, 2) & 0xFFFFFF, 0u);
}

TEST(ResourcePass, SceneFailuresNameTheSceneFileAndTheReason) {
    TempFolder folder;
    // The scene file itself exists and can be read; the object it refers to does not. The failure
    // therefore arises one level down, and the message must name both files.
    std::string sceneFile =
        folder.write("broken.lws", directortest::lwsScene({folder.file("arch.lwo")}));
    Stage stage;
    EXPECT_FALSE(stage.start("loadscene zstanica " + sceneFile + "\r\n"));
    EXPECT_EQ(stage.demo->loadFailure, "showreel: loadscene zstanica: " + sceneFile + ": object " +
                                           folder.file("arch.lwo") + " not found");
    EXPECT_EQ(stage.demo->loadFailure.find('\n'), std::string::npos);
}

}  // namespace

namespace {

TEST(Demo, RegistersTheScrollTextAtConstruction) {
    // No stage or device is needed: the entry is there before any script is set or init is called.
    Demo demo;
    auto* scroll = static_cast<TextEntry*>(demo.texts.findByName("skrol"));
    ASSERT_NE(scroll, nullptr);
    // Without this check, the comparison below would also pass if both texts were empty.
    EXPECT_FALSE(scroll->text.empty());
    EXPECT_EQ(scroll->text, builtInScrollText());
}

TEST(Demo, ALoadFailurePrintsExactlyOneLine) {
    directortest::TempFolder folder;
    directortest::Stage stage;
    stage.demo->setScript("loadpic p " + folder.file("gone.png") + "\r\n");
    // Capturing starts just before init, so the comparison covers everything init writes to stderr
    // and nothing from setting up the stage. The expected text ends in a line end that the stored
    // failure line doesn't have.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(stage.demo->init(stage.surroundings));
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "showreel: loadpic p: " + folder.file("gone.png") + ": file not found\n");
}

}  // namespace
