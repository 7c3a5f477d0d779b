// Coverage: which pixels triangles, lines and points light.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>

#include "display_fixture.h"

using namespace display;

namespace {

// Additive drawing with colour 1: each pixel's blue channel counts how often it was drawn.
class CoverageTest : public DisplayTest {
protected:
    // Depth testing is off so that a second triangle over the same pixel still reaches the target.
    // With both blend factors at One the source is added to what is there, so a pixel hit twice
    // holds blue 2.
    void SetUp() override {
        DisplayTest::SetUp();
        device->setRenderState(RenderState::ZEnable, 0);
        device->setRenderState(RenderState::AlphaBlendEnable, 1);
        device->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(Blend::One));
        device->setRenderState(RenderState::DestBlend, static_cast<uint32_t>(Blend::One));
    }
    // Red and green are zero, so a pixel's colour is just its count. Alpha plays no part, because
    // neither blend factor reads it.
    static constexpr uint32_t kOne = 0xFF000001u;
    // Pixels drawn once, and whether any was drawn more than once.
    std::set<std::pair<int, int>> drawnOnce(bool* overdrawn) {
        // A pixel counted twice is left out of the set and only raises the flag. Callers therefore
        // check both: the set shows gaps, the flag shows overlaps.
        std::set<std::pair<int, int>> out;
        *overdrawn = false;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const int n = channel(pixel(x, y), 0);
                if (n == 1) out.insert({x, y});
                if (n > 1) *overdrawn = true;
            }
        return out;
    }
};

TEST_F(CoverageTest, FullScreenQuadCoversEveryPixelExactlyOnce) {
    drawTriangles(quad(0, 0, 640, 480, kOne));
    bool overdrawn = false;
    // 640 x 480 = 307200. Pixel centres lie on whole coordinates, so column 0 sits on the left
    // edge and is lit, while the right edge at 640 falls one past the last column.
    EXPECT_EQ(307200u, drawnOnce(&overdrawn).size());
    EXPECT_FALSE(overdrawn);
}

TEST_F(CoverageTest, QuadOffsetByHalfPixelCoversItsCentres) {
    // The font's corners: a 10 x 4 glyph at (100, 20) spans 99.5..109.5 and covers 100..109.
    drawTriangles(quad(99.5f, 19.5f, 109.5f, 23.5f, kOne));
    bool overdrawn = false;
    auto px = drawnOnce(&overdrawn);
    // Columns 100 to 109 and rows 20 to 23 have their centres between the edges: 10 x 4 = 40.
    EXPECT_EQ(40u, px.size());
    EXPECT_TRUE(px.count({100, 20}) && px.count({109, 23}));
    EXPECT_FALSE(px.count({110, 20}) || px.count({99, 20}));
}

TEST_F(CoverageTest, SharedDiagonalGoesToTheTriangleWhoseLeftEdgeItIs) {
    drawTriangles({vtx(0, 0, kOne), vtx(5, 0, kOne), vtx(5, 5, kOne)});
    // The edge from (5,5) back to (0,0) runs upward, which makes it a left edge, so its centres
    // count. Rows 0 to 4 light 5, 4, 3, 2 and 1 pixels; column 5 lies on the right edge and stays
    // dark.
    EXPECT_EQ(15, countNot(0));
    // Drawing adds up, so without this clear the first triangle's 15 pixels would be counted again
    // below.
    device->clear(kClearTarget, 0, 1, 0);
    drawTriangles({vtx(0, 5, kOne), vtx(0, 0, kOne), vtx(5, 5, kOne)});
    // Here the diagonal runs downward and is a right edge, so rows 1 to 4 light 1, 2, 3 and 4
    // pixels. Together with the 15 above, that makes the full 5 x 5 square.
    EXPECT_EQ(10, countNot(0));
    EXPECT_EQ(0u, pixel(2, 2)) << "the diagonal belongs to the first triangle";
}

