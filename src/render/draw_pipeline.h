// The per-polygon pipeline shared by the seven draw routines: the cheap rejection counts,
// the clipping at the near plane, and the texture binding of the textured styles.
//
// A style decides how the corners of a clipped triangle get their colour (relit at their own
// position, or interpolated along the clipped edge) and what is emitted for each triangle
// (a filled triangle, its edges, or both).
#pragma once

#include "platform/display/vertex_batch.h"
#include "geometry/primitive_context.h"
#include "geometry/scene_object.h"

namespace draw_pipeline {

// Which triangle of a polygon's near-plane clipping is being emitted; decides its edges.
enum class ClipPiece {
    Whole,        // no corner behind: all three edges
    FirstOfTwo,   // one corner behind, (Qj, Pj, Pk): edges i-j and j-k
    SecondOfTwo,  // one corner behind, (Qj, Pk, Qk): edge j-k
    Single,       // two corners behind, (Pi, Qj, Qk): edges i-j and i-k
};

// A corner of a clipped polygon, owned by the draw routine while the context points at it.
struct ClipCorner {
    Vec3 position;  // camera space until projected, then screen x, y and camera z
    Colour colour;
    TexCoord uv;
};

inline const Vec3& cameraCorner(const SceneObject& object, const Polygon& polygon, int slot) {
    return object.cameraVertices[static_cast<size_t>(polygon.indices[slot])];
}

inline const Vec3& projectedCorner(const SceneObject& object, const Polygon& polygon, int slot) {
    return object.projectedVertices[static_cast<size_t>(polygon.indices[slot])];
}

// True when every index of a triangle addresses the per-vertex arrays; lines (third index
// -1) are not triangles.
inline bool isDrawableTriangle(const SceneObject& object, const Polygon& polygon) {
    const size_t limit = object.projectedVertices.size() < object.cameraVertices.size()
                             ? object.projectedVertices.size()
                             : object.cameraVertices.size();
    for (int slot = 0; slot < 3; ++slot) {
        const int32_t index = polygon.indices[slot];
        if (index < 0 || static_cast<size_t>(index) >= limit ||
            static_cast<size_t>(index) >= object.colours.size())
            return false;
    }
    return true;
}

// Number of corners in front of the camera but behind the near plane (z < kNearPlaneZ).
inline int countBehind(const SceneObject& object, const Polygon& polygon) {
    int behind = 0;
    for (int slot = 0; slot < 3; ++slot)
        if (cameraCorner(object, polygon, slot).z < kNearPlaneZ) ++behind;
    return behind;
}

// True when every corner lies at or beyond the fog range (only asked when fogRange != 0).
inline bool isWhollyInFog(const SceneObject& object, const Polygon& polygon) {
    for (int slot = 0; slot < 3; ++slot)
        if (cameraCorner(object, polygon, slot).z < object.fogRange) return false;
    return true;
}

// True when all three projected corners lie beyond the same screen edge.
inline bool isOffScreen(const SceneObject& object, const Polygon& polygon) {
    const Vec3& a = projectedCorner(object, polygon, 0);
    const Vec3& b = projectedCorner(object, polygon, 1);
    const Vec3& c = projectedCorner(object, polygon, 2);
    const double right = object.screenWidth - 1;
    const double bottom = object.screenHeight - 1;
    return (a.x > right && b.x > right && c.x > right) || (a.x < 0.0 && b.x < 0.0 && c.x < 0.0) ||
           (a.y > bottom && b.y > bottom && c.y > bottom) ||
           (a.y < 0.0 && b.y < 0.0 && c.y < 0.0);
}

// Near count, far test and screen rejection. Returns the number of corners behind the near
// plane (0..2), or -1 when the polygon is skipped.
inline int cullPolygon(const SceneObject& object, const Polygon& polygon, bool farTest) {
    const int behind = countBehind(object, polygon);
    if (behind == 3) return -1;
    if (farTest && object.fogRange != 0.0 && isWhollyInFog(object, polygon)) return -1;
    if (behind == 0 && isOffScreen(object, polygon)) return -1;
    return behind;
}

// The context as every routine starts it: settings copied from the object, batch = the
// triangle batch.
inline void startContext(const SceneObject& object, PrimitiveContext& context) {
    reset(context);
    context.screenWidth = object.screenWidth;
    context.screenHeight = object.screenHeight;
    context.fogRange = object.fogRange;
    context.device = object.device;
    context.batch = object.triangleBatch;
}

inline void pointAtClipCorners(PrimitiveContext& context, ClipCorner corners[3]) {
    for (int slot = 0; slot < 3; ++slot) {
        context.corners[slot] = &corners[slot].position;
        context.cornerColours[slot] = &corners[slot].colour;
        context.cornerUVs[slot] = &corners[slot].uv;
    }
}

// Points the context at the object's own arrays for a polygon that needs no clipping.
inline void pointAtObjectCorners(SceneObject& object, Polygon& polygon,
                                 PrimitiveContext& context) {
    for (int slot = 0; slot < 3; ++slot) {
        const size_t index = static_cast<size_t>(polygon.indices[slot]);
        context.corners[slot] = &object.projectedVertices[index];
        context.cornerColours[slot] = &object.colours[index];
        context.cornerUVs[slot] = &polygon.uv[slot];
    }
}

// The point where the edge from `from` to `to` crosses z = kNearPlaneZ. Colour and texture
// coordinates follow the same parameter; colour only when the style interpolates it.
inline ClipCorner nearPlanePoint(const ClipCorner& from, const ClipCorner& to,
                                 bool interpolateColour) {
    const double t = (kNearPlaneZ - from.position.z) / (to.position.z - from.position.z);
    ClipCorner out;
    out.position.x = from.position.x + (to.position.x - from.position.x) * t;
    out.position.y = from.position.y + (to.position.y - from.position.y) * t;
    out.position.z = kNearPlaneZ;
    out.uv.u = from.uv.u + (to.uv.u - from.uv.u) * t;
    out.uv.v = from.uv.v + (to.uv.v - from.uv.v) * t;
    if (interpolateColour) {
        out.colour.r = from.colour.r + (to.colour.r - from.colour.r) * t;
        out.colour.g = from.colour.g + (to.colour.g - from.colour.g) * t;
        out.colour.b = from.colour.b + (to.colour.b - from.colour.b) * t;
    }
    return out;
}

// Clips a polygon with one or two corners behind the near plane into one or two triangles
// that keep its winding, and hands each to the style:
//   style.lightCorner(ClipCorner&)  gives a corner its colour before it is projected;
//   style.emit(context, piece, i, j, k)  emits what the style draws for the triangle.
// Style::kInterpolatesColour says whether clip points take interpolated vertex colours.
template <class Style>
void drawNearClipped(SceneObject& object, Polygon& polygon, int behind,
                     PrimitiveContext& context, Style& style) {
    ClipCorner corners[3];
    for (int slot = 0; slot < 3; ++slot) {
        corners[slot].position = cameraCorner(object, polygon, slot);
        corners[slot].uv = polygon.uv[slot];
        if constexpr (Style::kInterpolatesColour)
            corners[slot].colour = object.colours[static_cast<size_t>(polygon.indices[slot])];
    }
    pointAtClipCorners(context, corners);

    // Slot i: the corner behind (one behind) or the corner in front (two behind).
    int i = 0;
    for (int slot = 0; slot < 3; ++slot) {
        const bool isBehind = corners[slot].position.z < kNearPlaneZ;
        if (isBehind == (behind == 1)) i = slot;
    }
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    const ClipCorner qj = nearPlanePoint(corners[i], corners[j], Style::kInterpolatesColour);
    const ClipCorner qk = nearPlanePoint(corners[i], corners[k], Style::kInterpolatesColour);

    if (behind == 1) {
        // The clipped polygon is the quad (Qj, Pj, Pk, Qk); it is cut along Qj-Pk into
        // (Qj, Pj, Pk) and (Qj, Pk, Qk), both running the polygon's way round, so that the
        // winding test of the smooth styles keeps both halves of a front face.
        corners[i] = qj;
        for (ClipCorner& corner : corners) style.lightCorner(corner);
        for (ClipCorner& corner : corners) object.projectPoint(corner.position);
        style.emit(context, ClipPiece::FirstOfTwo, i, j, k);
        corners[j] = corners[k];  // Pk, already lit and projected
        corners[k] = qk;
        style.lightCorner(corners[k]);
        object.projectPoint(corners[k].position);
        style.emit(context, ClipPiece::SecondOfTwo, i, j, k);
    } else {
        corners[j] = qj;
        corners[k] = qk;
        for (ClipCorner& corner : corners) style.lightCorner(corner);
        for (ClipCorner& corner : corners) object.projectPoint(corner.position);
        style.emit(context, ClipPiece::Single, i, j, k);
    }
}

// The edges drawn for one triangle of a polygon: every visible part of the polygon's edges
// once, never the segment on the near plane.
inline void emitPieceEdges(PrimitiveContext& context, ClipPiece piece, int i, int j, int k) {
    switch (piece) {
        case ClipPiece::Whole: emitTriangleEdges(context); break;
        case ClipPiece::FirstOfTwo:
            emitLine(context, i, j);
            emitLine(context, j, k);
            break;
        case ClipPiece::SecondOfTwo: emitLine(context, j, k); break;
        case ClipPiece::Single:
            emitLine(context, i, j);
            emitLine(context, i, k);
            break;
    }
}

// Lights one corner from the ambient colour with every light and the polygon's face normal.
inline void lightFaceted(SceneObject& object, const Light* lights, const Vec3& position,
                         const Vec3& normal, Colour& colour) {
    colour = object.ambient ? *object.ambient : Colour{};
    for (const Light* light = lights; light; light = light->next)
        object.lightVertex(position, colour, normal, *light);
}

// Lights every vertex once with its summed normal, from black or from the ambient colour.
inline void lightWholeObject(SceneObject& object, const Light* lights, bool fromAmbient) {
    object.computeVertexNormals();
    if (fromAmbient && object.ambient)
        object.setColours(*object.ambient);
    else
        object.clearColours();
    for (const Light* light = lights; light; light = light->next) object.lightAll(*light);
}

// Binds the object's texture on stage 0 (none when it has no loaded picture).
void bindObjectTexture(SceneObject& object);
// Draws the batch's triangles with the texture still bound, then unbinds it and empties
// the batch.
void finishTexturedTriangles(SceneObject& object);

inline size_t polygonTotal(const SceneObject& object) {
    const size_t declared = object.polygonCount > 0 ? static_cast<size_t>(object.polygonCount) : 0;
    return declared < object.polygons.size() ? declared : object.polygons.size();
}

}  // namespace draw_pipeline
