/*
 * Plays streams and modules through MusicPlayer and compares the rendered samples with the same
 * file read directly. Most tests run the audio library offline: the fixture shuts it down and
 * switches the mode before a player loads anything, then each render call moves the music on by
 * the frames it asks for. A stream starts at its tick offset and turns silent at its end, while a
 * module starts from its beginning and goes on past its end. The last test leaves offline mode
 * aside and makes opening a device fail, to check that playing still succeeds with a single
 * notice.
 */
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>

#include "director/music_player.h"
#include "platform/audio/audio.h"
#include "sound_files.h"

namespace {

using soundtest::readStereo;

// 8820 bytes a tick at 4 bytes a frame. At 44100 Hz that is a twentieth of a second, so 40 ticks
// are 88200 frames or 2 s.
constexpr int64_t kFramesPerTick = kMusicBytesPerTick / audio::kBytesPerFrame;  // 2205

// Every test starts with a fresh library in offline mode: the music moves only as far as
// the test renders it.
struct MusicFixture : ::testing::Test {
    soundtest::TempFolder folder;
    // Tests that loop over cases call this again for each one, so no playing position carries
    // over. Their players are local to the loop body and are gone before the next shutdown.
    void SetUp() override {
        audio::shutdown();
        audio::setOffline(true);
    }
    void TearDown() override { audio::shutdown(); }

    static std::vector<int16_t> render(size_t frames) {
        // Two samples per frame. The filler is not zero, so frames the renderer fails to write
        // cannot pass for silence.
        std::vector<int16_t> out(frames * 2, 12345);
        audio::renderMusic(out.data(), frames);
        return out;
    }
};

// Also true for an empty vector, so a test that needs sound must check for emptiness separately.
bool allZero(const std::vector<int16_t>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; });
}

// The first sample pair where two renders differ, for readable failures.
std::string firstDifference(const std::vector<int16_t>& got, const std::vector<int16_t>& want) {
    // Sizes come first because the loop below indexes both vectors by the length of the first.
    if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "frame " + std::to_string(i / 2) + " channel " + std::to_string(i % 2) + ": " +
                   std::to_string(got[i]) + " instead of " + std::to_string(want[i]);
    return "none";
}

TEST_F(MusicFixture, AStreamStartsOffsetTicksIntoItsSound) {
    const struct {
        const char* name;
        int format;
        int channels;
        int32_t offset;
    } cases[] = {
        {"WAV stereo, on time", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0},
        {"WAV stereo, 40 late (352 800 bytes)", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 40},
        {"WAV mono, 40 late", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 40},
        {"FLAC stereo, 7 late", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 7},
        {"a negative offset starts at the beginning", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, -5},
    };
    for (const auto& c : cases) {
        SetUp();
        // One name serves all formats, so the extension gives no hint and the content has to
        // decide.
        const std::string path = folder.file("stream.snd");
        // Four seconds of sound: the latest start, frame 88200, still leaves more than the 3000
        // frames compared.
        ASSERT_TRUE(soundtest::writeSound(path, c.format, 44100, c.channels, 44100 * 4)) << c.name;
        MusicPlayer player(nullptr);
        ASSERT_TRUE(player.loadStream(path)) << c.name << ": " << player.failure();
        EXPECT_TRUE(player.play(c.offset)) << c.name;
        // A negative offset is clamped, so -5 starts at frame 0, while 7 ticks start at frame
        // 15435.
        const int64_t firstFrame = std::max(c.offset, 0) * kFramesPerTick;
        const std::vector<int16_t> want = readStereo(path, firstFrame, 3000);
        const std::vector<int16_t> got = render(3000);
        EXPECT_EQ(got, want) << c.name << ": first difference at " << firstDifference(got, want);
    }
    EXPECT_EQ(40 * kMusicBytesPerTick, 352800);
}