TEST_F(CoverageTest, TrianglesSharingEdgesCoverTheirUnionOnce) {
    // A fan of triangles around a centre with awkward fractional corners, both windings.
    const float cx = 200.37f, cy = 150.81f;
    std::vector<Vtx> tris;
    const int n = 13;
    for (int i = 0; i < n; ++i) {
        // A slice's a1 is computed by the same expression as the next slice's a0, so neighbours
        // share bit-identical corners. Angles worked out differently could open a gap or overlap
        // that is no fault of the rasteriser.
        const float a0 = 6.2831853f * i / n, a1 = 6.2831853f * (i + 1) / n;
        Vtx c = vtx(cx, cy, kOne);
        Vtx p0 = vtx(cx + 90.3f * std::cos(a0), cy + 70.7f * std::sin(a0), kOne);
        Vtx p1 = vtx(cx + 90.3f * std::cos(a1), cy + 70.7f * std::sin(a1), kOne);
        // Odd slices run clockwise on screen, even ones the other way. The test needs a cull mode
        // that keeps both, or every other slice would be missing.
        if (i % 2) tris.insert(tris.end(), {c, p0, p1});
        else tris.insert(tris.end(), {p1, p0, c});
    }
    drawTriangles(tris);
    bool overdrawn = false;
    auto once = drawnOnce(&overdrawn);
    EXPECT_FALSE(overdrawn);
    // This pixel lies next to the hub where all 13 slices meet, the likeliest place for a hole.
    EXPECT_TRUE(once.count({200, 150}));
    // The polygon's area is about pi x 90.3 x 70.7 less the chords: no gaps inside it.
    for (int y = 100; y < 200; ++y)
        for (int x = 160; x < 240; ++x) EXPECT_TRUE(once.count({x, y})) << x << "," << y;
}

TEST_F(CoverageTest, TrianglesAreClippedToTheTarget) {
    drawTriangles({vtx(-300, -200, kOne), vtx(900, -100, kOne), vtx(300, 900, kOne)});
    bool overdrawn = false;
    const auto once = drawnOnce(&overdrawn);
    EXPECT_FALSE(overdrawn);
    // The triangle misses only the two lower corners of the target and covers roughly 296000
    // pixels, so this bound is a loose check that clipping did not throw the triangle away.
    EXPECT_GT(once.size(), 100000u);
    EXPECT_TRUE(once.count({320, 240}));
}

// The top-left rule evaluated at every pixel centre: the oracle for the rasteriser's row walk.
bool coversCentre(const Vtx& a, Vtx b, Vtx c, int px, int py) {
    // Twice the signed area, positive for clockwise on screen because y grows downward. Doubles
    // keep the products exact for quarter-pixel corners, which the comparison with zero below
    // relies on.
    const double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
    // Putting the corners in clockwise order makes e positive on the inner side of each edge, so a
    // single test serves both windings.
    if (area < 0) std::swap(b, c);
    const Vtx* v[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const double x0 = v[i]->x, y0 = v[i]->y, x1 = v[(i + 1) % 3]->x, y1 = v[(i + 1) % 3]->y;
        // For (0,0), (5,0), (5,5) and pixel (2,2), the edge from (5,5) to (0,0) gives 15 - 15 = 0.
        // It runs upward, so the pixel is kept; the neighbouring triangle walks the same edge
        // downward and rejects it.
        const double e = (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
        const bool topOrLeft = (y0 == y1 && x1 > x0) || y1 < y0;
        if (e < 0 || (e == 0 && !topOrLeft)) return false;
    }
    return true;
}

TEST_F(CoverageTest, RandomTrianglesLightExactlyTheCentresTheTopLeftRuleGivesThem) {
    // Corners on a quarter-pixel grid (so centres fall exactly on edges and corners, and edges
    // run level or upright), from slivers to triangles reaching far past the target.
    std::mt19937 random(20261213);
    // Rounds to quarters: 10.3 becomes 41.2, then 41, then 10.25. The fixed seed repeats the same
    // triangles on each run, but the distribution's algorithm is left to the standard library, so
    // another library may give others.
    auto coordinate = [&](float centre, float reach) {
        return std::round((centre + std::uniform_real_distribution<float>(-reach, reach)(random)) * 4.0f) / 4.0f;
    };
    int checked = 0;
    for (int t = 0; t < 300; ++t) {
        const float reach = t % 3 == 0 ? 6.0f : (t % 3 == 1 ? 60.0f : 700.0f);
        const float cx = coordinate(320, 300), cy = coordinate(240, 220);
        Vtx corners[3];
        for (Vtx& c : corners) c = vtx(coordinate(cx, reach), coordinate(cy, reach), kOne);
        if (t % 5 == 0) corners[1].y = corners[0].y;  // a level edge
        // When t is a multiple of 35 both adjustments apply and leave a right angle at corner 1.
        // Copying an already rounded coordinate keeps the corners on the grid.
        if (t % 7 == 0) corners[2].x = corners[1].x;  // an upright edge
        device->clear(kClearTarget, 0, 1, 0);
        drawTriangles({corners[0], corners[1], corners[2]});
        int expected = 0, wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inside = coversCentre(corners[0], corners[1], corners[2], x, y);
                expected += inside;
                // wrong rises on each mismatch, but only the first three are printed, so a badly
                // broken triangle does not flood the log.
                if ((channel(pixel(x, y), 0) == 1) != inside && wrong++ < 3)
                    ADD_FAILURE() << "triangle " << t << " (" << corners[0].x << "," << corners[0].y << ") (" << corners[1].x
                                  << "," << corners[1].y << ") (" << corners[2].x << "," << corners[2].y << "), pixel " << x
                                  << "," << y << (inside ? " not drawn" : " drawn");
            }
        EXPECT_EQ(0, wrong) << "triangle " << t;
        checked += expected;
    }
    EXPECT_GT(checked, 100000) << "the triangles must cover enough pixels to say something";
}

