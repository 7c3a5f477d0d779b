// showreel-tool inspect: JSON lines for objects and scenes, exit codes for bad files and usage.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "assets_fixture.h"
#include "support/program_run.h"

using namespace lwobtest;

namespace {

using ToolRun = testsupport::ProgramRun;

// The arguments reach a shell unquoted, so a name with a space would need its own quotes. Errors
// are merged into the output, which lets one string comparison cover both streams. Relative names
// resolve in the scratch folder that the fixture makes current.
ToolRun runTool(const std::string& arguments) {
    return testsupport::runCommand(std::string(SHOWREEL_BINARY_DIR) +
                                   "/tools/showreel-tool/showreel-tool " + arguments + " 2>&1");
}

}  // namespace

class InspectToolTest : public AssetsTest {};

TEST_F(InspectToolTest, DescribesObjectsAndScenesAndReportsFailures) {
    write("data/quad.lwo", formOf({srfs({"glass top"}), pnts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
                                   pols({{0, 1, 2, 3}, {0, 1}}),
                                   surf("glass top", {colr(255, 128, 0), flag(2), tran(51)})}));
    ToolRun object = runTool("inspect data/quad.lwo");
    EXPECT_EQ(object.exitCode, 0);
    EXPECT_EQ(object.output,
              "{\"file\":\"data/quad.lwo\",\"format\":\"LWOB\",\"points\":4,\"polygons\":2,"
              "\"triangles\":2,\"lines\":1,\"surface\":\"glass\",\"colour\":\"0xFF8000\","
              "\"smoothing\":false,\"outline\":true,\"transparency\":0.2,\"renderList\":5,"
              "\"texture\":null}\n");

    // Several values are reported in another form than written: FogMaxDist 3 becomes range 300,
    // LightRange 0 becomes -1, and a colour part of 255 at intensity 1 becomes 1.
    writeText("scene.lws",
              "LWSC\n1\nLastFrame 30\nLoadObject QUAD\nObjectMotion (unnamed)\n9\n1\n"
              "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\nAmbientColor 255 0 0\nAmbIntensity 1\nAddLight\n"
              "LightMotion (unnamed)\n9\n0\nLightColor 0 0 255\nLgtIntensity 1\nLightFalloff 1\n"
              "LightRange 0\nLensFlare 1\nFlareIntensity 1\nShadowType 1\nShowCamera 1 7\n"
              "CameraMotion (unnamed)\n9\n0\nZoomFactor 2\nFogType 1\nFogMinDist 0\nFogMaxDist 3\n"
              "FogColor 0 0 16\n");
    // QUAD is found as quad.lwo in the data folder, so the lookup has to manage both the lower
    // case and the added extension.
    ToolRun scene = runTool("inspect scene.lws --data data");
    EXPECT_EQ(scene.exitCode, 0) << scene.output;
    EXPECT_EQ(scene.output,
              "{\"file\":\"scene.lws\",\"lastFrame\":30,\"zoomFactor\":2,\"ambient\":[1,0,0],"
              "\"fog\":{\"range\":300,\"colour\":\"0x000010\"},"
              "\"objects\":[{\"path\":\"quad.lwo\",\"keys\":1,\"renderList\":5,\"triangles\":2}],"
              "\"lights\":[{\"keys\":0,\"colour\":[0,0,1],\"range\":-1,\"flare\":true}],"
              "\"camera\":{\"keys\":0}}\n");

    ToolRun missing = runTool("inspect scene.lws");  // the object is under data/, not here
    EXPECT_EQ(missing.exitCode, 1);
    // Since both streams are merged, this also shows that no part of a JSON line is printed before
    // the failure.
    EXPECT_EQ(missing.output, "showreel-tool: scene.lws: object QUAD not found\n");

    // Wrong usage exits with 2, apart from the 1 for a file that fails: no file, an option without
    // its value, an option inspect does not take, an unknown command.
    EXPECT_EQ(runTool("inspect").exitCode, 2);
    EXPECT_EQ(runTool("inspect --data").exitCode, 2);
    EXPECT_EQ(runTool("inspect --frames 3 scene.lws").exitCode, 2);
    EXPECT_EQ(runTool("frobnicate").exitCode, 2);
}