TEST_F(MusicFixture, AStreamContinuesAcrossRendersAndFallsSilentAtItsEnd) {
    const std::string path = folder.file("short.wav");
    ASSERT_TRUE(soundtest::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 5000));
    MusicPlayer player(nullptr);
    ASSERT_TRUE(player.loadStream(path));
    EXPECT_TRUE(allZero(render(100))) << "a loaded stream waits for play";
    player.play(2);  // frame 4410
    // Two renders of 300 frames from 4410 would reach 5010. The sound ends at 5000, so the second
    // render holds 290 frames of sound and 10 of silence.
    std::vector<int16_t> got = render(300);
    const std::vector<int16_t> more = render(300);
    got.insert(got.end(), more.begin(), more.end());
    std::vector<int16_t> want = readStereo(path, 4410, 590);  // the file ends at 5000
    // Pads the 590 frames left in the file with zeros up to the 600 rendered.
    want.resize(600 * 2, 0);
    EXPECT_EQ(got, want) << firstDifference(got, want);
    EXPECT_TRUE(allZero(render(100)));
}

TEST_F(MusicFixture, AStreamStartedPastItsEndIsSilent) {
    const std::string path = folder.file("short.wav");
    ASSERT_TRUE(soundtest::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1000));
    MusicPlayer player(nullptr);
    ASSERT_TRUE(player.loadStream(path));
    // 40 ticks lie at frame 88200, far behind the 1000 frames of the file. Starting there still
    // counts as success; there is just nothing to hear.
    EXPECT_TRUE(player.play(40));
    EXPECT_TRUE(allZero(render(1000)));
}

TEST_F(MusicFixture, AStreamAtAnotherRateIsResampledFromTheSameMoment) {
    const std::string path = folder.file("half.wav");
    ASSERT_TRUE(soundtest::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 22050 * 4));
    MusicPlayer player(nullptr);
    ASSERT_TRUE(player.loadStream(path));
    player.play(40);  // 2 s: source frame 44100
    const std::vector<int16_t> got = render(400);
    // 200 source frames cover the 400 output frames at half the rate. The one extra is the
    // right-hand neighbour of the last odd output frame.
    const std::vector<int16_t> source = readStereo(path, 44100, 201);
    for (int k = 0; k < 200; ++k) {
        for (int c = 0; c < 2; ++c) {
            const int a = source[static_cast<size_t>(2 * k + c)];
            // Output frame 2k sits at index 4k and frame 2k + 1 at 4k + 2, as each frame has two
            // samples.
            const int b = source[static_cast<size_t>(2 * (k + 1) + c)];
            // Even output frames fall on source frames; odd ones halfway between.
            EXPECT_EQ(got[static_cast<size_t>(4 * k + c)], a) << "frame " << 2 * k;
            // The tolerance of 1 leaves room for how the halfway value is rounded to an integer.
            EXPECT_NEAR(got[static_cast<size_t>(4 * k + 2 + c)], (a + b) / 2.0, 1.0) << "frame " << 2 * k + 1;
        }
    }
}

TEST_F(MusicFixture, AnOggStreamStartsAtTheSameSamplesAsAReadFromItsStart) {
    const std::string path = folder.file("tone.ogg");
    ASSERT_TRUE(soundtest::writeTone(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 44100 * 4));
    MusicPlayer player(nullptr);
    ASSERT_TRUE(player.loadStream(path)) << player.failure();
    player.play(40);
    // Vorbis blocks overlap, so the first samples after a jump depend on the block before them.
    // Comparing for equality catches a start that is off by even one frame or lacks that earlier
    // block.
    const std::vector<int16_t> want = readStereo(path, 40 * kFramesPerTick, 4000);
    const std::vector<int16_t> got = render(4000);
    EXPECT_EQ(got, want) << firstDifference(got, want);
}

// The module as libopenmpt plays it from its start, with nothing of ours in between.
std::vector<int16_t> moduleFromItsStart(const std::vector<uint8_t>& bytes, size_t frames) {
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<int16_t> out(frames * 2, 0);
    // A module that cannot be parsed gives an empty result, which the caller tells apart from
    // silence.
    if (!module) return {};
    // Dither adds noise to the 16-bit output; without turning it off, two renders could not be
    // compared sample by sample.
    openmpt_module_ctl_set_integer(module, "dither", 0);
    openmpt_module_read_interleaved_stereo(module, 44100, frames, out.data());
    openmpt_module_destroy(module);
    return out;
}

