// With no fonts configured at all, the system font builds nothing and draws nothing, and
// the rest of the device keeps working. Runs as its own program: the font configuration is
// read once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/picture_files.h"
#include "overlay/system_font.h"
#include "platform/display/device.h"

namespace {

TEST(SystemFontWithoutFaces, LoadingGoesOnAndNothingIsDrawn) {
    testpictures::TempFolder folder;
    const std::string config = folder.file("fonts.conf");
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig>\n<cachedir>" << folder.path()
                          << "</cachedir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);

    display::Device device{display::DeviceOptions{}};
    SystemFont font("Arial", 12, SystemFont::kBold);
    EXPECT_TRUE(display::failed(font.createGlyphTexture(&device)));
    EXPECT_EQ(font.glyphTexture, nullptr);
    EXPECT_TRUE(display::failed(font.createDrawingResources()));
    device.resetStats();
    EXPECT_TRUE(display::failed(font.drawText(10, 10, 0xFFFFFFFF, "42")));
    EXPECT_EQ(device.stats().drawCalls, 0u);
}

}  // namespace