TEST_F(CoverageTest, QuadsCutInTwoLightTheCentresOfBothTriangles) {
    // Upright rectangles drawn as two triangles in one list, in every way a caller may cut and
    // order them: the two halves of one diagonal (drawn as one rectangle), halves of different
    // diagonals (which overlap), one half twice, and either winding under each cull mode. Each
    // pixel must be drawn as often as the top-left rule puts its centre in a drawn triangle.
    std::mt19937 random(20261213);
    auto coordinate = [&](float centre, float reach) {
        return std::round((centre + std::uniform_real_distribution<float>(-reach, reach)(random)) * 4.0f) / 4.0f;
    };
    // The first three indices form one triangle and the last three the other. Their order sets the
    // winding, which decides what each cull mode drops.
    struct Cut {
        const char* name;
        int corners[6];  // 0 top left, 1 top right, 2 bottom right, 3 bottom left
    };
    const Cut cuts[] = {
        {"falling diagonal, as the show cuts quads", {0, 1, 2, 0, 3, 2}},
        {"falling diagonal, both clockwise", {0, 1, 2, 2, 3, 0}},
        {"rising diagonal", {1, 2, 3, 3, 0, 1}},
        {"rising diagonal, second half first", {3, 0, 1, 1, 2, 3}},
        {"halves of both diagonals", {0, 1, 2, 1, 2, 3}},
        {"halves of both diagonals, from one corner", {0, 1, 2, 0, 1, 3}},
        {"one half twice", {0, 1, 2, 2, 0, 1}},
    };
    int checked = 0;
    // The generator runs on across all combinations, so each cull mode and cut gets its own 12
    // rectangles.
    for (const Cull cull : {Cull::None, Cull::CW, Cull::CCW}) {
        device->setRenderState(RenderState::CullMode, static_cast<uint32_t>(cull));
        for (const Cut& cut : cuts) {
            for (int t = 0; t < 12; ++t) {
                const float reach = t % 3 == 0 ? 3.0f : (t % 3 == 1 ? 40.0f : 500.0f);
                const float cx = coordinate(320, 300), cy = coordinate(240, 220);
                const float x0 = coordinate(cx, reach), y0 = coordinate(cy, reach);
                // The random size may be zero or negative; taking its magnitude and at least a
                // quarter pixel keeps x1 > x0 and y1 > y0. The corner names in Cut then hold, and
                // neither half is without area.
                const float x1 = x0 + std::max(0.25f, std::fabs(coordinate(0, reach))), y1 = y0 + std::max(0.25f, std::fabs(coordinate(0, reach)));
                const Vtx corner[4] = {vtx(x0, y0, kOne), vtx(x1, y0, kOne), vtx(x1, y1, kOne), vtx(x0, y1, kOne)};
                std::vector<Vtx> list;
                for (int k : cut.corners) list.push_back(corner[k]);
                device->clear(kClearTarget, 0, 1, 0);
                drawTriangles(list);
                // Predicts culling from the sign of the area, positive being clockwise. For
                // corners 0, 1, 2, 0, 3, 2 the halves wind oppositely, so CW leaves only the
                // second and CCW only the first.
                const auto drawn = [&](const Vtx* v) {
                    const double area = (double(v[1].x) - v[0].x) * (double(v[2].y) - v[0].y) -
                                        (double(v[1].y) - v[0].y) * (double(v[2].x) - v[0].x);
                    return !(cull == Cull::CW && area > 0) && !(cull == Cull::CCW && area < 0);
                };
                const bool first = drawn(&list[0]), second = drawn(&list[3]);
                int wrong = 0;
                for (int y = 0; y < 480; ++y)
                    for (int x = 0; x < 640; ++x) {
                        // Gives 0, 1 or 2. Halves of different diagonals overlap in a quarter of
                        // the rectangle, where 2 is correct.
                        const int expected = (first && coversCentre(list[0], list[1], list[2], x, y)) +
                                             (second && coversCentre(list[3], list[4], list[5], x, y));
                        checked += expected;
                        const int times = channel(pixel(x, y), 0);
                        if (times != expected && wrong++ < 3)
                            ADD_FAILURE() << cut.name << ", cull " << static_cast<int>(cull) << ", (" << x0 << "," << y0 << ")-(" << x1
                                          << "," << y1 << "): pixel " << x << "," << y << " drawn " << times << " times, not " << expected;
                    }
                EXPECT_EQ(0, wrong) << cut.name << ", cull " << static_cast<int>(cull) << ", quad " << t;
            }
        }
    }
    EXPECT_GT(checked, 100000) << "the quads must cover enough pixels to say something";
}