namespace {

bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether text is UTF-8 through and through, by the C library's own UTF-8 decoder.
bool validUtf8(const std::string& text) {
    // mbrtowc decodes by the current LC_CTYPE locale, so the caller must have set a UTF-8 one
    // first.
    std::mbstate_t state{};
    for (size_t at = 0; at < text.size();) {
        wchar_t ignored;
        const size_t used = std::mbrtowc(&ignored, text.data() + at, text.size() - at, &state);
        // The first value marks an invalid sequence, the second a text that stops in the middle of
        // a character; both count as not UTF-8.
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) return false;
        // A NUL character returns 0, and without the step of one byte the loop would stay on it
        // for ever.
        at += used == 0 ? 1 : used;
    }
    return true;
}

}  // namespace

// Names and paths in files from Windows-era modellers are Latin-1 bytes: inspect writes them as
// UTF-8, keeps names that are UTF-8 already, and every line it prints is JSON.
TEST_F(InspectToolTest, WritesBytesThatAreNotUtf8AsLatin1SoEveryLineIsJson) {
    const auto triangle = [](const std::string& surface, std::initializer_list<lwobtest::Bytes> settings) {
        return formOf({srfs({surface}), pnts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), pols({{0, 1, 2}}),
                       surf(surface, settings)});
    };
    // A hex escape swallows every hex digit after it, so in these literals each is followed by
    // another kind of character or a new escape. Keep to that when changing a name, or split the
    // literal.
    write("d\xe9j\xe0.lwo", triangle("M\xe9tal", {colr(200, 200, 200), ctex("Planar Image Map"),
                                                  timg("C:\\Textures\\\xe9t\xe9.jpg"), tflg(4),
                                                  tsiz(1, 1, 1)}));
    write("utf8.lwo", triangle("Gl\xc3\xa4s\xc3", {colr(0, 0, 255)}));  // UTF-8, then a lone lead byte
    ToolRun run = runTool("inspect d\xe9j\xe0.lwo utf8.lwo");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t newline = run.output.find('\n');
    ASSERT_NE(newline, std::string::npos);
    const std::string latin = run.output.substr(0, newline), utf8 = run.output.substr(newline + 1);
    EXPECT_NE(latin.find("\"file\":\"d\xc3\xa9j\xc3\xa0.lwo\""), std::string::npos) << latin;
    EXPECT_NE(latin.find("\"surface\":\"M\xc3\xa9tal\""), std::string::npos) << latin;
    // JSON doubles each backslash of the path and the C++ literal doubles it again, hence four for
    // one.
    EXPECT_NE(latin.find("\"path\":\"C:\\\\Textures\\\\\xc3\xa9t\xc3\xa9.jpg\""), std::string::npos) << latin;
    // C3 A4 is a complete character and stays. The last C3 has nothing after it, so it is read as
    // Latin-1 and becomes C3 83; the choice is made within a name, not once for all of it.
    EXPECT_NE(utf8.find("\"surface\":\"Gl\xc3\xa4s\xc3\x83\""), std::string::npos) << utf8;

    if (std::setlocale(LC_CTYPE, "C.UTF-8")) {
        EXPECT_TRUE(validUtf8(latin)) << latin;
        EXPECT_TRUE(validUtf8(utf8)) << utf8;
        // The locale belongs to the whole process, so it is put back for the tests that follow.
        std::setlocale(LC_CTYPE, "C");
    }
    if (onPath("jq")) {
        ToolRun parsed = testsupport::runCommand(std::string(SHOWREEL_BINARY_DIR) +
                                                 "/tools/showreel-tool/showreel-tool inspect d\xe9j\xe0.lwo "
                                                 "utf8.lwo | jq -c .surface");
        // A pipeline's exit code is that of its last command, so 0 here means jq could parse both
        // lines.
        EXPECT_EQ(parsed.exitCode, 0) << parsed.output;
        EXPECT_EQ(parsed.output, "\"M\xc3\xa9tal\"\n\"Gl\xc3\xa4s\xc3\x83\"\n");
    }
}