TEST_F(MusicFixture, AModuleStartsFromItsBeginningWhateverTheOffset) {
    const std::vector<uint8_t> bytes = soundtest::tinyModule();
    const std::string path = folder.file("tiny.mod");
    ASSERT_TRUE(soundtest::writeBytes(path, bytes));
    const std::vector<int16_t> want = moduleFromItsStart(bytes, 8000);
    ASSERT_FALSE(want.empty());
    ASSERT_FALSE(allZero(want)) << "the test module must make a sound";
    // 40 and 1000 ticks would be 2 s and 50 s into a stream. For a module the result must be the
    // same as for 0.
    for (int32_t offset : {0, 40, 1000}) {
        SetUp();
        MusicPlayer player(nullptr);
        ASSERT_TRUE(player.loadModule(path)) << player.failure();
        EXPECT_TRUE(player.play(offset));
        const std::vector<int16_t> got = render(8000);
        EXPECT_EQ(got, want) << "offset " << offset << ": " << firstDifference(got, want);
    }
}

TEST_F(MusicFixture, AModuleKeepsPlayingPastItsEnd) {
    const std::string path = folder.file("tiny.mod");
    ASSERT_TRUE(soundtest::writeBytes(path, soundtest::tinyModule()));
    MusicPlayer player(nullptr);
    ASSERT_TRUE(player.loadModule(path));
    ASSERT_TRUE(player.play(0));
    // One pattern of 64 rows at speed 6 lasts 7.68 s; render 10 s and listen to the last.
    for (int second = 0; second < 9; ++second) render(44100);
    // The nine renders above end at 9 s, after the 7.68 s of the pattern, so sound in the tenth
    // second means the module went on.
    EXPECT_FALSE(allZero(render(44100)));
}

TEST_F(MusicFixture, LoadFailuresSayWhy) {
    const std::string wav = folder.file("sound.wav");
    ASSERT_TRUE(soundtest::writeSound(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 100));
    const std::string junk = folder.file("junk.bin");
    ASSERT_TRUE(soundtest::writeBytes(junk, std::vector<uint8_t>(3000, 0x5A)));
    const struct {
        const char* name;
        bool module;
        std::string path;
        const char* reasonStart;
    } cases[] = {
        {"missing stream", false, folder.file("missing.ogg"), "file not found"},
        {"missing module", true, folder.file("missing.xm"), "file not found"},
        {"a sound is not a module", true, wav, "not a module"},
        {"junk is not a sound", false, junk, "not a sound file"},
    };
    for (const auto& c : cases) {
        MusicPlayer player(nullptr);
        const bool loaded = c.module ? player.loadModule(c.path) : player.loadStream(c.path);
        EXPECT_FALSE(loaded) << c.name;
        // Searching backwards from position 0 can match only at the start, so the reason must
        // begin with this text but may go on with details.
        EXPECT_EQ(player.failure().rfind(c.reasonStart, 0), 0u) << c.name << ": " << player.failure();
        // A failed load must leave both handles at 0, whichever kind was asked for.
        EXPECT_EQ(player.module, 0u) << c.name;
        EXPECT_EQ(player.stream, 0u) << c.name;
    }
}

TEST_F(MusicFixture, PlayingWithNothingLoadedFails) {
    MusicPlayer player(nullptr);
    EXPECT_FALSE(player.play(0));
}

TEST(MusicWithoutAudioDevice, PlaysSilentlyAndSaysSoOnce) {
    // Shutting down first makes the library open its device anew, under the driver name set next.
    // The fixture is not used, as offline mode would keep this from being tried.
    audio::shutdown();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    soundtest::TempFolder folder;
    const std::string path = folder.file("sound.wav");
    ASSERT_TRUE(soundtest::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 4410));
    ::testing::internal::CaptureStderr();
    // Two players are loaded to show that the notice belongs to the library and is not repeated
    // for each player.
    MusicPlayer first(nullptr);
    const bool firstLoaded = first.loadStream(path);
    MusicPlayer second(nullptr);
    const bool secondLoaded = second.loadStream(path);
    const bool played = second.play(0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(firstLoaded);
    EXPECT_TRUE(secondLoaded);
    EXPECT_TRUE(played);
    EXPECT_TRUE(audio::silent());
    // One line break in the captured text means one notice for two loads and a play.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("showreel: no audio device", 0), 0u) << said;
    // The variable holds for the whole process, so it is removed again, and the library that
    // started under it is shut down first.
    audio::shutdown();
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
