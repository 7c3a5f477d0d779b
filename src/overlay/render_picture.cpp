/*
 * Renders a scene into a picture's texture. createRenderPicture must run first: it makes the
 * texture and records in the state how it has to be filled, and renderIntoPicture follows that
 * record. The depth buffer and copy mode belong to the state, not to the picture, so the latest
 * creation decides for every picture rendered with that state.
 */
#include "overlay/render_picture.h"

#include <algorithm>

#include "assets/scene.h"
#include "pictures/picture.h"
#include "render/scene_pass.h"

bool createRenderPicture(RenderPictureState& state, Picture& picture) {
    display::Device* device = state.device;
    if (!device) return false;
    display::DisplayMode mode;
    device->getDisplayMode(&mode);

    display::Texture* texture = nullptr;
    if (display::succeeded(device->createTexture(kRenderPictureSize, kRenderPictureSize, 1,
                                                 display::kUsageRenderTarget, mode.format,
                                                 display::Pool::Default, &texture)) &&
        texture) {
        // Stored before the depth buffer is tried, so picture.texture is set even when that step
        // returns false.
        picture.texture = texture;
        display::Surface* depth = nullptr;
        if (display::failed(device->createDepthStencilSurface(
                kRenderPictureSize, kRenderPictureSize, state.depthFormat, &depth)) ||
            !depth)
            return false;
        state.pictureDepth = depth;
        state.pictureCopyMode = 0;
        return true;
    }
    texture = nullptr;
    if (display::failed(device->createTexture(kRenderPictureSize, kRenderPictureSize, 1, 0,
                                              mode.format, display::Pool::Default, &texture)))
        texture = nullptr;
    picture.texture = texture;
    state.pictureCopyMode = 1;
    return texture != nullptr;
}

void renderIntoPicture(RenderPictureState& state, Picture& picture, Scene& scene,
                       double sceneTime) {
    display::Device* device = state.device;
    display::Surface* pictureSurface = nullptr;
    // The scene is not touched until these checks pass, so the early return has nothing to put
    // back.
    if (!device || !picture.texture ||
        display::failed(picture.texture->getSurfaceLevel(0, &pictureSurface)) || !pictureSurface)
        return;

    scene.screenWidth = kRenderPictureSize;
    scene.screenHeight = kRenderPictureSize;
    display::Surface* previousTarget = nullptr;
    device->getRenderTarget(&previousTarget);

    if (state.pictureCopyMode == 0) {
        display::Surface* previousDepth = nullptr;
        device->getDepthStencilSurface(&previousDepth);
        device->setRenderTarget(pictureSurface, state.pictureDepth);
        renderScene(scene, sceneTime);
        device->setRenderTarget(previousTarget, previousDepth);
    } else if (previousTarget) {
        // The scene lands in the back buffer's top-left 512 x 512 pixels; only that part
        // (as much of it as the back buffer has) belongs in the picture.
        renderScene(scene, sceneTime);
        // A 640 x 480 back buffer gives 512 x 480, and the picture's last 32 rows keep their old
        // content. The scene was drawn into the back buffer itself, so in this mode the call has
        // to come before the visible frame is drawn.
        const display::Rect drawn{0, 0, std::min(kRenderPictureSize, previousTarget->width()),
                                  std::min(kRenderPictureSize, previousTarget->height())};
        const display::Point origin{0, 0};
        device->copyRects(previousTarget, &drawn, 1, pictureSurface, &origin);
    }

    // The size comes from the state, not from what the scene held before. Both modes reach this
    // point, so the scene does not stay at the picture's size.
    scene.screenWidth = state.screenWidth;
    scene.screenHeight = state.screenHeight;
}
