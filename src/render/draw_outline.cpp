// Line drawing along polygon edges: the wireframe of opaque outline objects, and the
// double-sided filled triangles with their edges of transparent outline objects.
#include <algorithm>

#include "render/draw_object.h"
#include "render/draw_styles.h"

namespace draw_pipeline {
namespace {

// A two-point polygon: one line from its second point to its first, drawn only when both
// ends are in front of the near plane (such a line is not clipped there).
void drawLinePolygon(SceneObject& object, Polygon& polygon, PrimitiveContext& context) {
    const size_t limit = std::min({object.cameraVertices.size(), object.projectedVertices.size(),
                                   object.colours.size()});
    const int32_t first = polygon.indices[0];
    const int32_t second = polygon.indices[1];
    if (first < 0 || second < 0 || static_cast<size_t>(first) >= limit ||
        static_cast<size_t>(second) >= limit)
        return;
    const size_t a = static_cast<size_t>(first);
    const size_t b = static_cast<size_t>(second);
    if (object.cameraVertices[a].z < kNearPlaneZ || object.cameraVertices[b].z < kNearPlaneZ)
        return;
    context.corners[0] = &object.projectedVertices[a];
    context.corners[1] = &object.projectedVertices[b];
    context.cornerColours[0] = &object.colours[a];
    context.cornerColours[1] = &object.colours[b];
    context.colour = polygon.colour;
    emitLine(context, 1, 0);
}

template <bool Textured>
void drawOutlinedPolygons(SceneObject& object, const Light* lights) {
    PrimitiveContext context;
    startContext(object, context);
    // The untextured routine hides polygons in fog only when the list asks for it; the
    // textured one always does.
    const bool farTest = Textured || object.hideInFog;
    const size_t total = polygonTotal(object);
    for (size_t p = 0; p < total; ++p) {
        Polygon& polygon = object.polygons[p];
        if (!isDrawableTriangle(object, polygon)) continue;  // lines included: skipped
        const int behind = cullPolygon(object, polygon, farTest);
        if (behind < 0) continue;
        FacetedStyle<Textured, true> style{object, lights, {}};
        object.faceNormal(polygon, style.normal);  // lighting only: both sides are drawn
        context.colour = polygon.colour;
        style.drawPolygon(polygon, behind, context);
    }
}

}  // namespace
}  // namespace draw_pipeline

void drawWireframe(SceneObject& object, const Light* lights) {
    using namespace draw_pipeline;
    lightWholeObject(object, lights, true);
    PrimitiveContext context;
    startContext(object, context);
    WireframeStyle style;
    const size_t total = polygonTotal(object);
    for (size_t p = 0; p < total; ++p) {
        Polygon& polygon = object.polygons[p];
        if (polygon.isLine()) {
            drawLinePolygon(object, polygon, context);
            continue;
        }
        if (!isDrawableTriangle(object, polygon)) continue;
        const int behind = cullPolygon(object, polygon, true);
        if (behind < 0) continue;
        context.colour = polygon.colour;
        if (behind == 0) {
            pointAtObjectCorners(object, polygon, context);
            style.emit(context, ClipPiece::Whole, 0, 1, 2);
        } else {
            drawNearClipped(object, polygon, behind, context, style);
        }
    }
}

void drawOutlined(SceneObject& object, const Light* lights) {
    draw_pipeline::drawOutlinedPolygons<false>(object, lights);
}

void drawOutlinedTextured(SceneObject& object, const Light* lights) {
    draw_pipeline::bindObjectTexture(object);
    draw_pipeline::drawOutlinedPolygons<true>(object, lights);
    draw_pipeline::finishTexturedTriangles(object);
    if (object.lineBatch) {
        object.lineBatch->flushLines(object.device);
        object.lineBatch->count = 0;
    }
}
