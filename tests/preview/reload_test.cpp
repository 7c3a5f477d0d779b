// Live reload of the preview player: a valid change, a broken change, a deleted file and a
// deleted script, each seen through the file notification; the show goes on at the same
// time, and a reading that fails keeps the show that plays and says why in one line.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "director/music_player.h"
#include "preview_fixture.h"

namespace previewtest {
namespace {

const std::string kShow =
    "loadscene room room.lws\n"
    "loadpic green green.png\n"
    "playscene room 0 1 0\n"
    "showpic green 0 1000 0.25 0.25 0.2 0.2 1.0\n";

// Replaces a file the way many editors save: a new file renamed over the old one.
void saveByRename(const testsupport::TempFolder& folder, const std::string& name, const std::string& text) {
    folder.write(name + ".new", text);
    std::filesystem::rename(folder.file(name + ".new"), folder.file(name));
}

TEST_F(PreviewTest, ReloadsOnChangesAndKeepsTheShowWhenAReadingFails) {
    PreviewPlayer& p = open(kShow, true);
    clock.advance(2000);
    p.tick();
    press(Key::Space);  // paused at 40, so the time cannot move while we wait
    p.tick();
    ASSERT_DOUBLE_EQ(p.time(), 40.0);
    const std::string label = "show.script";

    // A valid change: a second layer.
    saveByRename(folder, "show.script", kShow + "addpic green 0 1000 0.75 0.75 0.2 0.2 1.0\n");
    ASSERT_TRUE(tickUntil([&] { return p.reloadsDone() == 1; })) << "no reload after a valid change";
    EXPECT_EQ(p.demo().pictureLayerEvents.count, 2);
    EXPECT_DOUBLE_EQ(p.time(), 40.0);
    EXPECT_TRUE(p.paused());
    EXPECT_EQ(said.back(), label + ": read again, going on at 40.00");

    // A broken change: a picture that is not there. The playing show stays.
    Demo* playing = &p.demo();
    folder.write("show.script", "loadpic blue blue.png\n" + kShow);
    ASSERT_TRUE(tickUntil([&] { return p.reloadsFailed() == 1; })) << "no reading after a broken change";
    EXPECT_EQ(&p.demo(), playing);
    EXPECT_EQ(p.demo().pictureLayerEvents.count, 2);
    EXPECT_EQ(said.back().rfind(label + ":1: error: loadpic blue: blue.png: ", 0), 0u) << said.back();
    EXPECT_EQ(std::count(said.back().begin(), said.back().end(), '\n'), 0);

    // The missing file appears: it was looked for, so it is watched.
    ASSERT_TRUE(writePicture("blue.png", 0xFF0000FFu));
    ASSERT_TRUE(tickUntil([&] { return p.reloadsDone() == 2; })) << "no reload when the missing file appeared";
    EXPECT_EQ(p.demo().pictureLayerEvents.count, 1);
    EXPECT_NE(p.demo().findPicture("blue"), nullptr);

    // A file the show loaded is deleted: the reading fails, the show plays on.
    playing = &p.demo();
    std::filesystem::remove(folder.file("green.png"));
    ASSERT_TRUE(tickUntil([&] { return p.reloadsFailed() == 2; })) << "no reading after a deleted file";
    EXPECT_EQ(&p.demo(), playing);
    EXPECT_EQ(said.back().rfind(label + ":3: error: loadpic green: green.png: ", 0), 0u) << said.back();
    press(Key::Right, windowing::kCtrl);
    p.tick();
    EXPECT_TRUE(p.drewLastTick());
    EXPECT_DOUBLE_EQ(p.time(), 41.0);

    // The script itself is deleted, then written again.
    std::filesystem::remove(folder.file("show.script"));
    ASSERT_TRUE(tickUntil([&] { return p.reloadsFailed() == 3; })) << "no reading after the script was deleted";
    EXPECT_EQ(said.back(), label + ": error: the script file cannot be read");
    EXPECT_EQ(&p.demo(), playing);
    ASSERT_TRUE(writePicture("green.png", 0xFF00FF00u));
    folder.write("show.script", kShow);
    ASSERT_TRUE(tickUntil([&] { return p.reloadsDone() == 3; })) << "no reload when the script came back";
    EXPECT_DOUBLE_EQ(p.time(), 41.0);
    EXPECT_EQ(p.reloadsFailed(), 3);
}

// A reload that names something not loaded says so, once, in the checker's form; a reload
// joins the music at the show's time.
TEST_F(PreviewTest, AReloadWarnsAboutNamesAndPicksUpTheMusicWhereTheShowIs) {
    PreviewPlayer& p = open("loadscene room room.lws\nloadstream tone.wav\nplaymusic 0\nplayscene room 0 1 0\n", true);
    p.tick();
    clock.advance(3000);
    p.tick();  // at 60
    const size_t before = said.size();
    folder.write("show.script",
                 "loadscene room room.lws\nloadstream tone.wav\nplaymusic 0\nplayscene room 0 1 0\n"
                 "showpic gren 0 10 0.5 0.5 1 1 1\n");
    ASSERT_TRUE(tickUntil([&] { return p.reloadsDone() == 1; }));
    ASSERT_EQ(said.size(), before + 2) << said.back();
    EXPECT_EQ(said[before].rfind("show.script:5: warning: showpic: no picture named \"gren\"", 0), 0u) << said[before];
    const audio::Handle stream = p.demo().music->stream;
    EXPECT_TRUE(p.demo().music->started);
    EXPECT_DOUBLE_EQ(p.time(), 60.0);
    EXPECT_EQ(audio::framePosition(stream), 60 * kFramesPerTick);
}

}  // namespace
}  // namespace previewtest
