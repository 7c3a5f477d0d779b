// Smooth (Gouraud) drawing: every vertex lit once per call with its summed normal; clip
// points interpolate colours; each emitted triangle is culled by its winding on screen.
#include "render/draw_object.h"
#include "render/draw_styles.h"

namespace draw_pipeline {
namespace {

template <bool Textured>
void drawSmoothPolygons(SceneObject& object) {
    PrimitiveContext context;
    startContext(object, context);
    SmoothStyle<Textured> style;
    const size_t total = polygonTotal(object);
    for (size_t p = 0; p < total; ++p) {
        Polygon& polygon = object.polygons[p];
        if (!isDrawableTriangle(object, polygon)) continue;
        const int behind = cullPolygon(object, polygon, true);
        if (behind < 0) continue;
        if constexpr (!Textured) context.colour = polygon.colour;
        if (behind == 0) {
            pointAtObjectCorners(object, polygon, context);
            style.emit(context, ClipPiece::Whole, 0, 1, 2);
        } else {
            drawNearClipped(object, polygon, behind, context, style);
        }
    }
}

}  // namespace
}  // namespace draw_pipeline

void drawSmooth(SceneObject& object, const Light* lights) {
    // Untextured smooth objects start from black: the ambient light never reaches them.
    draw_pipeline::lightWholeObject(object, lights, false);
    draw_pipeline::drawSmoothPolygons<false>(object);
}

void drawSmoothTextured(SceneObject& object, const Light* lights) {
    draw_pipeline::lightWholeObject(object, lights, true);
    draw_pipeline::bindObjectTexture(object);
    draw_pipeline::drawSmoothPolygons<true>(object);
    draw_pipeline::finishTexturedTriangles(object);
}
