// Wireframe and outlined drawing: the edge pattern, two-point polygons, the batches that
// receive triangles and lines, and the far tests of the list-5 routines.
#include <algorithm>
#include <set>

#include "draw_fixture.h"

namespace {

using OutlineDraw = DrawFixture;

// Near plane depth as written into vertices.
const float kNearDepth = depthValue(kNearPlaneZ);

bool isOnNearPlane(const ScreenVertex& a, const ScreenVertex& b) {
    return a.z == kNearDepth && b.z == kNearDepth;
}

TEST_F(OutlineDraw, WireframeCubeDrawsEveryEdgeOfEveryTriangleBothSides) {
    std::vector<Vec3> points;
    for (int i = 0; i < 8; ++i)
        points.push_back({(i & 1) ? 20.0 : -20.0, (i & 2) ? 20.0 : -20.0, (i & 4) ? 220.0 : 180.0});
    const std::vector<std::array<int32_t, 3>> faces = {
        {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
        {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    setGeometry(points, faces, 0x00FF00);
    drawWireframe(object, nullptr);
    // Twelve triangles, three lines each, front and back alike, shared edges twice.
    ASSERT_EQ(triangles.count(), 72);
    EXPECT_EQ(lines.count(), 0);
    // Every cube edge and face diagonal is among them: 12 edges + 6 diagonals.
    std::set<std::pair<std::pair<float, float>, std::pair<float, float>>> distinct;
    for (int i = 0; i < 72; i += 2) {
        auto a = std::make_pair(triangles[i].x, triangles[i].y);
        auto b = std::make_pair(triangles[i + 1].x, triangles[i + 1].y);
        distinct.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a));
    }
    EXPECT_EQ(distinct.size(), 18u);
    // Without lights every corner keeps the ambient colour: line colour = green x ambient.
    EXPECT_EQ(triangles[0].diffuse, static_cast<uint32_t>(255 * ambient.g) << 8);
}

TEST_F(OutlineDraw, WireframeClippedAtTheNearPlaneDrawsNoLineAlongIt) {
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        int lines;
    };
    const Case cases[] = {
        {"one corner behind", {{0, 0, 0.3}, {-1, 2, 10}, {2, -1, 10}}, 3},
        {"two corners behind", {{0, 0, 10}, {-0.01, 0.02, 0.3}, {0.02, -0.01, 0.3}}, 2},
        {"none behind", {{0, 0, 10}, {-1, 2, 10}, {2, -1, 10}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        triangles.batch.count = 0;
        setGeometry(c.points, {{0, 1, 2}});
        drawWireframe(object, nullptr);
        ASSERT_EQ(triangles.count(), 2 * c.lines);
        for (int i = 0; i < triangles.count(); i += 2)
            EXPECT_FALSE(isOnNearPlane(triangles[i], triangles[i + 1])) << "line " << i / 2;
    }
}

TEST_F(OutlineDraw, WireframeTwoPointPolygons) {
    object.fogRange = 100;
    setGeometry({{0, 0, 150}, {30, 10, 200}, {0, 0, 0.4}}, {{0, 1, -1}, {0, 2, -1}}, 0xFF0000);
    drawWireframe(object, nullptr);
    // Beyond the fog range and still drawn, from the second point to the first; the line
    // reaching behind the near plane draws nothing.
    ASSERT_EQ(triangles.count(), 2);
    expectVertexAt(triangles[0], screenOf({30, 10, 200}));
    expectVertexAt(triangles[1], screenOf({0, 0, 150}));
    EXPECT_EQ(triangles[0].diffuse, static_cast<uint32_t>(255 * ambient.r) << 16);
}

TEST_F(OutlineDraw, OutlinedSendsTrianglesAndEdgesToTheirBatches) {
    // Seen from behind: list-5 objects are double-sided.
    setGeometry({{0, 0, 100}, {0, 10, 100}, {10, 0, 100}}, {{0, 2, 1}}, 0x8080FF);
    drawOutlined(object, nullptr);
    ASSERT_EQ(triangles.count(), 3);
    ASSERT_EQ(lines.count(), 6);
    // Edges 0-1, 0-2, 1-2 of the triangle's slots.
    expectVertexAt(lines[0], screenOf({0, 0, 100}));
    expectVertexAt(lines[1], screenOf({10, 0, 100}));
    expectVertexAt(lines[5], screenOf({0, 10, 100}));
    // Edge colour = polygon colour x lit corner colour (ambient here).
    const uint32_t expected = (static_cast<uint32_t>(0x80 * ambient.r) << 16) |
                              (static_cast<uint32_t>(0x80 * ambient.g) << 8) |
                              static_cast<uint32_t>(0xFF * ambient.b);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[i].diffuse, expected);
    EXPECT_EQ(triangles[0].diffuse, expected);
}

TEST_F(OutlineDraw, OutlinedClippedPolygonInterleavesTrianglesAndTheirEdges) {
    setGeometry({{0, 0, 0.3}, {-1, 2, 10}, {2, -1, 10}}, {{0, 1, 2}});
    drawOutlined(object, nullptr);
    ASSERT_EQ(triangles.count(), 6);
    // Triangle 1 adds Qj-B and B-C, triangle 2 adds C-Qk.
    ASSERT_EQ(lines.count(), 6);
    expectVertexAt(lines[0], screenOf(lerp({0, 0, 0.3}, {-1, 2, 10}, 0.2 / 9.7)));
    expectVertexAt(lines[1], screenOf({-1, 2, 10}));
    expectVertexAt(lines[4], screenOf({2, -1, 10}));
    expectVertexAt(lines[5], screenOf(lerp({0, 0, 0.3}, {2, -1, 10}, 0.2 / 9.7)));
}

TEST_F(OutlineDraw, FarTestDiffersBetweenTheListFiveRoutines) {
    struct Case {
        const char* name;
        bool textured;
        bool hideInFog;
        bool drawn;
    };
    const Case cases[] = {
        {"untextured, hide in fog", false, true, false},
        {"untextured, show in fog", false, false, true},
        {"textured, show in fog", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        triangles.batch.count = 0;
        lines.batch.count = 0;
        std::fill(triangles.storage.begin(), triangles.storage.end(), ScreenVertex{});
        object.fogRange = 50;
        object.hideInFog = c.hideInFog;
        setGeometry({{0, 0, 100}, {0, 10, 100}, {10, 0, 100}}, {{0, 1, 2}});
        if (c.textured) {
            drawOutlinedTextured(object, nullptr);
            // Flushed without a device: the batches are emptied; the memory tells.
            EXPECT_EQ(triangles.count(), 0);
            EXPECT_EQ(lines.count(), 0);
            EXPECT_EQ(triangles[0].x == 0 && triangles[0].y == 0, !c.drawn);
        } else {
            drawOutlined(object, nullptr);
            EXPECT_EQ(triangles.count(), c.drawn ? 3 : 0);
            EXPECT_EQ(lines.count(), c.drawn ? 6 : 0);
            if (c.drawn) {
                EXPECT_EQ(triangles[0].specular, 0u);  // wholly fogged
            }
        }
    }
}

TEST_F(OutlineDraw, TexturedOutlineEdgesUsePolygonColourTimesCornerColour) {
    setGeometry({{0, 0, 100}, {0, 10, 100}, {10, 0, 100}}, {{0, 1, 2}}, 0x4080C0);
    drawOutlinedTextured(object, nullptr);
    const uint32_t expected = (static_cast<uint32_t>(0x40 * ambient.r) << 16) |
                              (static_cast<uint32_t>(0x80 * ambient.g) << 8) |
                              static_cast<uint32_t>(0xC0 * ambient.b);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[i].diffuse, expected);
    EXPECT_EQ(triangles[0].diffuse, whiteTimes(ambient));  // triangles: corner colour alone
}

TEST_F(OutlineDraw, ListFiveRoutinesSkipTwoPointPolygons) {
    setGeometry({{0, 0, 100}, {10, 10, 100}}, {{0, 1, -1}});
    drawOutlined(object, nullptr);
    EXPECT_EQ(triangles.count(), 0);
    EXPECT_EQ(lines.count(), 0);
}

}  // namespace
