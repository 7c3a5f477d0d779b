// What each drawing style does with the triangles of a polygon once they are ready: how a
// clipped corner gets its colour and what is emitted for it. Used with
// draw_pipeline::drawNearClipped and for unclipped polygons alike.
#pragma once

#include "render/draw_pipeline.h"
#include "platform/display/device.h"

namespace draw_pipeline {

inline void emitFilled(PrimitiveContext& context, bool textured) {
    if (textured)
        emitTexturedTriangle(context);
    else
        emitTriangle(context);
}

// Flat shading: every corner lit at its own position with the polygon's face normal.
// Outlined styles also draw the triangle's share of the polygon edges into the line batch.
template <bool Textured, bool Outlined>
struct FacetedStyle {
    static constexpr bool kInterpolatesColour = false;

    SceneObject& object;
    const Light* lights;
    Vec3 normal;

    void lightCorner(ClipCorner& corner) {
        lightFaceted(object, lights, corner.position, normal, corner.colour);
    }

    // A polygon in front of the near plane: its three vertices lit with the face normal and
    // the whole triangle emitted; one that crosses it goes to the clipper.
    void drawPolygon(Polygon& polygon, int behind, PrimitiveContext& context) {
        if (behind != 0) {
            drawNearClipped(object, polygon, behind, context, *this);
            return;
        }
        for (int slot = 0; slot < 3; ++slot) {
            const size_t index = static_cast<size_t>(polygon.indices[slot]);
            lightFaceted(object, lights, object.cameraVertices[index], normal, object.colours[index]);
        }
        pointAtObjectCorners(object, polygon, context);
        emit(context, ClipPiece::Whole, 0, 1, 2);
    }

    void emit(PrimitiveContext& context, ClipPiece piece, int i, int j, int k) {
        emitFilled(context, Textured);
        if constexpr (Outlined) {
            if constexpr (Textured) makeRoomForUntexturedLines();
            context.batch = object.lineBatch;
            emitPieceEdges(context, piece, i, j, k);
            context.batch = object.triangleBatch;
        }
    }

    // A polygon's triangle adds at most three lines. Flushing a full line batch here, with
    // the texture unbound for the moment, keeps the emitter's own overflow flush from
    // drawing the object's lines textured.
    void makeRoomForUntexturedLines() {
        VertexBatch* lines = object.lineBatch;
        if (!lines || !object.device || lines->count < lines->capacity - 6) return;
        object.device->setTexture(0, nullptr);
        lines->flushLines(object.device);
        lines->count = 0;
        bindObjectTexture(object);
    }
};

// Gouraud shading: the vertex colours were lit for the whole object; clip points take
// interpolated colours, and each triangle is drawn only when it runs clockwise on screen.
template <bool Textured>
struct SmoothStyle {
    static constexpr bool kInterpolatesColour = true;

    void lightCorner(ClipCorner&) {}

    void emit(PrimitiveContext& context, ClipPiece, int, int, int) {
        if (!isBackFacing(context)) emitFilled(context, Textured);
    }
};

// Wireframe: colours as in the smooth styles; only the edges are drawn, both sides.
struct WireframeStyle {
    static constexpr bool kInterpolatesColour = true;

    void lightCorner(ClipCorner&) {}

    void emit(PrimitiveContext& context, ClipPiece piece, int i, int j, int k) {
        emitPieceEdges(context, piece, i, j, k);
    }
};

}  // namespace draw_pipeline
