// showreel-tool convert end to end: the glTF example of examples/import converted, played by
// its script and rendered, with the objects where the camera sees them; and the command's
// one-line errors, after which nothing is written.
#include <cmath>

#include "convert_fixture.h"
#include "tool_fixture.h"

namespace converttest {
namespace {

using tooltest::runTool;
using tooltest::ToolRun;

struct Pixel {
    int r = 0, g = 0, b = 0;
};

// The mean colour of the 5 x 5 pixels around (x, y).
Pixel around(const image::Image& frame, int x, int y) {
    Pixel sum;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const uint32_t p = frame.at(x + dx, y + dy);
            sum.r += tooltest::red(p);
            sum.g += tooltest::green(p);
            sum.b += tooltest::blue(p);
        }
    return {sum.r / 25, sum.g / 25, sum.b / 25};
}

// Where the example's camera (glTF: at (0, 2.5, 7), tilted down to look at (0, 0.8, 0), a
// vertical field of view of 0.8 radians) shows a glTF point on a 320 x 240 frame.
void project(double x, double y, double z, int& sx, int& sy) {
    const double a = std::atan2(1.7, 7.0);
    const double dx = x, dy = y - 2.5, dz = z - 7;
    const double depth = -dy * std::sin(a) - dz * std::cos(a);
    const double up = dy * std::cos(a) - dz * std::sin(a);
    const double focal = 120 / std::tan(0.4);
    sx = static_cast<int>(std::lround(159 + focal * dx / depth));
    sy = static_cast<int>(std::lround(119 - focal * up / depth));
}

enum class Hue { Red, Blue, Green, Grey };

void expectHue(const image::Image& frame, double x, double y, double z, Hue hue) {
    int sx = 0, sy = 0;
    project(x, y, z, sx, sy);
    ASSERT_TRUE(sx >= 2 && sy >= 2 && sx < frame.width - 2 && sy < frame.height - 2) << sx << "," << sy;
    const Pixel p = around(frame, sx, sy);
    SCOPED_TRACE(testing::Message() << "at " << sx << "," << sy << ": " << p.r << " " << p.g << " " << p.b);
    switch (hue) {
        case Hue::Red: EXPECT_TRUE(p.r > 80 && p.r > 2 * p.g && p.r > 2 * p.b); break;
        case Hue::Blue: EXPECT_TRUE(p.b > 80 && p.b > 2 * p.r && p.b > 2 * p.g); break;
        case Hue::Green: EXPECT_TRUE(p.g > 80 && p.g > 2 * p.r && p.g > 2 * p.b); break;
        case Hue::Grey: EXPECT_TRUE(p.r > 30 && std::abs(p.r - p.g) < 10 && std::abs(p.g - p.b) < 10); break;
    }
}

TEST(ImportExample, ConvertedGltfPlaysWithTheObjectsWhereTheCameraSeesThem) {
    const std::string gltf = std::string(SHOWREEL_BINARY_DIR) + "/show/import/scene.gltf";
    ASSERT_TRUE(std::filesystem::exists(gltf)) << "the content generator writes " << gltf;
    tooltest::TempFolder data;
    ToolRun run = runTool("convert " + gltf + " " + data.file("import/scene.lws") + " --data " + data.path());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("wrote " + data.file("import/scene.lws")), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("scene-Spinner-Red.lwo"), std::string::npos) << run.output;  // two materials
    EXPECT_NE(run.output.find("scene-Spinner-Gold.lwo"), std::string::npos) << run.output;

    const std::string script = std::string(SHOWREEL_SOURCE_DIR) + "/examples/import/import.script";
    run = runTool("render --script " + script + " --data " + data.path() + " --size 320x240 --at 20,40 --out " +
                  data.file("frame%d.png"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    image::Image oneSecond, twoSeconds;
    ASSERT_TRUE(tooltest::readFrame(data.file("frame0.png"), oneSecond));
    ASSERT_TRUE(tooltest::readFrame(data.file("frame1.png"), twoSeconds));

    // After one second (the script plays 30 frames a second): the pyramid half way back.
    expectHue(oneSecond, -1.6, 0.8, 0, Hue::Red);        // the turning box's side
    expectHue(oneSecond, 1.6, 0.8, -0.75, Hue::Blue);    // the pyramid
    expectHue(oneSecond, 1.6, 2.0, -0.75, Hue::Green);   // the cube it carries
    expectHue(oneSecond, 0, 0, 3, Hue::Grey);            // the floor
    EXPECT_EQ(oneSecond.at(10, 10) & 0xFFFFFF, 0u);      // the sky above the floor's far edge
    // After two seconds, at the far end of its path.
    expectHue(twoSeconds, 1.6, 0.8, -1.5, Hue::Blue);
    expectHue(twoSeconds, 1.6, 2.0, -1.5, Hue::Green);
    expectHue(twoSeconds, -1.6, 0.8, 0, Hue::Red);
}

struct BadInput {
    const char* name;
    const char* file;      // written into the input folder
    std::string content;
    const char* output;    // file name in the output folder
    const char* message;   // part of the one line on stderr
    int exitCode;
};

// Each bad run prints one line, exits as said and leaves the output folder empty.
TEST(ConvertCommand, BadFilesGiveOneLineAndWriteNothing) {
    using namespace std::string_literals;
    const BadInput cases[] = {
        {"not a 3D file", "noise.obj", "\x01\x02\x03 this is not a model {{{", "noise.lwo", "noise.obj: ", 1},
        {"empty", "empty.glb", "", "empty.lwo", "empty.glb: ", 1},
        {"missing", nullptr, "", "missing.lwo", "missing.obj: not found", 1},
        {"no mesh", "camera.gltf",
         "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
         "\"nodes\":[{\"name\":\"Eye\",\"camera\":0}],"
         "\"cameras\":[{\"type\":\"perspective\",\"perspective\":{\"yfov\":0.8,\"znear\":0.1}}]}",
         "camera.lws", "camera.gltf: no mesh in the file", 1},
        {"LWO2 cut short", "short.lwo", "FORM\x00\x00\x01\x00LWO2TAGS"s, "short.lwo", "short.lwo: ", 1},
        {"scene into an object", "show.lws", "LWSC\n1\n\nLastFrame 10\n", "show.lwo", "a scene converts to a scene", 1},
        {"unknown output", "cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "cube.txt", "must end in .lwo", 2},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        tooltest::TempFolder in, out;
        const std::string input = c.file ? in.write(c.file, c.content) : in.file("missing.obj");
        const ToolRun run = runTool("convert " + input + " " + out.file(c.output));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        if (c.exitCode == 1) {
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
            EXPECT_EQ(run.output.rfind("showreel-tool: convert: ", 0), 0u) << run.output;
        }
        EXPECT_TRUE(folderNames(out.path()).empty()) << testing::PrintToString(folderNames(out.path()));
    }
}

// A failure while writing (here: one of the names is taken by a folder) leaves no file: not
// the objects written before it, nor any temporary file.
TEST(ConvertCommand, NothingHalfWritten) {
    tooltest::TempFolder in, out;
    in.write("cube.mtl", kCubeMaterials);
    const std::string input = in.write("cube.obj", objCube());
    std::filesystem::create_directories(out.file("cube-Top.lwo/inside"));
    const ToolRun run = runTool("convert " + input + " " + out.file("cube.lwo"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("cube-Top.lwo: cannot be written"), std::string::npos) << run.output;
    EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"cube-Top.lwo"});
    EXPECT_FALSE(std::filesystem::exists(out.file("cube-Side.lwo")));
}

}  // namespace
}  // namespace converttest
