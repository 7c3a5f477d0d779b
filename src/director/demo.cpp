#include "director/demo.h"

#include <cstdio>

#include "director/loaded_state.h"
#include "director/music_player.h"
#include "overlay/system_font.h"
#include "show/script.h"

namespace {

// Scripts given as text may come with bare line feeds; the script reader finds line ends by
// their carriage return, so every bare line feed gets one.
std::string withCarriageReturns(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

Demo::Demo() : script(builtInScript()) {
    auto scroll = std::make_unique<TextEntry>("skrol");
    scroll->text = builtInScrollText();
    own(texts, std::move(scroll));
}

Demo::~Demo() = default;

void Demo::setScript(std::string text, std::string name) {
    script = withCarriageReturns(text);
    scriptName = std::move(name);
}

void Demo::takeSurroundings(const ShowSurroundings& surroundings) {
    device = surroundings.device;
    width = surroundings.width;
    height = surroundings.height;
    primaryBatch = surroundings.primaryBatch;
    secondaryBatch = surroundings.secondaryBatch;
    window = surroundings.window;
    if (device) depthFormat = device->options().depthFormat;
}

bool Demo::init(const ShowSurroundings& surroundings) {
    takeSurroundings(surroundings);
    if (!init()) {
        std::fprintf(stderr, "%s\n", loadFailure.c_str());
        return false;
    }
    reportUnresolvedNames();
    return true;
}

bool Demo::init() {
    loadFailure.clear();
    findings.clear();
    if (!createProbeSurface()) {
        loadFailure = "showreel: the lens-flare probe surface cannot be created";
        return false;
    }
    readTimeline();
    if (crossfadeEvents.count > 0 && !prepareCrossfade()) return false;
    createSystemFont();
    const bool loaded = loadResources();
    if (loaded || keepLoadingAfterFailure) checkNames();
    if (!loaded) return false;
    prepareFades();
    drawEveryPictureOnce();
    rememberLoadedState();
    return true;
}

bool Demo::createProbeSurface() {
    if (!device) return true;
    display::DisplayMode mode;
    if (display::failed(device->getDisplayMode(&mode))) return false;
    return display::succeeded(device->createImageSurface(1, 1, mode.format, &probeSurface));
}

// The progress number's font: bold, one fortieth of the screen height in points. A font that
// cannot be made only means no progress number is shown.
void Demo::createSystemFont() {
    systemFont = std::make_unique<SystemFont>("Arial", static_cast<uint32_t>(height / 40),
                                              SystemFont::kBold);
    if (!device) return;
    systemFont->createGlyphTexture(device);
    systemFont->createDrawingResources();
}

// Every picture is drawn once before the first frame, from the last loaded to the first, as
// a quad centred on the screen's top-left corner, so that every texture has been used.
void Demo::drawEveryPictureOnce() {
    if (!device) return;
    device->beginScene();
    for (int32_t index = pictures.count - 1; index >= 0; --index) {
        Picture* picture = pictures.at(index);
        if (!picture) continue;
        picture->width = width;
        picture->height = height;
        picture->batch = primaryBatch;
        if (picture->texture && primaryBatch) picture->drawQuad(0.0, 0.0, 1.0, 1.0, 1.0);
    }
    device->endScene();
}

// The crossfade's off-screen target is made only when the script has a crossfade.
bool Demo::prepareCrossfade() {
    if (!device) return true;
    crossfadeTarget.device = device;
    crossfadeTarget.screenWidth = width;
    crossfadeTarget.screenHeight = height;
    crossfadeTarget.batch = primaryBatch;
    crossfadeTarget.depthFormat = depthFormat;
    if (crossfadeTarget.prepare()) return true;
    loadFailure = "showreel: crossfade: the off-screen target cannot be created";
    return false;
}

void Demo::prepareFades() {
    fadeDrawer.width = width;
    fadeDrawer.height = height;
    fadeDrawer.batch = primaryBatch;
    fadeDrawer.device = device;
}
