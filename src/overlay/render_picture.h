// Pictures that show a scene: a picture's texture becomes a 512 x 512 render target (or a
// plain texture filled from the back buffer when the device cannot render into textures),
// and a scene is rendered into it each frame before the frame's own scene.
#pragma once

#include <cstdint>

#include "platform/display/device.h"

class Picture;
class Scene;

// Side of every render-target picture in pixels; scenes are drawn at this size into them.
constexpr int32_t kRenderPictureSize = 512;

// What the render pictures share: one depth surface and the way they are filled. Lives in
// the show's Demo; device, depthFormat and the screen size are set before the first picture.
struct RenderPictureState {
    display::Device* device = nullptr;
    display::Format depthFormat = display::Format::D24S8;
    int32_t screenWidth = 0;  // the screen size, given back to a scene after it rendered
    int32_t screenHeight = 0;
    display::Surface* pictureDepth = nullptr;  // shared by every render-target picture
    // 0: the picture's texture is a render target; 1: it is filled by copying the back buffer.
    int32_t pictureCopyMode = 0;
};

// Gives picture its render texture ("createpic"). False when no texture, or no depth
// surface for a render-target texture, can be created.
bool createRenderPicture(RenderPictureState& state, Picture& picture);

// Renders scene at sceneTime into picture's texture at 512 x 512, then gives the scene back
// the screen size. Must run inside the device's scene with the default states in force.
void renderIntoPicture(RenderPictureState& state, Picture& picture, Scene& scene,
                       double sceneTime);
