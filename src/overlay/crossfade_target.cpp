/*
 * Blends two scenes by drawing one to the frame and laying the other over it as a textured quad.
 * prepare must succeed first: it settles copyMode, and draw follows that choice. Both modes end in
 * the same quad and differ in which scene the texture holds, and so in the direction its
 * transparency runs. The context member is reused by the draw calls, but its corner pointers are
 * valid only while one is running.
 */
#include "overlay/crossfade_target.h"

#include "assets/scene.h"
#include "geometry/primitive_context.h"
#include "platform/display/vertex_batch.h"
#include "render/scene_pass.h"

namespace {

using display::RenderState;
using display::TextureStageState;

// Renders scene at time into the texture's level-0 surface with the crossfade's own depth
// buffer, then puts the previous target and depth buffer back.
void renderIntoTexture(display::Device& device, display::Surface* textureSurface,
                       display::Surface* depthSurface, Scene& scene, double time) {
    display::Surface* previousTarget = nullptr;
    display::Surface* previousDepth = nullptr;
    // Both are fetched before the switch, since setRenderTarget replaces the colour target and the
    // depth buffer together.
    device.getRenderTarget(&previousTarget);
    device.getDepthStencilSurface(&previousDepth);
    device.setRenderTarget(textureSurface, depthSurface);
    renderScene(scene, time);
    device.setRenderTarget(previousTarget, previousDepth);
}

}  // namespace

// Doubles from 1, so 800 gives 1024 and 1024 stays 1024. The cap at 2^30 keeps the shift from
// overflowing; larger sizes return 2^30.
int32_t powerOfTwoAtLeast(int32_t size) {
    int32_t power = 1;
    while (power < size && power < (1 << 30)) power <<= 1;
    return power;
}

bool CrossfadeTarget::prepare() {
    if (!device) return false;
    display::DisplayMode mode;
    device->getDisplayMode(&mode);
    textureWidth = powerOfTwoAtLeast(screenWidth);
    textureHeight = powerOfTwoAtLeast(screenHeight);

    // Cleared so that no pointer from an earlier prepare survives a failure.
    texture = nullptr;
    depthSurface = nullptr;
    if (display::succeeded(device->createTexture(textureWidth, textureHeight, 1,
                                                 display::kUsageRenderTarget, mode.format,
                                                 display::Pool::Default, &texture)) &&
        texture) {
        // A failed depth buffer ends in false at once; the copy mode is tried only when the
        // render-target texture itself cannot be made.
        if (display::failed(device->createDepthStencilSurface(textureWidth, textureHeight,
                                                              depthFormat, &depthSurface)) ||
            !depthSurface)
            return false;
        copyMode = 0;
        return true;
    }
    texture = nullptr;
    if (display::failed(device->createTexture(textureWidth, textureHeight, 1, 0, mode.format,
                                              display::Pool::Default, &texture)))
        texture = nullptr;
    copyMode = 1;
    return texture != nullptr;
}

void CrossfadeTarget::draw(Scene& a, double timeA, Scene& b, double timeB, int32_t alpha) {
    // b goes to the frame first in both modes. At alpha 255, or without a texture, it is also the
    // whole result.
    renderScene(b, timeB);
    if (alpha > 254 || !texture || !device || !batch) return;

    display::Surface* textureSurface = nullptr;
    if (display::failed(texture->getSurfaceLevel(0, &textureSurface)) || !textureSurface)
        return;
    int32_t transparency = alpha;
    if (copyMode == 0) {
        // A over B, its opacity falling from full to none.
        renderIntoTexture(*device, textureSurface, depthSurface, a, timeA);
    } else {
        // B (copied into the texture) over A, its opacity rising from none to full.
        display::Surface* backBuffer = nullptr;
        device->getRenderTarget(&backBuffer);
        // The copy must come before a is rendered, because a goes into the same back buffer.
        device->copyRects(backBuffer, nullptr, 0, textureSurface, nullptr);
        renderScene(a, timeA);
        // Here b lies on top, so the scale is turned round: transparency 0 is opaque, and an alpha
        // of 64 gives b a transparency of 191.
        transparency = 255 - alpha;
    }

    // Set only now, so that the scenes above are rendered with the default states. With the depth
    // test off, depths left by the scenes cannot hide the quad.
    device->setRenderState(RenderState::ZEnable, 0);
    device->setRenderState(RenderState::ZWriteEnable, 0);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(display::Blend::SrcAlpha));
    device->setRenderState(RenderState::DestBlend,
                           static_cast<uint32_t>(display::Blend::InvSrcAlpha));
    const auto point = static_cast<uint32_t>(display::TextureFilter::Point);
    device->setTextureStageState(0, TextureStageState::MinFilter, point);
    device->setTextureStageState(0, TextureStageState::MagFilter, point);
    device->setTexture(0, texture);

    context.screenWidth = screenWidth;
    context.screenHeight = screenHeight;
    context.device = device;
    context.batch = batch;
    context.colour = 0xFFFFFF;
    context.transparency = transparency;

    // The texture is larger than the screen; (size + 1) / (texture size + 1) keeps every
    // pixel's sample just inside its own texel.
    const double u = (screenWidth + 1.0) / (textureWidth + 1.0);
    // For a height of 600 in a texture of 1024 this is 601 / 1025 = 0.5863, or about 600.4 texels.
    const double v = (screenHeight + 1.0) / (textureHeight + 1.0);
    const double w = screenWidth;
    const double h = screenHeight;
    const Colour white{1.0, 1.0, 1.0};
    const Vec3 topLeft{0.0, 0.0, kOverlayDepth};
    const Vec3 topRight{w, 0.0, kOverlayDepth};
    const Vec3 bottomRight{w, h, kOverlayDepth};
    const Vec3 bottomLeft{0.0, h, kOverlayDepth};
    const TexCoord uvTopLeft{0.0, 0.0};
    const TexCoord uvTopRight{u, 0.0};
    const TexCoord uvBottomRight{u, v};
    const TexCoord uvBottomLeft{0.0, v};
    for (const Colour*& corner : context.cornerColours) corner = &white;

    context.corners[0] = &topLeft;
    context.corners[1] = &topRight;
    context.corners[2] = &bottomRight;
    context.cornerUVs[0] = &uvTopLeft;
    context.cornerUVs[1] = &uvTopRight;
    context.cornerUVs[2] = &uvBottomRight;
    emitTexturedTriangle(context);
    // Corners 0 and 2 stay, so the second triangle shares the diagonal from top left to bottom
    // right.
    context.corners[1] = &bottomLeft;
    context.cornerUVs[1] = &uvBottomLeft;
    emitTexturedTriangle(context);

    // The batch must be drawn while the overlay states and the texture are still set. Emptying it
    // keeps the quad from being drawn again with later triangles.
    batch->flushTriangles(device);
    batch->count = 0;

    device->setRenderState(RenderState::ZEnable, 1);
    device->setRenderState(RenderState::ZWriteEnable, 1);
    device->setRenderState(RenderState::AlphaBlendEnable, 0);
    const auto linear = static_cast<uint32_t>(display::TextureFilter::Linear);
    device->setTextureStageState(0, TextureStageState::MinFilter, linear);
    device->setTextureStageState(0, TextureStageState::MagFilter, linear);
    // Unbound so that a later draw does not render into a texture that is still bound.
    device->setTexture(0, nullptr);
    // The context points at this call's locals: leave it pointing at nothing.
    for (int corner = 0; corner < 3; ++corner) {
        context.corners[corner] = nullptr;
        context.cornerColours[corner] = nullptr;
        context.cornerUVs[corner] = nullptr;
    }
}
