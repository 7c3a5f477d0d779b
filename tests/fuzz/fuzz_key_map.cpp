// Key-map text: the parser that fills the glyph tables, then the text itself drawn with it on
// a real glyph sheet, so that whatever metrics the parser read reach the quads and the
// rasteriser.
#include <cstdint>
#include <string>

#include "../assets/lwob_writer.h"
#include "overlay/key_map.h"
#include "pictures/picture.h"
#include "platform/display/device.h"
#include "scratch_folder.h"

namespace {

Picture* glyphSheet(display::Device& device) {
    static Picture sheet;
    static const bool loaded = [&] {
        const auto& png = lwobtest::tinyPng();
        fuzzing::writeScratchFile("sheet.png", png.data(), png.size());
        sheet.device = &device;
        return sheet.loadWithAlpha("sheet.png");
    }();
    return loaded ? &sheet : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static display::Device device{display::DeviceOptions{}};
    const std::string text(reinterpret_cast<const char*>(data), size);
    KeyMap map("fuzz");
    map.parse(text);
    map.picture = glyphSheet(device);
    device.beginScene();
    map.drawText(0.1, 0.1, 0.05, 1.0, text.c_str());
    map.drawText(-0.5, 0.9, 0.2, 0.5, "HELLO, WORLD! 0123");
    device.endScene();
    return 0;
}
