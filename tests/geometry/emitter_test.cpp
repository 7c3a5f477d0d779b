// The emitters: what each ScreenVertex holds, screen clipping of triangles and lines, and the
// batch rule. The batch here is plain memory; flushing it without a device draws nothing, so
// a flush shows as the next primitive being written from position 0.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/display/vertex_batch.h"
#include "geometry/primitive_context.h"

namespace {

// A context over three corner records of its own and a memory batch.
struct Emitter : testing::Test {
    // Owns the vertices that batch.vertices points into, so the pointer must be taken again
    // whenever this is resized.
    std::vector<ScreenVertex> storage;
    VertexBatch batch;
    Vec3 corner[3];
    // White leaves context.colour unscaled. useBatch does not restore these, so a colour set by a
    // test stays for all its later cases.
    Colour colour[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    TexCoord uv[3];
    PrimitiveContext context;

    void SetUp() override { useBatch(64); }

    // Starts again with an empty batch and a reset context. Settings such as fogRange or
    // transparency must therefore be made after this call, while corners, corner colours, UVs and
    // batch.handOver keep their values.
    void useBatch(int capacity) {
        // Clears what an earlier case wrote and may move the memory, which is why data() is read
        // afterwards.
        storage.assign(static_cast<size_t>(capacity), ScreenVertex{});
        batch.vertices = storage.data();
        batch.capacity = capacity;
        batch.count = 0;
        reset(context);
        context.screenWidth = 640;
        context.screenHeight = 480;
        context.colour = 0xFFFFFF;
        context.batch = &batch;
        // The context holds pointers to the fixture's records, so later changes to corner, colour
        // or uv reach the emitters without setting the context up again.
        for (int slot = 0; slot < 3; ++slot) {
            context.corners[slot] = &corner[slot];
            context.cornerColours[slot] = &colour[slot];
            context.cornerUVs[slot] = &uv[slot];
        }
    }

    void setCorners(Vec3 a, Vec3 b, Vec3 c) {
        corner[0] = a;
        corner[1] = b;
        corner[2] = c;
    }

    // The index is not checked against batch.count. Tests assert the count first, as a slot past
    // it still reads as a zeroed or older vertex.
    const ScreenVertex& at(int index) const { return storage[static_cast<size_t>(index)]; }
};

void expectAt(const ScreenVertex& vertex, double x, double y) {
    EXPECT_NEAR(vertex.x, x, 1e-3);
    EXPECT_NEAR(vertex.y, y, 1e-3);
}

// Half the cross product of two sides. With y running down the screen, (0,0), (10,0), (0,10) gives
// +50 and the reverse order gives -50.
double signedArea(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

using Point = std::pair<double, double>;

// The area of a triangle's part inside [0, w] x [0, h], by clipping its outline.
double clippedArea(std::vector<Point> polygon, double w, double h) {
    // One pass of polygon clipping: inside points are kept, and a crossing is added wherever an
    // edge changes sides. cross runs only when the two ends lie on different sides, so its divisor
    // is never zero. An empty polygon stays empty.
    auto clipAgainst = [&](auto inside, auto cross) {
        std::vector<Point> out;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Point a = polygon[i];
            const Point b = polygon[(i + 1) % polygon.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) out.push_back(cross(a, b));
        }
        // The next edge cuts what this one left, so after four passes the outline lies within the
        // whole rectangle.
        polygon = out;
    };
    auto atX = [](double e) {
        return [e](Point a, Point b) {
            const double t = (e - a.first) / (b.first - a.first);
            // The clipped coordinate is set to e itself rather than interpolated, so rounding
            // cannot leave the point just off the edge.
            return Point{e, a.second + t * (b.second - a.second)};
        };
    };
    auto atY = [](double e) {
        return [e](Point a, Point b) {
            const double t = (e - a.second) / (b.second - a.second);
            return Point{a.first + t * (b.first - a.first), e};
        };
    };
    clipAgainst([](Point p) { return p.first >= 0; }, atX(0));
    clipAgainst([w](Point p) { return p.first <= w; }, atX(w));
    clipAgainst([](Point p) { return p.second >= 0; }, atY(0));
    clipAgainst([h](Point p) { return p.second <= h; }, atY(h));
    // The shoelace sum is twice the area, with a sign that depends on the winding. Nothing left on
    // screen gives 0.
    double area = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point a = polygon[i];
        const Point b = polygon[(i + 1) % polygon.size()];
        area += a.first * b.second - b.first * a.second;
    }
    return 0.5 * area;
}

TEST_F(Emitter, UntexturedVertexFields) {
    setCorners({10, 20, 0.5}, {100, 20, 8}, {10, 200, 1000});
    colour[0] = {1, 0.5, 0.25};
    colour[1] = {0.999, 0, 1};
    context.colour = 0x80FF40;
    emitTriangle(context);
    ASSERT_EQ(batch.count, 3);
    expectAt(at(0), 10, 20);
    // Depth z is stored as 1 - 2 / (z + 2), so 0.5 gives 1 - 2 / 2.5 = 0.2, and far depths
    // approach 1.
    EXPECT_FLOAT_EQ(at(0).z, 0.2f);
    EXPECT_FLOAT_EQ(at(1).z, static_cast<float>(1.0 - 2.0 / 10.0));
    EXPECT_FLOAT_EQ(at(2).z, static_cast<float>(1.0 - 2.0 / 1002.0));
    // Untextured vertices carry rhw 1 whatever their depth, unlike the textured ones, which carry
    // 1 / z.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(at(i).rhw, 1.0f);
    // Channel products truncated: 0x80 * 1, 0xFF * 0.5 = 127.5, 0x40 * 0.25 = 16.
    EXPECT_EQ(at(0).diffuse, 0x00807F10u);
    // 0x80 * 0.999 = 127.87 is cut to 0x7F, which rounding would have made 0x80.
    EXPECT_EQ(at(1).diffuse, 0x007F0040u);
    EXPECT_EQ(at(2).diffuse, 0x0080FF40u);
}

TEST_F(Emitter, TexturedVertexFields) {
    setCorners({10, 20, 4}, {100, 20, 8}, {10, 200, 16});
    colour[0] = {1, 0.5, 0};
    uv[0] = {0.25, 0.75};
    context.colour = 0x000000;  // ignored by textured triangles
    emitTexturedTriangle(context);
    ASSERT_EQ(batch.count, 3);
    EXPECT_FLOAT_EQ(at(0).rhw, 0.25f);
    EXPECT_FLOAT_EQ(at(2).rhw, 1.0f / 16.0f);
    // The corner colour scales 255 here instead of context.colour: 0.5 * 255 = 127.5, cut to 0x7F.
    // With a black context colour, any use of it would show as zero.
    EXPECT_EQ(at(0).diffuse, 0x00FF7F00u);
    EXPECT_FLOAT_EQ(at(0).u, 0.25f);
    EXPECT_FLOAT_EQ(at(0).v, 0.75f);
}

TEST_F(Emitter, TransparencyAndFogBytes) {
    struct Case {
        const char* name;
        bool textured;
        int transparency;
        bool fogInAlpha;
        double depth;
        // Only the top byte of diffuse. Transparency t gives 255 - t, so 64 gives 191, and -1
        // leaves the byte 0 unless a textured triangle puts its fog there.
        uint32_t diffuseAlpha;
        // The top byte is the share of the colour that fog leaves: 0x80 at depth 500 of a 1000
        // range, and 0 from the range onwards.
        uint32_t specular;
    };
    const Case cases[] = {
        {"no transparency", false, -1, false, 500, 0x00, 0x80000000u},
        {"transparency 64", false, 64, false, 500, 191, 0x80000000u},
        {"textured transparency 0", true, 0, false, 500, 255, 0x80000000u},
        {"fog complete at the range", false, -1, false, 1000, 0x00, 0},
        {"fog beyond the range", false, -1, false, 5000, 0x00, 0},
        {"fog in alpha", true, -1, true, 500, 128, 0x80000000u},
        {"fog in alpha past the range", true, -1, true, 1500, 0, 0},
        {"fog in alpha untextured is ignored", false, -1, true, 500, 0, 0x80000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the context so that no fog or transparency setting leaks in from the case before.
        useBatch(64);
        context.fogRange = 1000;
        context.transparency = c.transparency;
        context.fogInAlpha = c.fogInAlpha;
        // One depth for all three corners, so a single expected value serves every vertex.
        setCorners({10, 10, c.depth}, {100, 10, c.depth}, {10, 100, c.depth});
        if (c.textured)
            emitTexturedTriangle(context);
        else
            emitTriangle(context);
        ASSERT_EQ(batch.count, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(at(i).diffuse >> 24, c.diffuseAlpha);
            EXPECT_EQ(at(i).specular, c.specular);
        }
    }
}

TEST_F(Emitter, LineFogAndColourIgnoreTransparency) {
    context.fogRange = 1000;
    context.transparency = 64;
    context.colour = 0x4080FF;
    colour[0] = {0.5, 0.5, 0.5};
    setCorners({10, 10, 500}, {100, 10, 2000}, {});
    emitLine(context, 0, 1);
    ASSERT_EQ(batch.count, 2);
    // Halving 0x40, 0x80 and 0xFF gives 0x20, 0x40 and 0x7F. The top byte stays 0 although
    // transparency is 64.
    EXPECT_EQ(at(0).diffuse, 0x0020407Fu);
    EXPECT_EQ(at(1).diffuse, 0x004080FFu);
    EXPECT_EQ(at(0).specular, 0x80000000u);
    // Depth 2000 is past the range of 1000. Fog is worked out per end, so the other end keeps its
    // 0x80.
    EXPECT_EQ(at(1).specular, 0u);
    EXPECT_EQ(at(0).rhw, 1.0f);
}

TEST_F(Emitter, TrianglesWhollyOutsideOneEdgeProduceNothing) {
    // The -0.001 shows that the left edge has no tolerance: a corner the least bit outside counts
    // as outside.
    const Vec3 cases[][3] = {
        {{-1, 10, 1}, {-50, 100, 1}, {-0.001, 300, 1}},  // left
        {{641, 10, 1}, {700, 100, 1}, {900, 300, 1}},    // right
        {{10, -1, 1}, {600, -5, 1}, {300, -100, 1}},     // above
        {{10, 481, 1}, {600, 500, 1}, {300, 900, 1}},    // below
    };
    for (const auto& c : cases) {
        setCorners(c[0], c[1], c[2]);
        emitTriangle(context);
        emitTexturedTriangle(context);
    }
    // Nothing empties the batch inside the loop, so this one check covers both emitters in every
    // case.
    EXPECT_EQ(batch.count, 0);
}

TEST_F(Emitter, FarEdgesAreInsideForTriangles) {
    // Corners exactly at 640 and 480 are kept without a cut. Lines differ: their ends are held to
    // 639 and 479.
    setCorners({640, 0, 1}, {640, 480, 1}, {0, 480, 1});
    emitTriangle(context);
    ASSERT_EQ(batch.count, 3);
    expectAt(at(0), 640, 0);
    expectAt(at(1), 640, 480);
}

TEST_F(Emitter, OneCornerOutsideGivesTwoTrianglesInSlotOrder) {
    // Corner 1 is left of the screen: m = 1, s1 = 2, s2 = 0.
    setCorners({100, 50, 1}, {-10, 100, 1}, {100, 150, 1});
    // Keeps the pointers, not the positions, so the last loop can tell whether the context still
    // refers to the caller's corners after clipping.
    const Vec3* before[3] = {context.corners[0], context.corners[1], context.corners[2]};
    emitTriangle(context);
    ASSERT_EQ(batch.count, 6);
    const double p1y = 100 + (10.0 / 110.0) * 50;  // on edge 1 -> 2
    const double p2y = 100 - (10.0 / 110.0) * 50;  // on edge 1 -> 0
    // (P1, s1, s2) in slots (1, 2, 0), then (P1, P2, s2) in slots (1, 2, 0).
    expectAt(at(0), 100, 50);
    expectAt(at(1), 0, p1y);
    expectAt(at(2), 100, 150);
    expectAt(at(3), 100, 50);
    expectAt(at(4), 0, p1y);
    expectAt(at(5), 0, p2y);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(context.corners[slot], before[slot]);
}

TEST_F(Emitter, TwoCornersOutsideKeepTheInsideCornerInItsSlot) {
    setCorners({-100, 0, 1}, {100, 100, 1}, {-100, 200, 1});
    emitTriangle(context);
    ASSERT_EQ(batch.count, 3);
    // Each cut edge crosses x = 0 at its midpoint, giving y 50 and 150. The crossings take the
    // slots of the corners they replace, so the winding is kept.
    expectAt(at(0), 0, 50);
    expectAt(at(1), 100, 100);
    expectAt(at(2), 0, 150);
}

TEST_F(Emitter, ClipPointsInterpolateDepthByReciprocalAndUvPerspectiveCorrect) {
    // Edge from corner 0 (inside, z 2) to corner 1 (left, z 6), crossing x = 0 at t = 0.5.
    setCorners({100, 100, 2}, {-100, 100, 6}, {100, 300, 2});
    colour[0] = {1, 0, 0};
    colour[1] = {0, 0, 1};
    uv[0] = {0, 0};
    uv[1] = {1, 0};
    emitTexturedTriangle(context);
    ASSERT_GE(batch.count, 3);
    // The clip point on edge 1 -> 2 comes first; find the one at y = 100.
    const ScreenVertex* clip = nullptr;
    // The other clip point lies at y = 200, so x = 0 alone would not pick out the right one.
    for (int i = 0; i < batch.count; ++i)
        if (at(i).x == 0.0f && std::fabs(at(i).y - 100.0f) < 1e-4f) clip = &at(i);
    ASSERT_NE(clip, nullptr);
    const double z = 1.0 / (0.5 / 2 + 0.5 / 6);  // 3
    EXPECT_FLOAT_EQ(clip->rhw, static_cast<float>(1.0 / z));
    EXPECT_FLOAT_EQ(clip->z, static_cast<float>(1.0 - 2.0 / (z + 2.0)));
    // Plain linear interpolation would give 0.5; weighting by 1 / z pulls u towards the nearer
    // corner.
    EXPECT_FLOAT_EQ(clip->u, static_cast<float>((0.5 * 0 / 2 + 0.5 * 1 / 6.0) * z));  // 0.25
    EXPECT_EQ(clip->diffuse, 0x007F007Fu);  // colour linear in screen space
}

// The pieces cover exactly the triangle's part of the screen: their areas add up to it
// (the second piece of a one-corner cut runs the other way round, so areas are unsigned).
TEST_F(Emitter, ClippingCoversTheOnScreenPartExactly) {
    const Vec3 cases[][3] = {
        {{-20, 240, 1}, {320, 600, 1}, {320, 100, 1}},     // left and bottom
        {{-300, -300, 1}, {900, 240, 1}, {320, 900, 1}},   // every edge
        {{320, -50, 1}, {700, 500, 1}, {-50, 500, 1}},     // top, right, bottom, left
        {{10, 10, 1}, {630, 20, 1}, {320, 470, 1}},        // inside
        {{-5, 240, 1}, {645, 239, 1}, {320, 485, 1}},      // slightly over three edges
    };
    for (const auto& c : cases) {
        // Must be large enough that no flush happens, since a flush would drop pieces from the
        // sum. Even if each of the four edges doubled the triangles, 16 of them would need only 48
        // vertices.
        useBatch(200);
        setCorners(c[0], c[1], c[2]);
        emitTriangle(context);
        ASSERT_EQ(batch.count % 3, 0);
        const double expected = std::fabs(
            clippedArea({{c[0].x, c[0].y}, {c[1].x, c[1].y}, {c[2].x, c[2].y}}, 640, 480));
        double area = 0;
        for (int i = 0; i < batch.count; i += 3)
            area += std::fabs(signedArea(at(i), at(i + 1), at(i + 2)));
        EXPECT_NEAR(area, expected, 1e-4 * expected + 1e-3);
        for (int i = 0; i < batch.count; ++i) {
            // Compared without tolerance: clip points have to lie on the edge itself, not merely
            // near it.
            EXPECT_GE(at(i).x, 0.0f);
            EXPECT_LE(at(i).x, 640.0f);
            EXPECT_GE(at(i).y, 0.0f);
            EXPECT_LE(at(i).y, 480.0f);
        }
    }
}

TEST_F(Emitter, BeyondTwoEdgesClipsLeftBeforeBottom) {
    // One corner left, one below: the left cut makes two triangles, each then cut at the
    // bottom; nothing is cut at the bottom first, so no vertex lies at (x, 480) left of the
    // left crossing's line.
    setCorners({-40, 240, 1}, {200, 520, 1}, {200, 100, 1});
    emitTriangle(context);
    EXPECT_EQ(batch.count % 3, 0);
    // More than the two triangles of the left cut, so the bottom edge has cut at least one of them
    // again.
    EXPECT_GT(batch.count, 6);
    // The first triangle written starts with the left crossing on edge 0 -> 1 in slot 0.
    const double t = 40.0 / 240.0;
    // t is 1/6, so the crossing lies at y = 240 + 46.67 = 286.67.
    expectAt(at(0), 0, 240 + t * 280);
}

TEST_F(Emitter, LineClipping) {
    struct Case {
        const char* name;
        Vec3 a, b;
        int count;
        // Not read when count is 0, so rejected lines leave them empty.
        Point expectA, expectB;
    };
    // Ends are clipped in y, then in x. In "both right after y clip" the first end moves to (675,
    // 0), still right of the screen, and the line is dropped.
    const Case cases[] = {
        {"inside, far corner included", {0, 0, 1}, {639, 479, 1}, 2, {0, 0}, {639, 479}},
        {"end at x 640 moved to 639", {600, 100, 1}, {640, 100, 1}, 2, {600, 100}, {639, 100}},
        {"both above", {10, -1, 1}, {100, -20, 1}, 0, {}, {}},
        {"both right after y clip", {650, -100, 1}, {700, 100, 1}, 0, {}, {}},
        {"crossing top and bottom", {100, -100, 1}, {100, 600, 1}, 2, {100, 0}, {100, 479}},
        {"top end then left", {-100, -100, 1}, {100, 100, 1}, 2, {0, 0}, {100, 100}},
        // y first: the second end moves to (-38.5, 479), then x moves it to x = 0.
        {"second end off both", {320, 240, 1}, {-400, 720, 1}, 2, {320, 240},
         {0, 240 + (320.0 / 358.5) * 239}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useBatch(16);
        setCorners(c.a, c.b, {});
        emitLine(context, 0, 1);
        ASSERT_EQ(batch.count, c.count);
        if (c.count == 0) continue;
        expectAt(at(0), c.expectA.first, c.expectA.second);
        expectAt(at(1), c.expectB.first, c.expectB.second);
    }
}

TEST_F(Emitter, LineEndInterpolatesColourAndDepth) {
    setCorners({-10, 100, 10}, {10, 100, 30}, {});
    colour[0] = {1, 0, 0};
    colour[1] = {0, 0, 1};
    emitLine(context, 0, 1);
    ASSERT_EQ(batch.count, 2);
    expectAt(at(0), 0, 100);
    expectAt(at(1), 10, 100);
    EXPECT_EQ(at(0).diffuse, 0x007F007Fu);
    // The crossing is halfway, where 1/z is (1/10 + 1/30) / 2 = 1/15. A depth averaged directly
    // would be 20.
    EXPECT_FLOAT_EQ(at(0).z, static_cast<float>(1.0 - 2.0 / (15.0 + 2.0)));  // 1/z halfway
    EXPECT_EQ(at(1).diffuse, 0x000000FFu);
}

TEST_F(Emitter, ShortLinesAreDropped) {
    struct Case {
        double dx, dy;
        int count;
    };
    // The limit applies to each axis, not to the length: (0.59, 0.59) is about 0.83 long and still
    // dropped, while 0.6 along one axis is enough.
    for (const Case& c : {Case{0.5, 0.4, 0}, Case{0.59, 0.59, 0}, Case{0.6, 0, 2},
                          Case{0, 0.6, 2}}) {
        useBatch(16);
        setCorners({0, 0, 1}, {c.dx, c.dy, 1}, {});
        // Drawn from slot 1 to slot 0, so the steps from start to end are negative and the limit
        // has to hold for their size.
        emitLine(context, 1, 0);
        EXPECT_EQ(batch.count, c.count) << c.dx << ", " << c.dy;
    }
}

TEST_F(Emitter, EdgesInTheirOrder) {
    setCorners({10, 10, 1}, {100, 10, 1}, {10, 100, 1});
    emitTriangleEdges(context);
    ASSERT_EQ(batch.count, 6);
    // Edges run 0-1, 0-2, 1-2, each as a separate line with its own two vertices, so shared
    // corners are written twice.
    expectAt(at(0), 10, 10), expectAt(at(1), 100, 10);
    expectAt(at(2), 10, 10), expectAt(at(3), 10, 100);
    expectAt(at(4), 100, 10), expectAt(at(5), 10, 100);
}

// Full, or (triangles only) holding the vertices it is handed over at.
TEST_F(Emitter, BatchIsFlushedBeforeAPrimitiveThatWouldFillIt) {
    struct Case {
        const char* name;
        // Slots left before the call. A primitive that would use up the last one flushes first:
        // three free is too few for a triangle but enough for a line.
        int free;
        bool line;
        bool flushed;
        // Compared with the vertices waiting before the triangle is added: 12 waiting flush, while
        // 11 stay and become 14. At 0 it has no effect.
        int handOver = 0;
    };
    const Case cases[] = {
        {"triangle, two free", 2, false, true},
        {"line, two free", 2, true, true},
        {"triangle, three free", 3, false, true},
        {"line, three free", 3, true, false},
        {"triangle, four free", 4, false, false},
        {"triangle, as many waiting as it is handed over at", 18, false, true, 12},
        {"triangle, one fewer waiting", 19, false, false, 12},
        {"line, as many waiting as the triangles' hand-over", 18, true, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useBatch(30);
        batch.handOver = c.handOver;
        // Only the count is raised. The waiting vertices are blank, which is enough because their
        // contents are never looked at.
        batch.count = 30 - c.free;
        setCorners({10, 10, 1}, {100, 10, 1}, {10, 100, 1});
        if (c.line)
            emitLine(context, 0, 1);
        else
            emitTriangle(context);
        const int size = c.line ? 2 : 3;
        EXPECT_EQ(batch.count, c.flushed ? size : 30 - c.free + size);
        // Shows where the primitive went: slot 0 after a flush, otherwise right behind the waiting
        // vertices.
        expectAt(at(c.flushed ? 0 : 30 - c.free), 10, 10);
    }
    // A line rejected by the screen test still flushes a full batch.
    useBatch(30);
    // useBatch leaves this as the last case set it, so it is cleared by hand.
    batch.handOver = 0;
    batch.count = 28;
    setCorners({-10, -10, 1}, {-100, -10, 1}, {});
    emitLine(context, 0, 1);
    // 0 rather than 28: room is made before the line is tested against the screen, so even a line
    // that writes nothing empties the batch.
    EXPECT_EQ(batch.count, 0);
}

TEST(IsBackFacing, WindingOnScreen) {
    struct Case {
        Vec3 a, b, c;
        bool back;
    };
    // Clockwise as seen on screen, with y down, is the front. The third case has its corners in
    // one line, and that zero area counts as back-facing.
    const Case cases[] = {
        {{0, 0, 1}, {10, 0, 1}, {0, 10, 1}, false},
        {{0, 0, 1}, {0, 10, 1}, {10, 0, 1}, true},
        {{0, 0, 1}, {5, 5, 1}, {10, 10, 1}, true},
    };
    for (const Case& c : cases) {
        PrimitiveContext context;
        // The pointers refer to the case itself, so the context is made anew for each case and
        // does not outlive it.
        context.corners[0] = &c.a;
        context.corners[1] = &c.b;
        context.corners[2] = &c.c;
        EXPECT_EQ(isBackFacing(context), c.back);
    }
}

}  // namespace
