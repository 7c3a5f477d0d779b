// The loading progress shown after every resource command: a number that grows from 0.10
// towards 1 (1 - 0.9^n after n commands), drawn with the system font a quarter of the way down
// the screen, sliding from the left edge towards the middle and brightening as it grows.
#include <cstdio>

#include "platform/display/screen_vertex.h"
#include "director/demo.h"
#include "overlay/system_font.h"

void Demo::showProgress() {
    loadingProgress = 1.0 - (1.0 - loadingProgress) * 0.9;
    char text[32];
    std::snprintf(text, sizeof text, "%.2lf", loadingProgress);
    progressText = text;
    if (!device) return;

    device->beginScene();
    device->clear(display::kClearTarget | display::kClearZBuffer, 0x00000000, 1.0f, 0);
    if (systemFont) {
        uint32_t alpha = static_cast<uint32_t>(loadingProgress * 255.0);
        uint32_t colour = (alpha << 24) | 0x00FFFFFFu;
        float x = static_cast<float>(width * loadingProgress * 0.5);
        float y = static_cast<float>(height / 4);
        systemFont->drawText(x, y, colour, text);
    }
    device->setVertexShader(kScreenVertexFormat);
    device->endScene();
    device->present();
}
