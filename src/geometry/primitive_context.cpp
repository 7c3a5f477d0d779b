// The emitters: screen clipping of triangles and lines, conversion of corners into
// ScreenVertex records, and the batch's flush-before-append rule.
#include "geometry/primitive_context.h"

#include <cmath>

#include "platform/display/vertex_batch.h"

namespace {

// A corner made by clipping: lives in the emitter's call frame while the context points at it.
struct ClipCorner {
    // The member order counts: emitLine fills a ClipCorner by position, with empty texture
    // coordinates.
    Vec3 position;
    Colour colour;
    TexCoord uv;
};

// A sliver clipped against more edges than this is dropped; in exact arithmetic a triangle
// needs at most one level per screen edge, rounding can ask for a few more.
constexpr int kMaxClipDepth = 24;

enum class Edge { Left, Right, Top, Bottom };

// Byte of a colour channel product, truncated; held to 0..255 so a channel never carries
// into its neighbour.
uint32_t channelByte(double value) {
    // Written as a negated comparison so that a NaN also gives 0; converting a NaN or an
    // out-of-range double to an integer is undefined.
    if (!(value > 0.0)) return 0;
    if (value >= 255.0) return 255;
    return static_cast<uint32_t>(value);
}

// Multiplies each channel of 0x00RRGGBB by its light factor: 0x80 at 0.5 gives 128 * 0.5 = 64, or
// 0x40. The top byte of the word is ignored and the result's top byte is 0, which leaves it free
// for writeTriangleVertex to add the alpha.
uint32_t modulatedColour(uint32_t word, const Colour& colour) {
    const double red = static_cast<double>((word >> 16) & 0xFF);
    const double green = static_cast<double>((word >> 8) & 0xFF);
    const double blue = static_cast<double>(word & 0xFF);
    return (channelByte(red * colour.r) << 16) | (channelByte(green * colour.g) << 8) |
           channelByte(blue * colour.b);
}

uint32_t scaledColour(const Colour& colour) {
    return (channelByte(255.0 * colour.r) << 16) | (channelByte(255.0 * colour.g) << 8) |
           channelByte(255.0 * colour.b);
}

// The fog factor 255 - trunc(255 / fogRange * z): negative once z is past the range.
// Held to -1..255 so that depths far past the range (or a negative range) stay in an int
// and in the alpha byte.
int fogFactor(double fogRange, double z) {
    // With fogRange 1000, z = 500 gives 127.5 and a factor of 255 - 127 = 128, z = 1000 gives 0,
    // and z = 1004 gives 256.02 and so -1. The range must not be 0; the callers test that first.
    const double scaled = (255.0 / fogRange) * z;
    if (!(scaled < 256.0)) return -1;
    if (scaled <= 0.0) return 255;
    return 255 - static_cast<int>(scaled);
}

// Puts the factor in the top byte: 255 is no fog, 0 is full fog. A negative factor must be caught
// here, because -1 shifted up would become 0xFF000000, the value for no fog.
uint32_t fogSpecular(int factor) {
    return factor < 0 ? 0u : static_cast<uint32_t>(factor) << 24;
}

template <bool Textured>
void writeTriangleVertex(const PrimitiveContext& context, int slot, ScreenVertex& out) {
    const Vec3& corner = *context.corners[slot];
    const Colour& colour = *context.cornerColours[slot];
    out.x = static_cast<float>(corner.x);
    out.y = static_cast<float>(corner.y);
    out.z = depthValue(corner.z);
    uint32_t diffuse;
    if constexpr (Textured) {
        // Textured corners carry the reciprocal depth, so z must not be 0. Their diffuse colour is
        // the light alone; context.colour is used only in the untextured branch.
        out.rhw = static_cast<float>(1.0 / corner.z);
        diffuse = scaledColour(colour);
        const TexCoord& uv = *context.cornerUVs[slot];
        out.u = static_cast<float>(uv.u);
        out.v = static_cast<float>(uv.v);
    } else {
        out.rhw = 1.0f;
        diffuse = modulatedColour(context.colour, colour);
        out.u = 0.0f;
        out.v = 0.0f;
    }
    // A transparency of -1 means none was set and leaves the alpha byte at 0. Otherwise the alpha
    // is the complement: transparency 55 gives 200.
    if (context.transparency != -1)
        diffuse += static_cast<uint32_t>(255 - context.transparency) << 24;
    out.specular = 0;
    if (context.fogRange != 0.0) {
        const int factor = fogFactor(context.fogRange, corner.z);
        out.specular = fogSpecular(factor);
        if constexpr (Textured) {
            // The factor is skipped when negative for the same reason as in fogSpecular: -1 would
            // add 0xFF to the alpha byte.
            if (context.fogInAlpha && factor >= 0) diffuse += static_cast<uint32_t>(factor) << 24;
        }
    }
    out.diffuse = diffuse;
}

template <bool Textured>
void appendTriangle(PrimitiveContext& context) {
    VertexBatch* batch = context.batch;
    if (!batch) return;
    // Makes room before writing, so the three vertices below fit. The test is slightly early: a
    // batch of capacity 300 is flushed at 297, although one more triangle would fit. A positive
    // handOver sets a lower count at which to flush; 0 or less turns that off.
    if (batch->count >= batch->capacity - 3 || (batch->handOver > 0 && batch->count >= batch->handOver)) {
        batch->flushTriangles(context.device);
        batch->count = 0;
    }
    // Tested after the flush, so it judges the batch in the state the flush left it. If it fails,
    // the triangle is dropped without a report.
    if (!batch->isWritable() || batch->capacity < 3) return;
    ScreenVertex* out = batch->vertices + batch->count;
    for (int slot = 0; slot < 3; ++slot) writeTriangleVertex<Textured>(context, slot, out[slot]);
    batch->count += 3;
}

// The point where the edge from corner a to corner b crosses the clipping line at e, with
// depth through its reciprocal, colour linear and texture coordinates perspective-correct.
template <bool Textured>
void crossingPoint(const PrimitiveContext& context, int a, int b, Edge edge, double e,
                   ClipCorner& out) {
    const Vec3& pa = *context.corners[a];
    const Vec3& pb = *context.corners[b];
    // The callers pass one corner beyond the edge and one that is not, so the two coordinates
    // differ and the division for t cannot be by zero. The clipped coordinate is set to e itself
    // rather than interpolated: a rounding error could leave the new corner just outside and have
    // the same edge clipped again.
    const bool vertical = edge == Edge::Left || edge == Edge::Right;
    double t;
    if (vertical) {
        t = (e - pa.x) / (pb.x - pa.x);
        out.position.x = e;
        out.position.y = pa.y + t * (pb.y - pa.y);
    } else {
        t = (e - pa.y) / (pb.y - pa.y);
        out.position.y = e;
        out.position.x = pa.x + t * (pb.x - pa.x);
    }
    // Reciprocal depth, not depth, runs linearly across the screen. Halfway between z = 1 and z =
    // 3 it is (1 + 1/3) / 2 = 2/3, so z = 1.5. Texture coordinates are interpolated as u/z and
    // multiplied back: u from 0 to 1 over the same edge gives (0.5 * 1/3) * 1.5 = 0.25.
    const double inverseA = 1.0 / pa.z;
    const double inverseB = 1.0 / pb.z;
    const double z = 1.0 / (inverseA + t * (inverseB - inverseA));
    out.position.z = z;
    const Colour& ca = *context.cornerColours[a];
    const Colour& cb = *context.cornerColours[b];
    out.colour.r = ca.r + t * (cb.r - ca.r);
    out.colour.g = ca.g + t * (cb.g - ca.g);
    out.colour.b = ca.b + t * (cb.b - ca.b);
    if constexpr (Textured) {
        const TexCoord& ua = *context.cornerUVs[a];
        const TexCoord& ub = *context.cornerUVs[b];
        out.uv.u = (ua.u * inverseA + t * (ub.u * inverseB - ua.u * inverseA)) * z;
        out.uv.v = (ua.v * inverseA + t * (ub.v * inverseB - ua.v * inverseA)) * z;
    }
}

// Holds a slot's pointers, not its values. Clipping redirects slots and leaves the caller's vertex
// data untouched, so putting the pointers back undoes it completely.
struct SavedSlot {
    const Vec3* corner;
    const Colour* colour;
    const TexCoord* uv;
};

SavedSlot saveSlot(const PrimitiveContext& context, int slot) {
    return {context.corners[slot], context.cornerColours[slot], context.cornerUVs[slot]};
}

void restoreSlot(PrimitiveContext& context, int slot, const SavedSlot& saved) {
    context.corners[slot] = saved.corner;
    context.cornerColours[slot] = saved.colour;
    context.cornerUVs[slot] = saved.uv;
}

// The corner must outlive each use of the slot, so the caller restores the slot before its local
// ClipCorner goes out of scope.
void pointSlotAt(PrimitiveContext& context, int slot, const ClipCorner& corner) {
    context.corners[slot] = &corner.position;
    context.cornerColours[slot] = &corner.colour;
    context.cornerUVs[slot] = &corner.uv;
}

// A point exactly on the edge counts as inside, which is what ends the recursion for corners
// placed there. The comparisons must match the counts in clipTriangle, since the clip functions
// use this test to find again the corners counted there.
bool isOutside(const Vec3& p, Edge edge, const PrimitiveContext& context) {
    switch (edge) {
        case Edge::Left: return p.x < 0.0;
        case Edge::Right: return p.x > context.screenWidth;
        case Edge::Top: return p.y < 0.0;
        case Edge::Bottom: return p.y > context.screenHeight;
    }
    return false;
}

double edgeValue(Edge edge, const PrimitiveContext& context) {
    switch (edge) {
        case Edge::Left:
        case Edge::Top: return 0.0;
        case Edge::Right: return context.screenWidth;
        case Edge::Bottom: return context.screenHeight;
    }
    return 0.0;
}

template <bool Textured>
void clipTriangle(PrimitiveContext& context, int depth);

// One corner beyond the edge: two triangles, (P1, s1, s2) then (P1, P2, s2).
template <bool Textured>
void clipOneOutside(PrimitiveContext& context, Edge edge, int depth) {
    int m = 0;
    for (int slot = 0; slot < 3; ++slot)
        if (isOutside(*context.corners[slot], edge, context)) m = slot;
    const int s1 = (m + 1) % 3;
    const int s2 = (m + 2) % 3;
    const double e = edgeValue(edge, context);
    ClipCorner p1;
    ClipCorner p2;
    // Both crossings are computed before a slot is redirected, because they read the original
    // corner m. For (-10,0), (10,0), (10,20) at the left edge, P1 is (0,0) and P2 is (0,10).
    crossingPoint<Textured>(context, m, s1, edge, e, p1);
    crossingPoint<Textured>(context, m, s2, edge, e, p2);
    const SavedSlot savedM = saveSlot(context, m);
    const SavedSlot savedS1 = saveSlot(context, s1);
    pointSlotAt(context, m, p1);
    clipTriangle<Textured>(context, depth + 1);
    // Slot s1 had to keep its original corner for the first triangle; only now does it become P2.
    // The nested call has restored the slots it changed, so m still points at P1 and s2 at its own
    // corner.
    pointSlotAt(context, s1, p2);
    clipTriangle<Textured>(context, depth + 1);
    restoreSlot(context, m, savedM);
    restoreSlot(context, s1, savedS1);
}

// Two corners beyond the edge: one triangle keeping the inside corner in its slot.
template <bool Textured>
void clipTwoOutside(PrimitiveContext& context, Edge edge, int depth) {
    int k = 0;
    for (int slot = 0; slot < 3; ++slot)
        if (!isOutside(*context.corners[slot], edge, context)) k = slot;
    const int s1 = (k + 1) % 3;
    const int s2 = (k + 2) % 3;
    const double e = edgeValue(edge, context);
    ClipCorner q1;
    ClipCorner q2;
    // Both crossings are measured from the inside corner k, and slot k is left as it is. Clipping
    // (10,0), (-10,0), (-10,20) at the left edge gives the triangle (10,0), (0,0), (0,10).
    crossingPoint<Textured>(context, k, s1, edge, e, q1);
    crossingPoint<Textured>(context, k, s2, edge, e, q2);
    const SavedSlot savedS1 = saveSlot(context, s1);
    const SavedSlot savedS2 = saveSlot(context, s2);
    pointSlotAt(context, s1, q1);
    pointSlotAt(context, s2, q2);
    clipTriangle<Textured>(context, depth + 1);
    restoreSlot(context, s1, savedS1);
    restoreSlot(context, s2, savedS2);
}

template <bool Textured>
void clipTriangle(PrimitiveContext& context, int depth) {
    if (depth > kMaxClipDepth) return;
    int outside[4] = {0, 0, 0, 0};  // left, right, top, bottom
    for (int slot = 0; slot < 3; ++slot) {
        const Vec3& p = *context.corners[slot];
        if (p.x < 0.0) ++outside[0];
        if (p.x > context.screenWidth) ++outside[1];
        if (p.y < 0.0) ++outside[2];
        if (p.y > context.screenHeight) ++outside[3];
    }
    // All three corners beyond one edge means nothing can be visible. Corners beyond different
    // edges do not qualify, as the triangle may still cross the screen.
    for (int count : outside)
        if (count == 3) return;
    static constexpr Edge kEdges[4] = {Edge::Left, Edge::Right, Edge::Top, Edge::Bottom};
    // Only the first crossed edge is handled at each level; the recursive calls count again and
    // deal with the others. The triangle reaches appendTriangle once no corner is outside.
    for (int e = 0; e < 4; ++e) {
        if (outside[e] == 1) {
            clipOneOutside<Textured>(context, kEdges[e], depth);
            return;
        }
        if (outside[e] == 2) {
            clipTwoOutside<Textured>(context, kEdges[e], depth);
            return;
        }
    }
    appendTriangle<Textured>(context);
}

// A line end moved onto a clipping line: the other end is the origin of the interpolation.
void moveLineEnd(ClipCorner& moved, const ClipCorner& other, bool alongY, double e) {
    double t;
    // Here t runs from the fixed end (0) to the old position of the moved end (1), so t must be
    // computed before that position is overwritten. From other (0,10) to moved (20,-10) with e =
    // 0, t is 0.5 and the end lands on (10,0).
    if (alongY) {
        t = (e - other.position.y) / (moved.position.y - other.position.y);
        moved.position.y = e;
        moved.position.x = other.position.x + t * (moved.position.x - other.position.x);
    } else {
        t = (e - other.position.x) / (moved.position.x - other.position.x);
        moved.position.x = e;
        moved.position.y = other.position.y + t * (moved.position.y - other.position.y);
    }
    const double inverseOther = 1.0 / other.position.z;
    moved.position.z = 1.0 / (inverseOther + t * (1.0 / moved.position.z - inverseOther));
    moved.colour.r = other.colour.r + t * (moved.colour.r - other.colour.r);
    moved.colour.g = other.colour.g + t * (moved.colour.g - other.colour.g);
    moved.colour.b = other.colour.b + t * (moved.colour.b - other.colour.b);
}

void writeLineVertex(const PrimitiveContext& context, const ClipCorner& end, ScreenVertex& out) {
    out.x = static_cast<float>(end.position.x);
    out.y = static_cast<float>(end.position.y);
    out.z = depthValue(end.position.z);
    out.rhw = 1.0f;
    // Lines take neither transparency nor fogInAlpha: their alpha byte stays 0 and fog goes into
    // specular only.
    out.diffuse = modulatedColour(context.colour, end.colour);
    out.specular =
        context.fogRange != 0.0 ? fogSpecular(fogFactor(context.fogRange, end.position.z)) : 0u;
    out.u = 0.0f;
    out.v = 0.0f;
}

// Clips both ends to the line rectangle, y first, then x. False when nothing is left.
bool clipLine(ClipCorner& a, ClipCorner& b, double maxX, double maxY) {
    if (a.position.y < 0.0 && b.position.y < 0.0) return false;
    if (a.position.y > maxY && b.position.y > maxY) return false;
    // With both ends beyond the same side already rejected, at most one end needs moving per side,
    // hence the else.
    if (a.position.y < 0.0)
        moveLineEnd(a, b, true, 0.0);
    else if (b.position.y < 0.0)
        moveLineEnd(b, a, true, 0.0);
    if (a.position.y > maxY)
        moveLineEnd(a, b, true, maxY);
    else if (b.position.y > maxY)
        moveLineEnd(b, a, true, maxY);

    // The x tests must follow the y clipping, which changes x. A line from (10,-10) to (-20,10)
    // starts out crossing x = 0, but its cut end becomes (-5,0), so both ends are now to the left
    // and nothing is left to draw.
    if (a.position.x < 0.0 && b.position.x < 0.0) return false;
    if (a.position.x > maxX && b.position.x > maxX) return false;
    if (a.position.x < 0.0)
        moveLineEnd(a, b, false, 0.0);
    else if (b.position.x < 0.0)
        moveLineEnd(b, a, false, 0.0);
    if (a.position.x > maxX)
        moveLineEnd(a, b, false, maxX);
    else if (b.position.x > maxX)
        moveLineEnd(b, a, false, maxX);
    return true;
}

bool insideLineRect(const Vec3& p, double maxX, double maxY) {
    return p.x >= 0.0 && p.x <= maxX && p.y >= 0.0 && p.y <= maxY;
}

}  // namespace