TEST_F(CoverageTest, CornersFarOffTheTargetAreNoTrouble) {
    // Corners beyond the range of a whole number of pixels: wholly off the target, nothing
    // is drawn; reaching into it, the centres the rule gives.
    drawTriangles({vtx(0, 1e20f, kOne), vtx(10, 1e20f, kOne), vtx(0, 2e20f, kOne)});
    // 1e20 does not fit even a 64-bit integer, and C++ leaves such a conversion undefined, so
    // coordinates must be limited before they become pixel numbers.
    drawTriangles({vtx(1e20f, 0, kOne), vtx(2e20f, 10, kOne), vtx(1e20f, 10, kOne)});
    drawTriangles({vtx(-3e9f, -2e9f, kOne), vtx(-1e9f, -2e9f, kOne), vtx(-1e9f, -4e9f, kOne)});
    // Nothing is cleared between the three draws, so one count covers them all.
    EXPECT_EQ(0, countNot(0));
    // The far corners lie to the right, left, top and bottom in turn. In the first, the long edges
    // are practically level across the target, so rows 1 to 10 and columns 1 to 639 are lit: 6390
    // pixels.
    const Vtx reaching[][3] = {
        {vtx(0.5f, 0.5f, kOne), vtx(1e12f, 5.25f, kOne), vtx(0.5f, 10.5f, kOne)},
        {vtx(-1e12f, 100.5f, kOne), vtx(300.25f, 90.0f, kOne), vtx(300.25f, 120.0f, kOne)},
        {vtx(200.5f, -5e11f, kOne), vtx(220.5f, 300.0f, kOne), vtx(180.5f, 310.0f, kOne)},
        {vtx(50.5f, 400.5f, kOne), vtx(60.5f, 400.5f, kOne), vtx(55.5f, 7e15f, kOne)},
    };
    for (const auto& t : reaching) {
        device->clear(kClearTarget, 0, 1, 0);
        drawTriangles({t[0], t[1], t[2]});
        int expected = 0, wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inside = coversCentre(t[0], t[1], t[2], x, y);
                expected += inside;
                wrong += (channel(pixel(x, y), 0) == 1) != inside;
            }
        EXPECT_EQ(0, wrong) << "(" << t[0].x << "," << t[0].y << ") (" << t[1].x << "," << t[1].y << ") (" << t[2].x << "," << t[2].y << ")";
        // Without this, a triangle that missed the target would pass by agreeing on nothing.
        EXPECT_GT(expected, 100);
    }
}

struct PointCase {
    float x, y;
    int px, py;
};

TEST_F(CoverageTest, PointLightsExactlyItsPixel) {
    // A point goes to the nearest pixel centre, and a tie goes to the lower one: 10.5 lights
    // column 10, while 30.51 lights row 31.
    const PointCase cases[] = {{10.5f, 3.0f, 10, 3}, {7.0f, 7.0f, 7, 7}, {0.0f, 0.0f, 0, 0},
                               {639.0f, 479.0f, 639, 479}, {20.49f, 30.51f, 20, 31}};
    for (const PointCase& c : cases) {
        device->clear(kClearTarget, 0, 1, 0);
        draw(PrimitiveType::PointList, {vtx(c.x, c.y, kOne)});
        EXPECT_EQ(1, countNot(0)) << c.x << "," << c.y;
        EXPECT_EQ(kOne & 0xFFFFFF, pixel(c.px, c.py) & 0xFFFFFF) << c.x << "," << c.y;
    }
}

