// Faceted drawing of opaque and transparent objects: one face normal per polygon, back faces
// rejected in camera space, corners lit at their own positions (clip points included).
#include "render/draw_object.h"
#include "render/draw_styles.h"
#include "pictures/picture.h"

namespace draw_pipeline {

void bindObjectTexture(SceneObject& object) {
    if (!object.device) return;
    display::Texture* texture = object.texture ? object.texture->texture : nullptr;
    object.device->setTexture(0, texture);
}

void finishTexturedTriangles(SceneObject& object) {
    if (object.triangleBatch) object.triangleBatch->flushTriangles(object.device);
    if (object.device) object.device->setTexture(0, nullptr);
    if (object.triangleBatch) object.triangleBatch->count = 0;
}

namespace {

// The polygon faces the camera: the view vector to corner 0 and the face normal point
// against each other. Degenerate polygons and a corner 0 at the camera do not.
bool facesCamera(const Vec3& normal, const Vec3& corner0) {
    const double scale = length(normal) * length(corner0);
    if (scale == 0.0) return false;
    return dot(normal, corner0) / scale < 0.0;
}

template <bool Textured>
void drawFacetedPolygons(SceneObject& object, const Light* lights) {
    PrimitiveContext context;
    startContext(object, context);
    const size_t total = polygonTotal(object);
    for (size_t p = 0; p < total; ++p) {
        Polygon& polygon = object.polygons[p];
        if (!isDrawableTriangle(object, polygon)) continue;
        const int behind = cullPolygon(object, polygon, true);
        if (behind < 0) continue;
        FacetedStyle<Textured, false> style{object, lights, {}};
        object.faceNormal(polygon, style.normal);
        if (!facesCamera(style.normal, cameraCorner(object, polygon, 0))) continue;
        if constexpr (!Textured) context.colour = polygon.colour;
        style.drawPolygon(polygon, behind, context);
    }
}

}  // namespace
}  // namespace draw_pipeline

void drawFaceted(SceneObject& object, const Light* lights) {
    draw_pipeline::drawFacetedPolygons<false>(object, lights);
}

void drawFacetedTextured(SceneObject& object, const Light* lights) {
    draw_pipeline::bindObjectTexture(object);
    draw_pipeline::drawFacetedPolygons<true>(object, lights);
    draw_pipeline::finishTexturedTriangles(object);
}
