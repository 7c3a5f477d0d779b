// showreel-tool inspect: JSON lines for objects and scenes, exit codes for bad files and usage.
#include <gtest/gtest.h>

#include <string>

#include "assets_fixture.h"
#include "support/program_run.h"

using namespace lwobtest;

namespace {

using ToolRun = testsupport::ProgramRun;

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

    writeText("scene.lws",
              "LWSC\n1\nLastFrame 30\nLoadObject QUAD\nObjectMotion (unnamed)\n9\n1\n"
              "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\nAmbientColor 255 0 0\nAmbIntensity 1\nAddLight\n"
              "LightMotion (unnamed)\n9\n0\nLightColor 0 0 255\nLgtIntensity 1\nLightFalloff 1\n"
              "LightRange 0\nLensFlare 1\nFlareIntensity 1\nShadowType 1\nShowCamera 1 7\n"
              "CameraMotion (unnamed)\n9\n0\nZoomFactor 2\nFogType 1\nFogMinDist 0\nFogMaxDist 3\n"
              "FogColor 0 0 16\n");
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
    EXPECT_EQ(missing.output, "showreel-tool: scene.lws: object QUAD not found\n");

    EXPECT_EQ(runTool("inspect").exitCode, 2);
    EXPECT_EQ(runTool("inspect --data").exitCode, 2);
    EXPECT_EQ(runTool("inspect --frames 3 scene.lws").exitCode, 2);
    EXPECT_EQ(runTool("frobnicate").exitCode, 2);
}
