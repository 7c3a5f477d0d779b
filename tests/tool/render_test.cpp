// showreel-tool render: frames of scripts written by the tests, checked pixel by pixel.
#include <filesystem>

#include "tool_fixture.h"

namespace tooltest {
namespace {

class RenderTest : public ShowFolder {
protected:
    ToolRun render(const std::string& scriptPath, const std::string& arguments) {
        return runTool("render --script " + scriptPath + " --data " + data.path() + " " + arguments);
    }
    image::Image frame(const std::string& name) {
        image::Image picture;
        EXPECT_TRUE(readFrame(out.file(name), picture)) << name;
        return picture;
    }
};

// A scene with one object, a picture layer and a fade, rendered out of order and past the
// exit time; the script has bare line feeds.
TEST_F(RenderTest, DrawsTheSceneAPictureLayerAndAFadeInTimeOrder) {
    const std::string s = script("show.txt",
                                 "loadscene room room.lws\n"
                                 "loadpic green green.png\n"
                                 "playscene room 0 1 0\n"
                                 "showpic green 10 20 0.25 0.25 0.2 0.2 1.0\n"
                                 "fadeto 0xff0000 30 40 1.0\n"
                                 "exit 50\n");
    ToolRun run = render(s, "--size 160x120 --at 40,0,15,35,60 --out " + out.file("f%d.png"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("exits at 50"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 frame(s) from 60 on not written"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(out.file("f4.png")));

    image::Image start = frame("f0.png");  // t = 0: the square on black
    ASSERT_EQ(start.width, 160);
    ASSERT_EQ(start.height, 120);
    EXPECT_GT(blue(start.at(80, 60)), 200);
    EXPECT_LT(red(start.at(80, 60)) + green(start.at(80, 60)), 20);
    EXPECT_EQ(start.at(2, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(start.at(40, 30) & 0xFFFFFF, 0u);

    image::Image layer = frame("f1.png");  // t = 15: the picture layer around (0.25, 0.25)
    EXPECT_EQ(layer.at(40, 30) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(layer.at(2, 2) & 0xFFFFFF, 0u);
    EXPECT_GT(blue(layer.at(80, 60)), 200);

    image::Image halfway = frame("f2.png");  // t = 35: half way into red
    EXPECT_NEAR(red(halfway.at(2, 2)), 127, 3);
    EXPECT_EQ(green(halfway.at(2, 2)) + blue(halfway.at(2, 2)), 0);
    EXPECT_NEAR(blue(halfway.at(80, 60)), blue(start.at(80, 60)) / 2, 3);

    image::Image red40 = frame("f3.png");  // t = 40: all red
    EXPECT_EQ(red40.at(2, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(red40.at(80, 60) & 0xFFFFFF, 0xFF0000u);
}

// A key switch at 20 is a one-shot event: a render that jumps straight past it must show the
// switched keys, exactly as one that passes it frame by frame.
TEST_F(RenderTest, AppliesOneShotEventsWhenTheTimesJump) {
    const std::string s = script("keys.txt",
                                 "loadscene room room.lws\r\n"
                                 "loadkeys aside aside.lws\r\n"
                                 "playscene room 0 1 0\r\n"
                                 "switchkeys aside 20\r\n");
    ToolRun stepped = render(s, "--size 96x72 --from 10 --to 30 --step 10 --out " + out.file("s%02d.png"));
    ASSERT_EQ(stepped.exitCode, 0) << stepped.output;
    ToolRun jumped = render(s, "--size 96x72 --at 30 --out " + out.file("jump.png"));
    ASSERT_EQ(jumped.exitCode, 0) << jumped.output;

    image::Image before = frame("s00.png");
    image::Image after = frame("s02.png");
    image::Image jump = frame("jump.png");
    EXPECT_GT(blue(before.at(48, 36)), 200);  // the square in the middle
    EXPECT_EQ(after.at(48, 36) & 0xFFFFFF, 0u);  // moved out of sight by the key set
    EXPECT_EQ(jump.pixels, after.pixels);
}

// Any size from 64 x 48 works, whatever its shape: the square stays in the middle.
TEST_F(RenderTest, RendersAtAnySizeFromTheSmallest) {
    const std::string s = script("room.txt", "loadscene room room.lws\nplayscene room 0 1 0\n");
    const struct {
        int width, height;
    } sizes[] = {{64, 48}, {200, 60}, {101, 77}};
    for (const auto& size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        ToolRun run = render(s, "--size " + name + " --at 5 --out " + out.file(name + ".png"));
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.output;
        image::Image picture = frame(name + ".png");
        EXPECT_EQ(picture.width, size.width) << name;
        EXPECT_EQ(picture.height, size.height) << name;
        EXPECT_GT(blue(picture.at(size.width / 2, size.height / 2)), 200) << name;
        EXPECT_EQ(picture.at(0, 0) & 0xFFFFFF, 0u) << name;
    }
}

}  // namespace
}  // namespace tooltest
