// The per-frame scene pass: clear, time wrap, fog, motion, transforms and projection, then
// the five render lists with their render states.
#include "render/scene_pass.h"

#include <cmath>

#include "assets/motion.h"
#include "assets/scene.h"
#include "geometry/lens_flare.h"
#include "platform/display/device.h"
#include "platform/display/vertex_batch.h"
#include "render/draw_object.h"
#include "render/flare_drawing.h"

namespace {

using display::RenderState;

// Render lists by their number (1..5).
RenderList& renderList(Scene& scene, int number) { return scene.renderLists[number - 1]; }

// Focal length in pixels for a zoom factor: the screen width times the factor over 3.23.
double cameraZoom(int32_t screenWidth, double zoomFactor) {
    // The result grows in proportion to both inputs: 640 pixels and a factor of 1 give about
    // 198.1, a factor of 2 about 396.3.
    return screenWidth / (3.23 / zoomFactor);
}

// Refreshes a list's copy of the scene settings. It has to run before the list is drawn, because
// the draw functions below take their settings from the list and not from the scene.
void writeListSettings(Scene& scene, int number) {
    RenderList& list = renderList(scene, number);
    list.screenHeight = scene.screenHeight;
    list.screenWidth = scene.screenWidth;
    list.ambient = &scene.ambientColour;
    list.fogRange = scene.fogRange;
    list.device = scene.device;
    list.triangleBatch = scene.primaryBatch;
    if (number == 5) list.lineBatch = scene.secondaryBatch;
    if (number == 1) {
        list.probeSurface = scene.probeSurface;
        list.flareSize = scene.flareSize;
        list.slowFlares = scene.slowFlares;
    }
}

// The settings every draw routine reads from its object.
void copyDrawSettings(const RenderList& list, SceneObject& object) {
    object.screenWidth = list.screenWidth;
    object.screenHeight = list.screenHeight;
    object.device = list.device;
    object.triangleBatch = list.triangleBatch;
    object.ambient = list.ambient;
    object.fogRange = list.fogRange;
}

// Lens flares and textured objects of render list 1 also take the probe surface, and
// flares their size and fade settings.
void copyFlareSettings(const RenderList& list, SceneObject& object) {
    object.probeSurface = list.probeSurface;
    // The kind number is what makes the downcast valid; other textured objects stop after the
    // probe surface.
    if (object.kind() == 1) {
        auto& flare = static_cast<LensFlare&>(object);
        flare.maxScale = list.flareSize;
        flare.fades = list.slowFlares;
    }
}

// The order of the two calls matters: the position is computed with the view matrix that the first
// call builds from the camera.
void bringLightsToCamera(Scene& scene) {
    for (Light* light = scene.lights.head; light; light = light->next) {
        light->updateLightView();
        light->updateLightPosition();
    }
}

void flushTriangles(const RenderList& list) {
    list.triangleBatch->flushTriangles(list.device);
    // Emptying the count makes the next object start at the front of the batch instead of drawing
    // these triangles again.
    list.triangleBatch->count = 0;
}

void flushLines(VertexBatch& batch, display::Device* device) {
    batch.flushLines(device);
    batch.count = 0;
}

// Each source colour is multiplied by itself and added to the frame: a channel of 0.5 adds 0.25,
// and black adds nothing. Depth writes are off so that overlapping additive objects do not hide
// one another; the depth test itself is left as it was.
void beginAdditive(display::Device& device) {
    device.setRenderState(RenderState::AlphaBlendEnable, 1);
    device.setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(display::Blend::SrcColor));
    device.setRenderState(RenderState::DestBlend, static_cast<uint32_t>(display::Blend::One));
    device.setRenderState(RenderState::ZWriteEnable, 0);
}

// The blend factors stay as set, which has no effect while blending is off. Depth writes must come
// back on for whatever is drawn next.
void endAdditive(display::Device& device) {
    device.setRenderState(RenderState::AlphaBlendEnable, 0);
    device.setRenderState(RenderState::ZWriteEnable, 1);
}

