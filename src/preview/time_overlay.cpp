/*
 * Formats the show's time as a line of text and draws it twice, dark and then white, with a font
 * sized once from the screen height.
 */
#include "preview/time_overlay.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr float kMargin = 8.0f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kShadow = 0xFF000000u;

}  // namespace

TimeOverlay::TimeOverlay(display::Device* device, int screenHeight) : device_(device) {
    // A thirtieth of the height, but at least 12: 1080 gives 36, while 360 would give 12 and
    // anything lower stays there.
    const auto points = static_cast<uint32_t>(std::max(12, screenHeight / 30));
    font_ = std::make_unique<SystemFont>("Arial", points, SystemFont::kBold);
    // Without a device the font gets no texture, and draw returns early for the same reason.
    if (!device_) return;
    font_->createGlyphTexture(device_);
    font_->createDrawingResources();
}

std::string TimeOverlay::text(double demoTime, bool paused) {
    char line[96];
    std::snprintf(line, sizeof line, "%.2f ticks  %.2f s%s", demoTime, demoTime / 20.0,
                  paused ? "  paused" : "");
    return line;
}

void TimeOverlay::draw(double demoTime, bool paused) {
    if (!device_) return;
    const std::string line = text(demoTime, paused);
    device_->beginScene();
    // The shadow goes first, one pixel right and down, so that the white text covers it.
    font_->drawText(kMargin + 1.0f, kMargin + 1.0f, kShadow, line.c_str());
    font_->drawText(kMargin, kMargin, kWhite, line.c_str());
    device_->endScene();
}
