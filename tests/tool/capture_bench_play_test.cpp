// showreel-tool capture, bench and play, run as processes on scripts written by the tests.
#include <cmath>
#include <cstring>
#include <regex>

#include "tool_fixture.h"

namespace tooltest {
namespace {

class RunTest : public ShowFolder {
protected:
    void SetUp() override {
        ShowFolder::SetUp();
        data.write("tone.wav", wavTone(3.0, 440.0));
    }
};

// What ffprobe reports about one stream kind of a video: frames counted by decoding, codec.
std::string probe(const std::string& video, const std::string& stream, const std::string& entries) {
    std::string text = commandOutput("ffprobe -v error -count_frames -select_streams " + stream +
                                     " -show_entries stream=" + entries + " -of csv=p=0 " + video);
    while (!text.empty() && (text.back() == '\n' || text.back() == ',')) text.pop_back();
    return text;
}

TEST_F(RunTest, CapturesFrameExactVideoWithSound) {
    if (!onPath("ffmpeg") || !onPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    const struct {
        const char* file;
        const char* scriptEnd;  // the script's last line
        const char* range;
        const char* frames;
    } cases[] = {
        {"two.mp4", "", "--to 40 --fps 10", "20"},           // 2 s at 10 fps
        {"two.mkv", "exit 100\n", "--to 40 --fps 10", "20"}, // --to before the exit time
        {"exit.mp4", "exit 30\n", "--from 10 --fps 10", "10"},  // ends at the exit time
    };
    for (const auto& c : cases) {
        const std::string s = out.write(std::string(c.file) + ".txt",
                                        "loadscene room room.lws\nloadstream tone.wav\nplaymusic 0\n"
                                        "playscene room 0 1 0\n" + std::string(c.scriptEnd));
        const std::string video = out.file(c.file);
        ToolRun run = runTool("capture --script " + s + " --data " + data.path() +
                              " --size 96x72 " + c.range + " --out " + video);
        ASSERT_EQ(run.exitCode, 0) << c.file << ": " << run.output;
        EXPECT_NE(run.output.find("frames"), std::string::npos) << "no progress bar";
        EXPECT_EQ(probe(video, "v:0", "codec_name,width,height,nb_read_frames"),
                  std::string("h264,96,72,") + c.frames)
            << c.file;
        EXPECT_EQ(probe(video, "a:0", "codec_name,sample_rate,channels"), "aac,44100,2") << c.file;
    }
}

// The colours survive the trip: the video says which colours it holds, and a decoder that
// follows it gives back the green picture, the blue square and the black around them, also at
// a size with odd sides (padded). (Green read with the wrong matrix gains about 20 of red.)
TEST_F(RunTest, CapturedColoursDecodeBackToTheFrame) {
    if (!onPath("ffmpeg") || !onPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string s = script("colours.txt", "loadscene room room.lws\nloadpic green green.png\n"
                                                "playscene room 0 1 0\nshowpic green 0 10 0.25 0.25 0.2 0.2 1.0\n");
    for (const char* size : {"96x72", "97x73"}) {
        const std::string video = out.file(std::string("colours") + size + ".mkv");
        ToolRun run = runTool("capture --script " + s + " --data " + data.path() + " --size " + size +
                              " --to 2 --fps 10 --out " + video);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(probe(video, "v:0", "width,height,color_range,color_space,color_primaries"),
                  std::string(size) == "96x72" ? "96,72,tv,bt709,bt709" : "98,74,tv,bt709,bt709");
        const std::string firstFrame = out.file(std::string("colours") + size + ".png");
        commandOutput("ffmpeg -v error -i " + video + " -frames:v 1 -y " + firstFrame);
        image::Image frame;
        ASSERT_TRUE(readFrame(firstFrame, frame)) << size;
        const uint32_t centre = frame.at(frame.width / 2, frame.height / 2), corner = frame.at(2, 2);
        const uint32_t picture = frame.at(frame.width / 4, frame.height / 4);
        EXPECT_LE(red(centre) + green(centre), 8) << size;
        EXPECT_GE(blue(centre), 245) << size;
        EXPECT_LE(red(picture) + blue(picture), 8) << size;
        EXPECT_GE(green(picture), 245) << size;
        EXPECT_LE(red(corner) + green(corner) + blue(corner), 8) << size;
    }
}

// The loudness of a video's sound from `from` to `to` seconds (mono, 44 100 Hz, root mean square).
double loudness(const std::string& samples, double from, double to) {
    const size_t first = static_cast<size_t>(from * 44100), last = static_cast<size_t>(to * 44100);
    if (samples.size() < last * 2 || last <= first) return -1.0;
    double sum = 0.0;
    for (size_t i = first; i < last; ++i) {
        int16_t value;
        std::memcpy(&value, samples.data() + i * 2, 2);
        sum += static_cast<double>(value) * value;
    }
    return std::sqrt(sum / static_cast<double>(last - first));
}

// The music is placed on the timeline sample for sample: silence before its start time, and a
// capture that starts later begins as far into the music. The sound file is one second of
// silence and then a tone; the music starts at 10 (0.5 s).
TEST_F(RunTest, CaptureSoundFollowsTheTimeline) {
    if (!onPath("ffmpeg") || !onPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    data.write("late.wav", wavTone(3.0, 440.0, 1.0));
    const std::string s = script("late.txt", "loadscene room room.lws\nloadstream late.wav\n"
                                             "playmusic 10\nplayscene room 0 1 0\n");
    auto capture = [&](const std::string& name, const std::string& range) {
        ToolRun run = runTool("capture --script " + s + " --data " + data.path() +
                              " --size 64x48 --fps 10 " + range + " --out " + out.file(name));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return commandOutput("ffmpeg -v error -i " + out.file(name) +
                             " -map 0:a:0 -f s16le -ac 1 -ar 44100 -");
    };
    const std::string fromStart = capture("start.mkv", "--to 50");
    EXPECT_LT(loudness(fromStart, 0.1, 1.4), 100.0);  // before the music, then its silence
    EXPECT_GT(loudness(fromStart, 1.6, 2.4), 3000.0);  // the tone from 1.5 s
    const std::string late = capture("late.mkv", "--from 30 --to 50");
    EXPECT_GT(loudness(late, 0.05, 0.9), 3000.0);  // 1 s into the music: the tone at once
}

TEST_F(RunTest, BenchReportsItsFiguresWithTheKeyValueLineLast) {
    const std::string s = script("bench.txt", "loadscene room room.lws\nplayscene room 0 1 0\nexit 5\n");
    const std::regex lastLine(
        "fps=[0-9.]+ p50_ms=[0-9.]+ p99_ms=[0-9.]+ worst_ms=[0-9.]+ worst_at=[0-9.]+ rss_mb=[0-9.]+ "
        "raster=(baseline|avx2) threads=[1-9][0-9]* size=64x48");

    ToolRun range = runTool("bench --script " + s + " --data " + data.path() +
                            " --size 64x48 --from 1 --to 4 --step 1 --repeat 2");
    ASSERT_EQ(range.exitCode, 0) << range.output;
    EXPECT_TRUE(std::regex_match(range.lastLine(), lastLine)) << range.lastLine();
    EXPECT_NE(range.output.find("frames: 8 "), std::string::npos) << range.output;

    // By default from 0 to the exit time, 0.5 apart: frames 0 .. 4.5.
    ToolRun whole = runTool("bench --script " + s + " --data " + data.path() + " --size 64x48");
    ASSERT_EQ(whole.exitCode, 0) << whole.output;
    EXPECT_TRUE(std::regex_match(whole.lastLine(), lastLine)) << whole.lastLine();
    EXPECT_NE(whole.output.find("frames: 10 "), std::string::npos) << whole.output;
}

// The pixel path comes from --raster, else from SHOWREEL_RASTER, else the best the processor
// runs; the thread count from --threads, else SHOWREEL_THREADS, else the count of processors it
// may run on. The key=value line names both. A word that names neither is an error on the
// command line and a warning in the environment.
TEST_F(RunTest, BenchDrawsThroughThePathAndThreadsItIsGiven) {
    const std::string s = script("raster.txt", "loadscene room room.lws\nplayscene room 0 1 0\nexit 2\n");
    const std::string bench = "bench --script " + s + " --data " + data.path() + " --size 64x48 --step 1";
    struct Case {
        const char* arguments;
        const char* environment;
        bool runs;
        const char* expected;  // in the key=value line when it runs, else in the error
    };
    const Case cases[] = {
        {" --raster reference", "", true, "raster=reference"},
        {" --raster baseline", "SHOWREEL_RASTER=reference", true, "raster=baseline"},
        {"", "SHOWREEL_RASTER=reference", true, "raster=reference"},
        {"", "SHOWREEL_RASTER=baseline", true, "raster=baseline"},
        {" --raster fastest", "", false, "--raster must be auto, reference, baseline or avx2: fastest"},
        {" --threads 3", "", true, "threads=3 "},
        {" --threads 1", "SHOWREEL_THREADS=5", true, "threads=1 "},
        {"", "SHOWREEL_THREADS=5", true, "threads=5 "},
        // The processors the process may run on, not those of the machine.
        {"", "taskset -c 0", true, "threads=1 "},
        {" --threads 0", "", false, "--threads must be a whole number from 1 to 256: 0"},
        {" --threads many", "", false, "--threads must be a whole number from 1 to 256: many"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.environment) + c.arguments);
        ToolRun run = runTool(bench + c.arguments, c.environment);
        if (!c.runs) {
            EXPECT_NE(run.exitCode, 0) << run.output;
            EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.lastLine().find(c.expected), std::string::npos) << run.lastLine();
    }
    const struct {
        const char* environment;
        const char* warning;
    } unknownWords[] = {{"SHOWREEL_RASTER=fastest", "SHOWREEL_RASTER=fastest is not auto, reference, baseline or avx2"},
                        {"SHOWREEL_THREADS=lots", "SHOWREEL_THREADS=lots is not a whole number from 1 to 256"}};
    for (const auto& u : unknownWords) {
        ToolRun unknown = runTool(bench, u.environment);
        ASSERT_EQ(unknown.exitCode, 0) << unknown.output;
        EXPECT_NE(unknown.output.find(u.warning), std::string::npos) << unknown.output;
    }
}

// The player starts at --start: with the exit time there, the first frame ends the run with
// the player's exit code 1 (a run from 0 would go on for hours and be stopped by `timeout`).
// So it does at a size of the display's own (the dummy display's 1024 x 768) and unpaced.
TEST_F(RunTest, PlayStartsAtTheGivenTime) {
    const std::string s =
        script("play.txt", "loadscene room room.lws\nplayscene room 0 1 0\nexit 100000\n");
    for (const char* more : {"--window --size 160x120", "--size native", "--window --no-vsync"}) {
        ToolRun run = runTool(std::string("play --start 100000 ") + more + " --script " + s +
                                  " --data " + data.path(),
                              "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60");
        EXPECT_EQ(run.exitCode, 1) << more << ": " << run.output;
        EXPECT_EQ(run.output.find("showreel"), std::string::npos) << more << ": " << run.output;
    }
}

}  // namespace
}  // namespace tooltest
