#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "director/music_player.h"
#include "support/director_fixture.h"
#include "platform/audio/audio.h"

namespace {

using directortest::Stage;
using directortest::TempFolder;

// A 44 100 Hz 16-bit stereo WAV whose left sample of frame i is i mod 30000 and whose right
// sample is its negative, so any position can be recognised from one frame.
std::string writeCountingWav(const TempFolder& folder, int frames) {
    std::string path = folder.file("count.wav");
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return "";
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        samples[static_cast<size_t>(i) * 2] = static_cast<int16_t>(i % 30000);
        samples[static_cast<size_t>(i) * 2 + 1] = static_cast<int16_t>(-(i % 30000));
    }
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return path;
}

TEST(MusicStart, AStreamJoinsAsLateAsTheFirstFrameAndStartsOnce) {
    audio::setOffline(true);
    TempFolder folder;
    std::string wav = writeCountingWav(folder, 100000);
    ASSERT_FALSE(wav.empty());
    Stage stage;
    ASSERT_TRUE(stage.start("loadstream " + wav + "\r\nplaymusic 2\r\n"))
        << stage.demo->loadFailure;
    ASSERT_NE(stage.demo->music, nullptr);

    stage.demo->frame(1.0);
    EXPECT_FALSE(stage.demo->music->started);

    // 42.7 truncates to 42: 40 units late, 40 x 8820 bytes = 88 200 frames into the sound.
    EXPECT_FALSE(stage.demo->frame(42.7).endProcess);
    EXPECT_TRUE(stage.demo->music->started);
    int16_t out[4] = {};
    audio::renderMusic(out, 2);
    EXPECT_EQ(out[0], 88200 % 30000);
    EXPECT_EQ(out[1], -(88200 % 30000));
    EXPECT_EQ(out[2], 88201 % 30000);

    // A later frame does not start it again: the sound runs on from where it is.
    stage.demo->frame(80.0);
    audio::renderMusic(out, 1);
    EXPECT_EQ(out[0], 88202 % 30000);
}

TEST(MusicStart, MissingMusicFileFailsTheLoadWithItsLine) {
    audio::setOffline(true);
    TempFolder folder;
    Stage stage;
    EXPECT_FALSE(stage.start("loadmod " + folder.file("tune.xm") + "\r\n"));
    EXPECT_EQ(stage.demo->loadFailure,
              "showreel: loadmod: " + folder.file("tune.xm") + ": file not found");
}

TEST(MusicStart, MusicThatCannotStartEndsTheProcessWithCodeOne) {
    Stage stage;
    ASSERT_TRUE(stage.start("playmusic 0\r\nplayscene black 0 1\r\n"));
    MusicPlayer nothingLoaded(nullptr);
    stage.demo->music = &nothingLoaded;
    FrameResult result = stage.demo->frame(0.0);
    EXPECT_TRUE(result.endProcess);
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_NE(result.message, nullptr);
    EXPECT_EQ(std::string(result.message),
              "playmusic: the music cannot start: no music is loaded");
    stage.demo->music = nullptr;
}

TEST(MusicStart, PlaymusicWithoutMusicPlaysNothing) {
    Stage stage;
    ASSERT_TRUE(stage.start("playmusic 0\r\nplayscene black 0 1\r\n"));
    EXPECT_FALSE(stage.demo->frame(0.0).endProcess);
}

}  // namespace
