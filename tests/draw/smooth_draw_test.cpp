// Smooth drawing: one colour per vertex from the whole-object lighting pass, interpolated
// clip colours, and culling by the winding of each emitted triangle on screen.
#include "draw_fixture.h"

namespace {

using SmoothDraw = DrawFixture;

// A fan of two faces sharing the edge 0-2, both clockwise on screen.
const std::vector<Vec3> kFan = {{0, 0, 100}, {0, 10, 100}, {10, 0, 100}, {0, -10, 90}};

TEST_F(SmoothDraw, WithoutLightsUntexturedIsBlackWhateverTheAmbient) {
    setGeometry(kFan, {{0, 1, 2}});
    ambient = {0.9, 0.9, 0.9};
    drawSmooth(object, nullptr);
    ASSERT_EQ(triangles.count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(triangles[i].diffuse, 0u);
}

TEST_F(SmoothDraw, SharedVertexHasOneColourInEveryPolygon) {
    setGeometry(kFan, {{0, 1, 2}, {0, 2, 3}});
    Light light;
    light.cameraPosition = {-50, 30, 0};
    light.colour = {0.6, 0.6, 0.6};
    drawSmooth(object, &light);
    ASSERT_EQ(triangles.count(), 6);
    // Vertex 0 in slot 0 of both, vertex 2 in slots 2 and 1.
    EXPECT_EQ(triangles[0].diffuse, triangles[3].diffuse);
    EXPECT_EQ(triangles[2].diffuse, triangles[4].diffuse);
    EXPECT_NE(triangles[0].diffuse, 0u);
    // The colour comes from the summed normal of both faces.
    Vec3 n0, n1;
    object.faceNormal(object.polygons[0], n0);
    object.faceNormal(object.polygons[1], n1);
    Colour expected;
    object.lightVertex(kFan[0], expected, n0 + n1, light);
    EXPECT_EQ(triangles[0].diffuse, whiteTimes(expected));
}

TEST_F(SmoothDraw, CounterClockwiseAndCollinearTrianglesAreNotDrawn) {
    setGeometry({{0, 0, 100}, {0, 10, 100}, {10, 0, 100}, {20, 0, 100}},
                {{0, 2, 1}, {0, 2, 3}, {0, 1, 2}});
    drawSmooth(object, nullptr);
    ASSERT_EQ(triangles.count(), 3);  // only the clockwise one
    expectVertexAt(triangles[1], screenOf({0, 10, 100}));
}

TEST_F(SmoothDraw, TexturedStartsFromAmbientAndUsesCornerColoursAlone) {
    // No device: the flush at the end draws nothing, the vertices stay in memory.
    setGeometry(kFan, {{0, 1, 2}});
    object.polygons[0].colour = 0x000000;  // ignored by textured triangles
    object.polygons[0].uv[1] = {0.5, 1};
    drawSmoothTextured(object, nullptr);
    EXPECT_EQ(triangles.count(), 0);  // emptied after the flush
    EXPECT_EQ(triangles[0].diffuse, whiteTimes(ambient));
    EXPECT_FLOAT_EQ(triangles[1].u, 0.5f);
    EXPECT_FLOAT_EQ(triangles[0].rhw, 0.01f);
}

// Both halves of a front face cut by the near plane run clockwise and are drawn.
TEST_F(SmoothDraw, FrontFaceCutByTheNearPlaneKeepsBothHalves) {
    setGeometry({{0, 0, 0.3}, {-1, 2, 10}, {2, -1, 10}}, {{0, 1, 2}});
    drawSmooth(object, nullptr);
    EXPECT_EQ(triangles.count(), 6);
    triangles.batch.count = 0;
    object.polygons[0].indices[1] = 2;  // the same face seen from behind: nothing
    object.polygons[0].indices[2] = 1;
    drawSmooth(object, nullptr);
    EXPECT_EQ(triangles.count(), 0);
}

// A corner exactly on the near plane (C) makes the second clipped piece (Qj, C, Qk)
// degenerate: Qk = C. It alone is dropped; the faceted style, which does not test the
// winding, emits both.
TEST_F(SmoothDraw, ClippedPiecesAreTestedSeparately) {
    const Vec3 a{0, 0, 0.3}, b{-1, 2, 10}, c{0.1, -0.05, 0.5};
    setGeometry({a, b, c}, {{0, 1, 2}});
    drawSmooth(object, nullptr);
    EXPECT_EQ(triangles.count(), 3);
    triangles.batch.count = 0;
    drawFaceted(object, nullptr);
    EXPECT_EQ(triangles.count(), 6);
}

TEST_F(SmoothDraw, ClipColoursLieOnTheEdgeBetweenTheEndColours) {
    const Vec3 a{0, 0, 0.3}, b{-1, 2, 10}, c{2, -1, 10};
    setGeometry({a, b, c}, {{0, 1, 2}});
    // Lit vertex colours of our own: the routine interpolates whatever the pass produced.
    Light light;
    light.cameraPosition = {0, 0, 0};
    light.colour = {0.2, 0.5, 0.9};
    drawSmoothTextured(object, &light);  // textured: diffuse = 255 x colour, no colour word
    const double tj = 0.2 / 9.7;
    const Colour& ca = object.colours[0];
    const Colour& cb = object.colours[1];
    const Colour expected{ca.r + (cb.r - ca.r) * tj, ca.g + (cb.g - ca.g) * tj,
                          ca.b + (cb.b - ca.b) * tj};
    expectVertexAt(triangles[0], screenOf(lerp(a, b, tj)));
    EXPECT_EQ(triangles[0].diffuse, whiteTimes(expected));
    EXPECT_NE(whiteTimes(ca), whiteTimes(cb));
}

}  // namespace