// The faceted passes of lists 1 and 4: untextured objects, one flush, then the textured
// objects (by the textured faceted routine, or as a lens flare).
void drawFacetedList(Scene& scene, RenderList& list, bool withFlares) {
    const Light* lights = scene.lights.head;
    for (SceneObject* object = list.head; object; object = object->next) {
        if (object->texture) continue;
        copyDrawSettings(list, *object);
        drawFaceted(*object, lights);
    }
    // Untextured triangles must leave the shared batch before a textured object binds its texture.
    // A flare also flushes this batch as points for its probe, which would consume waiting
    // triangles in the wrong form.
    flushTriangles(list);
    for (SceneObject* object = list.head; object; object = object->next) {
        if (!object->texture) continue;
        copyDrawSettings(list, *object);
        if (withFlares) copyFlareSettings(list, *object);
        if (object->kind() == 1)
            drawLensFlare(static_cast<LensFlare&>(*object));
        else
            drawFacetedTextured(*object, lights);
    }
}

void drawSmoothList(Scene& scene, RenderList& list) {
    const Light* lights = scene.lights.head;
    for (SceneObject* object = list.head; object; object = object->next) {
        if (object->texture) continue;
        copyDrawSettings(list, *object);
        drawSmooth(*object, lights);
    }
    // As in the faceted lists, the batch is emptied before the first texture is bound.
    flushTriangles(list);
    for (SceneObject* object = list.head; object; object = object->next) {
        if (!object->texture) continue;
        copyDrawSettings(list, *object);
        drawSmoothTextured(*object, lights);
    }
}

// Every object of the outline list as a wireframe, textured or not; one line flush.
void drawWireframeList(Scene& scene, RenderList& list) {
    const Light* lights = scene.lights.head;
    for (SceneObject* object = list.head; object; object = object->next) {
        copyDrawSettings(list, *object);
        drawWireframe(*object, lights);
    }
    // List 3 is given no line batch, so its edges collect in the triangle batch and are flushed
    // from there as lines.
    flushLines(*list.triangleBatch, list.device);
}

void drawOutlinedList(Scene& scene, RenderList& list) {
    const Light* lights = scene.lights.head;
    // Outlined objects need two settings beyond the common ones: the batch that receives their
    // edges, and whether they vanish in fog.
    auto copyOutlineSettings = [&list](SceneObject& object) {
        copyDrawSettings(list, object);
        object.lineBatch = list.lineBatch;
        object.hideInFog = list.hideTranspInFog;
    };
    for (SceneObject* object = list.head; object; object = object->next) {
        if (object->texture) continue;
        copyOutlineSettings(*object);
        drawOutlined(*object, lights);
    }
    flushTriangles(list);
    // Edges of the untextured objects go out here, while no texture of this list is bound yet.
    if (list.lineBatch) flushLines(*list.lineBatch, list.device);
    for (SceneObject* object = list.head; object; object = object->next) {
        if (!object->texture) continue;
        copyOutlineSettings(*object);
        drawOutlinedTextured(*object, lights);
    }
}

}  // namespace

// Brings a time past the end back into the range above 0 up to lastFrame. With lastFrame 100, 250
// becomes 50, while 100 itself is unchanged. Negative times and NaN pass through as they are, and
// a lastFrame of zero or less turns wrapping off.
double wrapSceneTime(double time, int32_t lastFrame) {
    if (lastFrame <= 0 || !(time > lastFrame)) return time;
    // The remainder of repeated subtraction, taken at once so a far-off time costs nothing.
    const double loop = lastFrame;
    const double wrapped = std::fmod(time, loop);
    // An exact multiple lands on the last frame, not on frame 0: with lastFrame 100, 200 gives
    // 100.
    return wrapped == 0.0 ? loop : wrapped;
}

