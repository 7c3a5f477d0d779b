/*
 * Runs short scripts through a real Demo and device and checks the frames that come out: scenes,
 * fades, crossfades, settings, exit, layers, texts, key switches and turning textures. A Show runs
 * its script first and adds its scenes afterwards; a test then adds the pictures and key maps it
 * needs and asks for frames at chosen times. Results are read from the back buffer and from the
 * fields of scenes and events. State carries over between frames of one Show, so the order of the
 * times matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/director_fixture.h"
#include "overlay/key_map.h"

namespace {

using directortest::blue;
using directortest::green;
using directortest::red;
using directortest::Stage;

// These have no alpha, so pixels are masked with 0xFFFFFF before they are compared with them.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kBlack = 0x000000;

// A stage whose script has run through init, with two scenes that clear to red and blue.
struct Show : Stage {
    explicit Show(const std::string& script, int width = 640, int height = 480)
        : Stage(width, height) {
        // The script runs before any of these scenes exist, so the names in its playscene and
        // crossfade lines have to be looked up later, when a frame is made.
        started = start(script);
        redScene = addScene("red", kRed);
        blueScene = addScene("blue", kBlue);
        // Black gives fades, pictures and texts a background that adds nothing to the colours
        // measured.
        blackScene = addScene("black", kBlack);
    }
    // The time is in the same units as the script's start and end values.
    FrameResult frameAt(double time) { return demo->frame(time); }
    // A solid 4 x 4 picture registered with the Demo.
    Picture* addSolidPicture(const std::string& name, uint32_t argb) {
        auto picture = std::make_unique<Picture>();
        picture->name = name;
        picture->device = device();
        picture->width = surroundings.width;
        picture->height = surroundings.height;
        picture->batch = surroundings.primaryBatch;
        display::Texture* texture = nullptr;
        // On failure nothing has been registered yet, so the Demo is left as it was and the caller
        // gets null to assert on.
        if (display::failed(device()->createTexture(4, 4, 1, 0, display::Format::A8R8G8B8,
                                                    display::Pool::Managed, &texture)))
            return nullptr;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) texture->level(0)->writePixel(x, y, argb);
        texture->touch();
        picture->texture = texture;
        // The Demo is given a plain pointer while the vector below keeps ownership. Moving the
        // unique_ptr does not move the Picture itself, so the pointer stays good.
        demo->pictures.append(picture.get());
        pictures.push_back(std::move(picture));
        return pictures.back().get();
    }
    // A key map of glyphs A and B, each the whole 4 x 4 sheet, drawing from a white sheet.
    KeyMap* addKeyMap(const std::string& name) {
        auto keyMap = std::make_unique<KeyMap>(name);
        keyMap->parse("w 4 h 4 g 4\r\nA 0 0 4\r\nB 0 0 4\r\n");
        // This is null when the sheet's texture cannot be made, which is why tests assert on the
        // returned map's picture before they draw. The sheet is also registered with the Demo as
        // an ordinary picture, under the map's name plus "-sheet".
        keyMap->picture = addSolidPicture(name + "-sheet", 0xFFFFFFFF);
        demo->keyMaps.append(keyMap.get());
        keyMaps.push_back(std::move(keyMap));
        return keyMaps.back().get();
    }

    std::vector<std::unique_ptr<Picture>> pictures;
    std::vector<std::unique_ptr<KeyMap>> keyMaps;
    bool started = false;
    Scene* redScene = nullptr;
    Scene* blueScene = nullptr;
    Scene* blackScene = nullptr;
};

// The scene with the greatest start not after the frame's time wins, wherever its line stands in
// the script; for equal starts the earlier line wins. A new Show for each case keeps the cases
// apart.
TEST(FrameExecutor, TheLatestStartedSceneIsShown) {
    struct Case {
        const char* name;
        const char* script;
        double time;
        uint32_t colour;
    };
    const Case cases[] = {
        {"equal starts: the first in the script", "playscene red 0 1\r\nplayscene blue 0 1\r\n",
         10.0, kRed},
        {"just before the second start", "playscene red 0 1\r\nplayscene blue 758 1\r\n", 757.9,
         kRed},
        {"at the second start", "playscene red 0 1\r\nplayscene blue 758 1\r\n", 758.0, kBlue},
        {"an earlier start later in the script",
         "playscene blue 758 1\r\nplayscene red 0 1\r\n", 1000.0, kBlue},
        {"a scene never loaded draws nothing over the frame",
         "playscene red 0 1\r\nplayscene nowhere 5 1\r\n", 10.0, 0x123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show show(c.script);
        ASSERT_TRUE(show.started);
        // No scene clears to this colour, so finding it afterwards proves that nothing was drawn.
        // In the last case "nowhere" is the latest started at 10, and red is not used in its
        // place.
        show.fillBackBuffer(0x123456);
        EXPECT_TRUE(show.frameAt(c.time).endProcess == false);
        EXPECT_EQ(show.pixel(320, 240) & 0xFFFFFF, c.colour);
    }
}

TEST(FrameExecutor, SceneTimeFollowsStartSpeedAndOffset) {
    Show show("playscene red 10 0.5 3\r\n");
    show.frameAt(30.0);
    // Time since the start is scaled by the speed and then the offset is added: 20 x 0.5 + 3 = 13.
    EXPECT_DOUBLE_EQ(show.redScene->sceneTime, (30.0 - 10.0) * 0.5 + 3);
}

// The fade and the picture both start at 0 and are already due at 5, but they wait for a scene to
// be current, which happens at 10.
TEST(FrameExecutor, NothingIsDrawnBeforeTheFirstScene) {
    Show show(
        "playscene red 10 1\r\nfadeto ffffff 0 1\r\naddpic solid 0 100 0.5 0.5 1 1 1\r\n");
    ASSERT_NE(show.addSolidPicture("solid", 0xFF00FF00), nullptr);
    show.fillBackBuffer(0x123456);
    show.device()->resetStats();
    show.frameAt(5.0);
    EXPECT_EQ(show.device()->stats().drawCalls, 0u);
    EXPECT_EQ(show.pixel(320, 240) & 0xFFFFFF, 0x123456u);
    show.frameAt(10.0);
    // A scene's clear is not counted as a draw call, so this count can only come from the picture
    // and the fade.
    EXPECT_GT(show.device()->stats().drawCalls, 0u);
}

// The expected level is 255 times the opacity at that time. Half way to 0.5 the opacity is 0.25,
// giving 63.75, so 64; at the end of the ramp it is 127.5, so 128. In the replacement case the
// first fade alone would leave full white at 40, but the second has already run out and leaves 0.
TEST(FrameExecutor, Fades) {
    struct Case {
        const char* name;
        const char* script;
        double time;
        int level;  // expected grey level of the white fade over the black scene
    };
    const Case cases[] = {
        {"fade to, half way to 0.5", "fadeto ffffff 100 200 0.5\r\n", 150.0, 64},
        {"fade to stays after its ramp", "fadeto ffffff 100 200 0.5\r\n", 1000.0, 128},
        {"fade to before it starts", "fadeto ffffff 100 200 0.5\r\n", 99.0, 0},
        {"fade from at its start", "fadefrom ffffff 0 300\r\n", 0.0, 255},
        {"fade from is gone at its end", "fadefrom ffffff 0 300\r\n", 300.0, 0},
        {"a later fade replaces an earlier one",
         "fadeto ffffff 0 10\r\nfadefrom ffffff 20 30\r\n", 40.0, 0},
        {"zero span fade to shows its full opacity", "fadeto ffffff 50 50 1.0\r\n", 50.0, 255},
        {"zero span fade from shows nothing", "fadefrom ffffff 50 50 1.0\r\n", 50.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show show(std::string("playscene black 0 1\r\n") + c.script);
        show.frameAt(c.time);
        uint32_t p = show.pixel(100, 100);
        EXPECT_NEAR(red(p), c.level, 1);
        // White over black stays grey, so the channels must agree exactly even though the level
        // itself has a tolerance of 1.
        EXPECT_EQ(red(p), blue(p));
    }
}

TEST(FrameExecutor, CrossfadeBlendsThenShowsOnlyTheNewScene) {
    Show show("playscene red 0 1\r\ncrossfade blue 100 200 1 0\r\n");
    ASSERT_TRUE(show.started);
    // No frame has run yet, so the texture the crossfade renders into must have been made during
    // init.
    ASSERT_NE(show.demo->crossfadeTarget.texture, nullptr);

    show.frameAt(50.0);
    EXPECT_EQ(show.pixel(320, 240) & 0xFFFFFF, kRed);

    // alpha 127: the old scene is drawn over the new one with vertex alpha 128.
    show.frameAt(150.0);
    // Half way through the blend both scenes must contribute to the same pixel.
    uint32_t middle = show.pixel(320, 240);
    EXPECT_NEAR(red(middle), 128, 1);
    EXPECT_NEAR(blue(middle), 127, 1);

    // 200 is the end of the crossfade and already counts as finished; 500 checks that the new
    // scene stays without another playscene line.
    for (double time : {200.0, 500.0}) {
        show.device()->resetStats();
        show.frameAt(time);
        EXPECT_EQ(show.pixel(320, 240) & 0xFFFFFF, kBlue);
        EXPECT_EQ(show.device()->stats().drawCalls, 0u);  // no blend quad is drawn
    }
}

TEST(FrameExecutor, AFinishedCrossfadeBecomesTheCurrentScene) {
    // A later crossfade from the scene the first one faded into.
    Show show("playscene black 0 1\r\ncrossfade red 10 20 1 0\r\ncrossfade blue 30 40 2 5\r\n");
    show.frameAt(35.0);
    uint32_t p = show.pixel(10, 10);
    EXPECT_NEAR(red(p), 128, 1);  // red, not black, is fading out
    EXPECT_NEAR(blue(p), 127, 1);
    // Speed and offset come from the crossfade line itself: 5 units after its start this is 5 x 2
    // + 5 = 15.
    EXPECT_DOUBLE_EQ(show.blueScene->sceneTime, (35.0 - 30.0) * 2 + 5);
}

// With start and end both at 100 there is no span to measure progress over, so the blend counts as
// finished in its very first frame.
TEST(FrameExecutor, ZeroSpanCrossfadeShowsOnlyTheNewScene) {
    Show show("playscene red 0 1\r\ncrossfade blue 100 100 1 0\r\n");
    show.frameAt(100.0);
    EXPECT_EQ(show.pixel(320, 240) & 0xFFFFFF, kBlue);
}

TEST(FrameExecutor, SceneSettingsAreAppliedOnceAtTheFirstFrameAtOrAfterTheirTime) {
    Show show(
        "playscene red 0 1\r\nflaresize red 50 2.5\r\nslowflares red 50 256\r\n"
        "hidetranspinfog red 50 0\r\n");
    // Set to true first so that the change to false by the script can be seen.
    show.redScene->slowFlares = true;
    show.frameAt(40.0);
    EXPECT_DOUBLE_EQ(show.redScene->flareSize, 1.0);
    EXPECT_TRUE(show.redScene->hideTranspInFog);
    // No frame falls exactly on 50; the settings must still take effect in the first one after it.
    show.frameAt(60.0);
    EXPECT_DOUBLE_EQ(show.redScene->flareSize, 2.5);
    EXPECT_FALSE(show.redScene->slowFlares);  // only the low 8 bits of 256 count
    EXPECT_FALSE(show.redScene->hideTranspInFog);
    // A value the script never gives. If the setting were applied in every frame after its time,
    // the next frame would put 2.5 back.
    show.redScene->flareSize = 9.0;
    show.frameAt(70.0);
    EXPECT_DOUBLE_EQ(show.redScene->flareSize, 9.0);
}

// The exit time is inclusive: 299.9 goes on, 300.0 ends the process with code 1.
TEST(FrameExecutor, ExitTime) {
    Show show("playscene red 0 1\r\nexit 300\r\n");
    FrameResult before = show.frameAt(299.9);
    EXPECT_FALSE(before.endProcess);
    // Paints over the red of the frame before, so the last check shows that the exit frame draws
    // nothing at all.
    show.fillBackBuffer(0x123456);
    FrameResult at = show.frameAt(300.0);
    EXPECT_TRUE(at.endProcess);
    EXPECT_EQ(at.exitCode, 1);
    EXPECT_EQ(show.pixel(1, 1) & 0xFFFFFF, 0x123456u);
}

// Positions and sizes are fractions of the screen, and a position is the picture's centre. The
// still layers are centred at 0.25 with size 0.5 and so cover 0..320 x 0..240. The moving layer
// covers (100, 100) at its start, so finding black there half way proves that it moved.
TEST(FrameExecutor, PictureLayersInterpolateAndStayStillOnZeroSpans) {
    struct Case {
        const char* name;
        const char* layer;
        double time;
        int insideX, insideY, outsideX, outsideY;
    };
    const Case cases[] = {
        // Centre moves from (0.25, 0.25) to (0.75, 0.75); half way it covers 160..480 x 120..360.
        {"moving layer half way", "showpic g 0 100 0.25 0.25 0.5 0.5 1 0.75 0.75 0.5 0.5 1\r\n",
         50.0, 320, 240, 100, 100},
        {"still layer", "showpic g 0 100 0.25 0.25 0.5 0.5 1\r\n", 80.0, 100, 100, 400, 300},
        {"zero span layer shows its from values", "addpic g 5 5 0.25 0.25 0.5 0.5 1\r\n", 5.0,
         100, 100, 400, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show show(std::string("playscene black 0 1\r\n") + c.layer);
        ASSERT_NE(show.addSolidPicture("g", 0xFF00FF00), nullptr);
        show.frameAt(c.time);
        EXPECT_EQ(show.pixel(c.insideX, c.insideY) & 0xFFFFFF, 0x00FF00u);
        EXPECT_EQ(show.pixel(c.outsideX, c.outsideY) & 0xFFFFFF, 0u);
    }
}

TEST(FrameExecutor, AddedLayersKeepTheBackgroundAndShownLayersCoverIt) {
    // Over a red scene an opaque green picture covers the red when shown, and adds to it when
    // added; the background is not black, so the two cannot look alike.
    const struct {
        const char* layer;
        uint32_t inside;
    } cases[] = {
        {"showpic g 0 100 0.5 0.5 0.5 0.5 1\r\n", 0x00FF00},
        {"addpic g 0 100 0.5 0.5 0.5 0.5 1\r\n", 0xFFFF00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        Show show(std::string("playscene red 0 1\r\n") + c.layer);
        ASSERT_NE(show.addSolidPicture("g", 0xFF00FF00), nullptr);
        show.frameAt(10.0);
        // Red plus green gives 0xFFFF00 for the added layer; the shown one leaves no red.
        EXPECT_EQ(show.pixel(320, 240) & 0xFFFFFF, c.inside);
        EXPECT_EQ(show.pixel(20, 20) & 0xFFFFFF, kRed);
    }
}

// The strip spans the full width and a tenth of the height, 48 rows around the middle. Lying flat
// it covers (50, 240) but not (320, 50), and after a quarter turn the other way round. A turn from
// 0 to 180 has reached 90 half way, and two lines turning the same picture by 45 add up to 90.
TEST(FrameExecutor, RotatedLayerAndDrawOrder) {
    // A quarter turn about the centre turns a wide strip into a tall one; the fade is on top.
    const struct {
        const char* name;
        const char* rotations;
        double time;
        bool tall;
    } cases[] = {
        {"a quarter turn", "rotatepic g 0 100 0.5 0.5 90 90\r\n", 10.0, true},
        {"a turn from 0 to 180 at its start", "rotatepic g 0 100 0.5 0.5 0 180\r\n", 0.0, false},
        {"a turn from 0 to 180 half way", "rotatepic g 0 100 0.5 0.5 0 180\r\n", 50.0, true},
        {"two eighth turns add up", "rotatepic g 0 100 0.5 0.5 45 45\r\nrotatepic g 0 100 0.5 0.5 45 45\r\n",
         10.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show show(std::string("playscene black 0 1\r\nshowpic g 0 100 0.5 0.5 1.0 0.1 1\r\n") + c.rotations);
        ASSERT_NE(show.addSolidPicture("g", 0xFF00FF00), nullptr);
        show.frameAt(c.time);
        EXPECT_EQ(show.pixel(320, 50) & 0xFFFFFF, c.tall ? 0x00FF00u : 0u);
        EXPECT_EQ(show.pixel(50, 240) & 0xFFFFFF, c.tall ? 0u : 0x00FF00u);
    }

    // The zero span fade is at full opacity from time 0. Red where the green picture fills the
    // screen shows that fades are drawn after the pictures.
    Show faded("playscene black 0 1\r\nshowpic g 0 100 0.5 0.5 1 1 1\r\nfadeto ff0000 0 0\r\n");
    ASSERT_NE(faded.addSolidPicture("g", 0xFF00FF00), nullptr);
    faded.frameAt(10.0);
    EXPECT_EQ(faded.pixel(320, 240) & 0xFFFFFF, 0xFF0000u);
}

TEST(FrameExecutor, TextsRunFromTheirStartToTheirEndValues) {
    // "AB" in white glyphs, each 0.75 of the height wide, from x y height intensity at 0 to
    // the second four at 100, seen at 25: a quarter of the way, so neither end's values nor
    // the two swapped can draw the same. Points are fractions of the screen.
    const struct {
        const char* name;
        const char* values;
        double insideX, insideY;  // where the text is at 25
        int level;                // of each channel there
        double outsideX, outsideY;  // where it is not at 25 (but at one end, if it moves)
    } cases[] = {
        {"x", "0 0.5 0.2 1 0.8 0.5 0.2 1", 0.35, 0.6, 255, 0.1, 0.6},
        {"y", "0.3 0 0.2 1 0.3 0.8 0.2 1", 0.4, 0.3, 255, 0.4, 0.1},
        {"height", "0.1 0.1 0.1 1 0.1 0.1 0.5 1", 0.3, 0.25, 255, 0.3, 0.35},
        {"intensity", "0.1 0.1 0.2 0 0.1 0.1 0.2 1", 0.2, 0.2, 64, 0.6, 0.6},
    };
    // At 25 the x case has its left edge at 0.2 and the y case its top at 0.2, and both test
    // outside at 0.1, which the text covered at 0. The height case is 0.2 tall by then and reaches
    // down to 0.3: 0.25 is below where it ended at the start, and 0.35 is only reached later. The
    // intensity is 0.25, so 64.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show show(std::string("playscene black 0 1\r\nshowtext \"AB\" fm 0 100 ") + c.values + "\r\n");
        ASSERT_NE(show.addKeyMap("fm")->picture, nullptr);
        show.frameAt(25.0);
        const uint32_t inside = show.pixel(static_cast<int>(c.insideX * 640), static_cast<int>(c.insideY * 480));
        for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((inside >> shift) & 0xFF), c.level, 3) << shift;
        EXPECT_EQ(show.pixel(static_cast<int>(c.outsideX * 640), static_cast<int>(c.outsideY * 480)) & 0xFFFFFF, 0u);
    }
}

// The first line names a key map that does not exist. The second has a key map but an unquoted
// name that matches no text entry. Neither may draw or stop the frame.
TEST(FrameExecutor, TextsNamingMissingThingsAreSkipped) {
    Show show(
        "playscene black 0 1\r\nshowtext \"AB\" nofont 0 100 0 0 0.5 1\r\n"
        "showtext nosuchtext fm 0 100 0 0 0.5 1\r\n");
    ASSERT_NE(show.addKeyMap("fm")->picture, nullptr);
    show.device()->resetStats();
    show.frameAt(10.0);
    EXPECT_EQ(show.pixel(5, 5) & 0xFFFFFF, 0u);

    // The same key map with a literal text does draw: white glyphs at the top left.
    Show drawn("playscene black 0 1\r\nshowtext \"AB\" fm 0 100 0 0 0.5 1\r\n");
    ASSERT_NE(drawn.addKeyMap("fm")->picture, nullptr);
    drawn.frameAt(10.0);
    EXPECT_EQ(drawn.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

// A switch is marked as applied only when its scene is found. The second one, due at 20, names no
// scene and is still unapplied at 25, and the red scene goes on showing.
TEST(FrameExecutor, KeySwitchesAreAppliedOnceAndSkippedWhenTheKeySetIsMissing) {
    Show show("playscene red 0 1\r\nswitchkeys keys 10\r\nswitchkeys nokeys 20\r\n");
    show.addScene("keys", kBlack);
    auto* first = static_cast<SwitchKeysEvent*>(show.demo->switchKeysEvents.at(0));
    // Events are kept in script order, so index 1 is the switch to "nokeys".
    auto* second = static_cast<SwitchKeysEvent*>(show.demo->switchKeysEvents.at(1));
    show.frameAt(5.0);
    EXPECT_FALSE(first->applied);
    show.frameAt(10.0);
    EXPECT_TRUE(first->applied);
    show.frameAt(25.0);
    EXPECT_FALSE(second->applied);
    EXPECT_EQ(show.pixel(1, 1) & 0xFFFFFF, kRed);
}

// While blue is being faded in, its keys are exchanged for those of another scene and later
// exchanged back. Each switch replaces the crossfade's offset, and with it the time at which blue
// is rendered from then on.
TEST(FrameExecutor, KeySwitchDuringACrossfadeKeepsTheTargetsOwnKeys) {
    Show show(
        "playscene red 0 1\r\ncrossfade blue 100 200 1 40\r\nswitchkeys keys 150\r\n"
        "switchkeys blue 170\r\n");
    Scene* keys = show.addScene("keys", kBlack);
    // The switch takes this scene's time as the crossfade's new offset, so the 7 set here turns up
    // in the offset after the frame at 160.
    keys->sceneTime = 7.0;
    show.frameAt(160.0);
    EXPECT_EQ(show.demo->keysBackup.name, "blue");
    // The backup keeps the target's origin, which is the offset less start times speed: 40 - 100 =
    // -60.
    EXPECT_DOUBLE_EQ(show.demo->keysBackup.sceneTime, 40 - 100 * 1.0);
    EXPECT_EQ(show.demo->switchScene, keys);
    auto* cf = static_cast<CrossfadeEvent*>(show.demo->crossfadeEvents.at(0));
    EXPECT_EQ(cf->offset, 7);
    // Switching back to the target's own keys: the switched scene gets the origin computed
    // from the offset now in force (7 - 100), and the crossfade takes it as its offset.
    show.frameAt(180.0);
    EXPECT_DOUBLE_EQ(keys->sceneTime, 7 - 100 * 1.0);
    EXPECT_EQ(cf->offset, -93);
    // The new offset is already used in the frame that makes the switch: 80 - 93 = -13.
    EXPECT_DOUBLE_EQ(show.blueScene->sceneTime, (180.0 - 100) * 1.0 - 93);
}

// Layers scale with the screen: at 320 x 200 the half-size picture covers 80..240 x 50..150. The
// last pixel, (319, 199), shows that the scene's clear reaches the far corner.
TEST(FrameExecutor, AnyScreenSize) {
    Show show("playscene red 0 1\r\nshowpic g 0 100 0.5 0.5 0.5 0.5 1\r\n", 320, 200);
    ASSERT_TRUE(show.started);
    ASSERT_NE(show.addSolidPicture("g", 0xFF00FF00), nullptr);
    show.frameAt(1.0);
    EXPECT_EQ(show.pixel(160, 100) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(show.pixel(10, 10) & 0xFFFFFF, kRed);
    EXPECT_EQ(show.pixel(319, 199) & 0xFFFFFF, kRed);
}

}  // namespace

namespace {

using directortest::TempFolder;

// A scene drawn into a picture can be used by a layer in the same frame: a single frame at 50 both
// renders red into "tv" and shows it over the black scene.
TEST(FrameExecutor, ScenesRenderedIntoPicturesShowAsLayers) {
    Show show(
        "createpic tv\r\nrenderinpic red tv 0 100 1 0\r\nplayscene black 0 1\r\n"
        "addpic tv 0 200 0.5 0.5 1 1 1\r\n");
    ASSERT_TRUE(show.started) << show.demo->loadFailure;
    Picture* tv = show.demo->findPicture("tv");
    ASSERT_NE(tv, nullptr);
    // The texture exists before the first frame, because createpic makes it during init.
    ASSERT_NE(tv->texture, nullptr);
    EXPECT_EQ(tv->texture->width(), 512);

    show.frameAt(50.0);
    EXPECT_EQ(show.pixel(320, 240) & 0xFFFFFF, kRed);
    EXPECT_DOUBLE_EQ(show.redScene->sceneTime, 50.0);
    EXPECT_EQ(show.redScene->screenWidth, 640);  // given back after rendering at 512

    // After its end the picture keeps its last contents; the scene is no longer rendered.
    show.frameAt(150.0);
    // Rendering ended at 100, so the scene's time stays at the 50 of the frame before, while the
    // layer, which runs to 200, still shows the picture.
    EXPECT_DOUBLE_EQ(show.redScene->sceneTime, 50.0);
    EXPECT_EQ(show.pixel(320, 240) & 0xFFFFFF, kRed);
}

// The script turns the map from 10 to 20 at 9 degrees a unit, up to 90 in all. The angle is worked
// out from the time and the file's own angles in each frame, not added to the last result, so
// frames may be asked for in any order.
TEST(FrameExecutor, TurningTexturesMeasureFromTheFileAnglesAndStopAtTheirEnd) {
    TempFolder folder;
    const float triangle[9] = {-5, -5, 4, 5, -5, 4, 0, 5, 4};
    std::string object = folder.write("tri.lwo", directortest::lwobTriangle(triangle, 0, 255, 0));
    std::string sceneFile = folder.write("tri.lws", directortest::lwsScene({object}));
    Show show("loadscene tri " + sceneFile + "\r\nplayscene tri 0 1\r\n" +
              "rottexture tri Paint 10 20 0 0 9\r\n");
    ASSERT_TRUE(show.started) << show.demo->loadFailure;
    Scene* scene = show.demo->findScene("tri");
    SceneObject* paint = scene->renderLists[0].findObject("Paint");
    ASSERT_NE(paint, nullptr);
    // The object file gives its surface only a colour, so the test supplies the picture and the
    // map size itself.
    paint->texture = show.addSolidPicture("map", 0xFFFFFFFF);
    paint->textureSize = {10.0, 10.0, 10.0};
    ASSERT_FALSE(paint->polygons.empty());
    auto uvOfFirstCorner = [&] { return paint->polygons[0].uv[1]; };

    show.frameAt(10.0);  // no turn yet
    TexCoord start = uvOfFirstCorner();
    show.frameAt(20.0 - 1e-9);  // almost 90 degrees
    TexCoord turned = uvOfFirstCorner();
    EXPECT_GT(std::abs(turned.u - start.u) + std::abs(turned.v - start.v), 0.1);
    // The stored file angle must stay as it was; if the turn were written into it, later frames
    // would add to it.
    EXPECT_DOUBLE_EQ(paint->mapAngles[2], 0.0);
    show.frameAt(20.0);  // the end is exclusive: nothing changes
    EXPECT_DOUBLE_EQ(uvOfFirstCorner().u, turned.u);
    EXPECT_DOUBLE_EQ(uvOfFirstCorner().v, turned.v);
    show.frameAt(10.0);  // the same time gives the same map again
    EXPECT_NEAR(uvOfFirstCorner().u, start.u, 1e-9);
    EXPECT_NEAR(uvOfFirstCorner().v, start.v, 1e-9);
}

}  // namespace

namespace {

// Here the only switch names the crossfade's own target and nothing was switched before. It counts
// as applied, but there are no other keys to give back, so the offset stays 40 and blue's time is
// 60 + 40 = 100.
TEST(FrameExecutor, SwitchingBackToOwnKeysBeforeAnySwitchKeepsTheOffset) {
    Show show("playscene red 0 1\r\ncrossfade blue 100 200 1 40\r\nswitchkeys blue 150\r\n");
    show.frameAt(160.0);
    auto* cf = static_cast<CrossfadeEvent*>(show.demo->crossfadeEvents.at(0));
    auto* sk = static_cast<SwitchKeysEvent*>(show.demo->switchKeysEvents.at(0));
    EXPECT_TRUE(sk->applied);
    EXPECT_EQ(cf->offset, 40);
    EXPECT_EQ(show.demo->switchScene, nullptr);
    EXPECT_DOUBLE_EQ(show.blueScene->sceneTime, 60.0 + 40);
}

}  // namespace
