/*
 * Covers the screen with one flat colour at a chosen opacity. The draw call switches the device to
 * alpha blending without depth, emits two triangles into the batch, flushes them, then turns depth
 * back on and blending off. The context lives on the stack, so its corner pointers end with the
 * call.
 */
#include "overlay/fade_drawer.h"

#include <algorithm>

#include "platform/display/vertex_batch.h"
#include "geometry/primitive_context.h"
#include "platform/display/device.h"

void FadeDrawer::draw(uint32_t colour, double opacity) {
    if (opacity == 0.0 || !device || !batch) return;
    opacity = std::clamp(opacity, 0.0, 1.0);

    using display::RenderState;
    device->setRenderState(RenderState::ZEnable, 0);
    device->setRenderState(RenderState::ZWriteEnable, 0);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    device->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(display::Blend::SrcAlpha));
    device->setRenderState(RenderState::DestBlend,
                           static_cast<uint32_t>(display::Blend::InvSrcAlpha));

    PrimitiveContext context;
    reset(context);
    context.screenWidth = width;
    context.screenHeight = height;
    context.device = device;
    context.batch = batch;
    context.colour = colour;
    // Turns opacity into transparency, cut to a whole number: 0.25 gives 255 - 63.75 = 191.25, so
    // 191, and 1 gives 0, fully opaque. The clamp above keeps the result within 0 to 255.
    context.transparency = static_cast<int32_t>(255.0 - opacity * 255.0);

    const Colour white{1.0, 1.0, 1.0};
    const double w = width;
    const double h = height;
    const Vec3 topLeft{0.0, 0.0, kOverlayDepth};
    const Vec3 topRight{w, 0.0, kOverlayDepth};
    const Vec3 bottomRight{w, h, kOverlayDepth};
    const Vec3 bottomLeft{0.0, h, kOverlayDepth};
    for (const Colour*& corner : context.cornerColours) corner = &white;

    context.corners[0] = &topLeft;
    context.corners[1] = &topRight;
    context.corners[2] = &bottomRight;
    emitTriangle(context);
    context.corners[1] = &bottomLeft;
    emitTriangle(context);

    // Flushed before the states change back, because they apply at the time of drawing.
    batch->flushTriangles(device);
    batch->count = 0;
    device->setRenderState(RenderState::ZEnable, 1);
    device->setRenderState(RenderState::ZWriteEnable, 1);
    device->setRenderState(RenderState::AlphaBlendEnable, 0);
}