// Works in two sweeps. The first moves all objects, lights and the camera; the second builds
// matrices and projects. They cannot be merged, since an object's matrices depend on the camera,
// which has its position for this frame only after the first sweep.
void moveAndProjectScene(Scene& scene, double wrappedTime) {
    for (int number = 1; number <= kRenderListCount; ++number) {
        writeListSettings(scene, number);
        for (SceneObject* object = renderList(scene, number).head; object; object = object->next)
            evaluateMotion(object->keys, object->keyCount, wrappedTime, *object);
    }
    for (Light* light = scene.lights.head; light; light = light->next)
        evaluateMotion(light->keys, light->keyCount, wrappedTime, *light);
    scene.camera.zoom = cameraZoom(scene.screenWidth, scene.zoomFactor);
    evaluateMotion(scene.camera.keys, scene.camera.keyCount, wrappedTime, scene.camera);

    for (int number = 1; number <= kRenderListCount; ++number) {
        const RenderList& list = renderList(scene, number);
        for (SceneObject* object = list.head; object; object = object->next) {
            // The screen size is set ahead of buildMatrices because the projection is derived from
            // it; copyDrawSettings runs only later, at drawing time.
            object->screenWidth = list.screenWidth;
            object->screenHeight = list.screenHeight;
            // A flare gets its clock before its matrices are built, as its size depends on how far
            // a fade has run.
            if (object->kind() == 1) static_cast<LensFlare&>(*object).clock = scene.flareClock;
            // Each step uses the result of the one before: matrices, then camera-space vertices,
            // then screen positions.
            object->buildMatrices();
            object->transformToCamera();
            object->projectAll();
        }
    }
}

// Draws the lists in the order 2, 1, 3, 5, 4. The two opaque lists come first and fill the depth
// buffer, so the additive lists are hidden behind them correctly. List 2 precedes list 1 so that
// the flares in list 1 probe against the smooth objects too; a flare does not see textured objects
// that follow it in its own list.
void drawRenderLists(Scene& scene) {
    display::Device& device = *scene.device;

    bringLightsToCamera(scene);
    drawSmoothList(scene, renderList(scene, 2));
    bringLightsToCamera(scene);
    drawFacetedList(scene, renderList(scene, 1), true);

    // The additive lists fade to black rather than to the fog colour when they are to
    // vanish into the fog.
    if (scene.hideTranspInFog) device.setRenderState(RenderState::FogColor, 0);
    // Set here because writeListSettings does not copy it; the outlined list hands it on to its
    // objects.
    renderList(scene, 5).hideTranspInFog = scene.hideTranspInFog;

    beginAdditive(device);
    bringLightsToCamera(scene);
    drawWireframeList(scene, renderList(scene, 3));
    endAdditive(device);

    beginAdditive(device);
    bringLightsToCamera(scene);
    drawOutlinedList(scene, renderList(scene, 5));
    endAdditive(device);

    beginAdditive(device);
    bringLightsToCamera(scene);
    drawFacetedList(scene, renderList(scene, 4), false);
    endAdditive(device);
}

// Renders one frame. The unwrapped time is stored even when a missing device or batch ends the
// call early; past that check the functions above use the device and primary batch without testing
// them again.
void renderScene(Scene& scene, double time) {
    scene.sceneTime = time;
    display::Device* device = scene.device;
    if (!device || !scene.primaryBatch || !scene.secondaryBatch) return;

    // Depth is cleared to 1.0, the far end, so the first thing drawn at a pixel passes the depth
    // test.
    device->clear(display::kClearTarget | display::kClearZBuffer, scene.fogColour, 1.0f, 0);
    const double wrapped = wrapSceneTime(time, scene.lastFrame);
    if (scene.fogRange != 0.0) {
        device->setRenderState(RenderState::FogEnable, 1);
        // The colour is set again every frame because drawRenderLists may have left it black for
        // the additive lists. A fogRange of exactly 0 means a scene without fog.
        device->setRenderState(RenderState::FogColor, scene.fogColour);
    }
    moveAndProjectScene(scene, wrapped);
    drawRenderLists(scene);
    // Fog is switched off even if it was never on, so later drawing outside the scene is not
    // fogged.
    device->setRenderState(RenderState::FogEnable, 0);
}