// Clears only these two settings; fogRange, colour, corners and batch keep their values.
void reset(PrimitiveContext& context) {
    context.fogInAlpha = false;
    context.transparency = -1;
}

void emitTriangle(PrimitiveContext& context) { clipTriangle<false>(context, 0); }

void emitTexturedTriangle(PrimitiveContext& context) { clipTriangle<true>(context, 0); }

void emitLine(PrimitiveContext& context, int i, int j) {
    const Vec3& pa = *context.corners[i];
    const Vec3& pb = *context.corners[j];
    // Drops lines shorter than 0.6 pixel in both directions before the batch is touched.
    if (std::fabs(pa.y - pb.y) < 0.6 && std::fabs(pa.x - pb.x) < 0.6) return;

    VertexBatch* batch = context.batch;
    if (!batch) return;
    // Unlike appendTriangle, this ignores handOver. It also runs before clipping, so a line that
    // turns out to be invisible can still cause a flush.
    if (batch->count >= batch->capacity - 2) {
        batch->flushLines(context.device);
        batch->count = 0;
    }

    // Lines stop at the last pixel, 639 for a width of 640, whereas triangles are clipped at 640
    // itself.
    const double maxX = context.screenWidth - 1;
    const double maxY = context.screenHeight - 1;
    // Copies, because clipLine moves the ends in place and the context's corners are shared with
    // the other edges.
    ClipCorner a{pa, *context.cornerColours[i], {}};
    ClipCorner b{pb, *context.cornerColours[j], {}};
    if (!(insideLineRect(pa, maxX, maxY) && insideLineRect(pb, maxX, maxY)) &&
        !clipLine(a, b, maxX, maxY))
        return;

    if (!batch->isWritable() || batch->capacity < 2) return;
    ScreenVertex* out = batch->vertices + batch->count;
    writeLineVertex(context, a, out[0]);
    writeLineVertex(context, b, out[1]);
    batch->count += 2;
}

// Each edge is clipped on its own, so a triangle cut by the screen border gets no line along the
// border.
void emitTriangleEdges(PrimitiveContext& context) {
    emitLine(context, 0, 1);
    emitLine(context, 0, 2);
    emitLine(context, 1, 2);
}

bool isBackFacing(const PrimitiveContext& context) {
    const Vec3& p0 = *context.corners[0];
    const Vec3& p1 = *context.corners[1];
    const Vec3& p2 = *context.corners[2];
    // Twice the signed area, with y pointing down: (0,0), (10,0), (0,10) gives 100 and faces
    // front, while swapping two corners gives -100. A triangle with no area gives 0 and counts as
    // back-facing.
    const double c = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    return c <= 0.0;
}