TEST_F(CoverageTest, PointsOutsideTheTargetDrawNothing) {
    // Each point is just past one side. The last has y = -0.6, which is nearest to row -1 and must
    // not be pulled into row 0.
    draw(PrimitiveType::PointList, {vtx(-1, 5, kOne), vtx(640, 5, kOne), vtx(5, 480, kOne), vtx(5, -0.6f, kOne)});
    EXPECT_EQ(0, countNot(0));
}

struct LineCase {
    const char* name;
    float x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;  // empty: checked by count only
    int count;
};

TEST_F(CoverageTest, LinesLightTheSteppedPixelsAndTheLastOne) {
    std::vector<std::pair<int, int>> row100, column5, diagonal;
    for (int x = 0; x < 640; ++x) row100.push_back({x, 100});
    for (int y = 10; y <= 20; ++y) column5.push_back({5, y});
    for (int i = 0; i <= 8; ++i) diagonal.push_back({30 + i, 40 + i});
    // A line lights one pixel per step along its longer axis, both ends included: (0,0) to (4,2)
    // gives 4 + 1 = 5. Ties go to the lower pixel, so x = 3 with y = 1.5 lights row 1, and the
    // reversed line must light the same pixels.
    const LineCase cases[] = {
        {"shallow", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}, 5},
        {"shallow reversed", 4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}, 5},
        {"full row", 0, 100, 639, 100, row100, 640},
        {"vertical", 5, 10, 5, 20, column5, 11},
        {"diagonal", 30, 40, 38, 48, diagonal, 9},
        {"steep", 10, 10, 12, 14, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {12, 14}}, 5},
        {"clipped", -100, 50, 700, 50, {}, 640},
    };
    for (const LineCase& c : cases) {
        device->clear(kClearTarget, 0, 1, 0);
        draw(PrimitiveType::LineList, {vtx(c.x0, c.y0, kOne), vtx(c.x1, c.y1, kOne)});
        bool overdrawn = false;
        const auto once = drawnOnce(&overdrawn);
        EXPECT_FALSE(overdrawn) << c.name;
        EXPECT_EQ(static_cast<size_t>(c.count), once.size()) << c.name;
        for (const auto& p : c.pixels) EXPECT_TRUE(once.count(p)) << c.name << " " << p.first << "," << p.second;
    }
}

TEST_F(CoverageTest, CullModesDropTheMatchingWinding) {
    // Both lists hold the same corners with the last two swapped, so winding is the only
    // difference culling can act on.
    const std::vector<Vtx> clockwise = {vtx(10, 10, kOne), vtx(20, 10, kOne), vtx(10, 20, kOne)};
    const std::vector<Vtx> counterClockwise = {vtx(10, 10, kOne), vtx(10, 20, kOne), vtx(20, 10, kOne)};
    struct Case {
        Cull mode;
        bool drawsClockwise, drawsCounterClockwise;
    };
    for (const Case& c : {Case{Cull::None, true, true}, Case{Cull::CW, false, true}, Case{Cull::CCW, true, false}}) {
        device->setRenderState(RenderState::CullMode, static_cast<uint32_t>(c.mode));
        device->clear(kClearTarget, 0, 1, 0);
        drawTriangles(clockwise);
        EXPECT_EQ(c.drawsClockwise, countNot(0) > 0) << static_cast<int>(c.mode);
        device->clear(kClearTarget, 0, 1, 0);
        drawTriangles(counterClockwise);
        EXPECT_EQ(c.drawsCounterClockwise, countNot(0) > 0) << static_cast<int>(c.mode);
    }
    // Lines are never culled.
    device->setRenderState(RenderState::CullMode, static_cast<uint32_t>(Cull::CW));
    device->clear(kClearTarget, 0, 1, 0);
    draw(PrimitiveType::LineList, {vtx(0, 0, kOne), vtx(9, 0, kOne)});
    // Columns 0 to 9 with the end pixel included make 10.
    EXPECT_EQ(10, countNot(0));
}

}  // namespace
