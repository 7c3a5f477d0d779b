// Matrices, camera-space transformation, projection, normals and extents.
#include <gtest/gtest.h>

#include "geometry/matrix.h"
#include "geometry/scene_object.h"

namespace {

constexpr double kTolerance = 1e-9;

void expectNear(const Vec3& actual, const Vec3& expected, double tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// One object seen by one camera on a screen of the given size.
struct Viewed {
    // The object keeps a pointer to this camera, so a Viewed must stay where it was built; a
    // copy's object would still point at the first one's camera.
    Camera camera;
    SceneObject object;

    Viewed(int width, int height, double zoom, std::vector<Vec3> modelPoints) {
        camera.zoom = zoom;
        object.camera = &camera;
        object.screenWidth = width;
        object.screenHeight = height;
        // Sizes all the per-vertex arrays first. The model points that then replace the vertices
        // have the same count, so the arrays stay in step.
        object.resizeVertexArrays(static_cast<int32_t>(modelPoints.size()));
        object.vertices = std::move(modelPoints);
    }

    // Each step reads the result of the one before, so a test makes its changes to position,
    // angles, scale and camera before calling this.
    void run() {
        object.buildMatrices();
        object.transformToCamera();
        object.projectAll();
    }
};

TEST(Projection, PointsAheadLandOnTheScreenCentreAndOffsets) {
    Viewed view(640, 480, 640.0, {{0, 0, 0}, {10, 10, 0}, {-10, -10, 0}});
    view.object.position = {0, 0, 100};
    view.run();
    // The centre is half the size minus one in each direction, hence 319 and 239.
    expectNear(view.object.projectedVertices[0], {319, 239, 100});
    // 10 * 640 / 100 = 64 pixels from the centre. Model y points up and screen y down, so a
    // positive y gives the smaller value 175.
    expectNear(view.object.projectedVertices[1], {383, 175, 100});
    expectNear(view.object.projectedVertices[2], {255, 303, 100});
}

TEST(Projection, ScreenAspectStretchesOnlyX) {
    struct Case {
        int width, height;
        double expectedP00;
    };
    // The factor is the screen's aspect relative to 4:3, so it is 1 for the first three sizes. For
    // 1280x720 it is (16 / 9) / (4 / 3) = 4 / 3, which puts x at 639 + 85.33 while y stays at 359
    // - 64.
    for (const Case& c : {Case{640, 480, 1.0}, Case{800, 600, 1.0}, Case{1024, 768, 1.0},
                          Case{1280, 720, 4.0 / 3.0}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Viewed view(c.width, c.height, 640.0, {{10, 10, 0}});
        view.object.position = {0, 0, 100};
        view.run();
        EXPECT_DOUBLE_EQ(view.object.projection[0][0], c.expectedP00);
        const double halfWidth = c.width / 2 - 1;
        const double halfHeight = c.height / 2 - 1;
        expectNear(view.object.projectedVertices[0],
                   {halfWidth + c.expectedP00 * 64.0, halfHeight - 64.0, 100});
    }
}

TEST(Projection, ElementaryRotationsTurnTheExpectedWay) {
    struct Case {
        const char* name;
        double pitch, heading, bank;
        Vec3 model, expected;
    };
    // Angles are in degrees and apply in the order bank, pitch, heading. The combined cases are
    // chosen so that another order gives a different point.
    const Case cases[] = {
        {"heading 90", 0, 90, 0, {0, 0, 1}, {1, 0, 0}},
        {"pitch 90", 90, 0, 0, {0, 0, 1}, {0, -1, 0}},
        {"bank 90", 0, 0, 90, {1, 0, 0}, {0, 1, 0}},
        // Bank first, then pitch: (1,0,0) banks to (0,1,0), which pitch 90 turns to (0,0,1).
        {"bank then pitch", 90, 0, 90, {1, 0, 0}, {0, 0, 1}},
        // Pitch before heading: (0,0,1) pitches to (0,-1,0), which heading leaves alone.
        {"pitch then heading", 90, 90, 0, {0, 0, 1}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewed view(640, 480, 640.0, {c.model});
        view.object.pitch = c.pitch;
        view.object.heading = c.heading;
        view.object.bank = c.bank;
        view.run();
        // Object and camera both sit at the origin and the camera is not turned, so the
        // camera-space point is simply the rotated model point.
        expectNear(view.object.cameraVertices[0], c.expected);
    }
}

TEST(Projection, CameraRotationIsUndoneInCameraSpace) {
    Viewed view(640, 480, 640.0, {{0, 0, 0}});
    view.camera.heading = 90;
    view.object.position = {250, 0, 0};
    view.run();
    // A camera with heading 90 looks along world +x, so a point 250 along that axis lies straight
    // ahead at depth 250.
    expectNear(view.object.cameraVertices[0], {0, 0, 250});

    // A camera moved and pitched down by 90 degrees looks along world -y.
    Viewed below(640, 480, 640.0, {{0, 0, 0}});
    below.camera.position = {5, 100, 7};
    below.camera.pitch = 90;
    below.object.position = {5, 40, 7};
    below.run();
    // The object is 60 below the camera, and the camera's position is subtracted before its
    // rotation is undone, so only the depth of 60 remains.
    expectNear(below.object.cameraVertices[0], {0, 0, 60});
}

TEST(Projection, ScaleAppliesToModelAxesBeforeRotation) {
    Viewed view(640, 480, 640.0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    view.object.heading = 90;
    // Only one axis is scaled: with a uniform scale the order of scaling and rotation would make
    // no difference.
    view.object.scale = {2, 1, 1};
    view.object.position = {0, 0, 50};
    view.run();
    // Heading 90 turns +x towards -z and +z towards +x; only the model x was doubled.
    expectNear(view.object.cameraVertices[0], {0, 0, 48});
    expectNear(view.object.cameraVertices[1], {0, 1, 50});
    // Scaling after the rotation would have doubled this x to 2.
    expectNear(view.object.cameraVertices[2], {1, 0, 50});
}

TEST(Projection, PointsAtOrBehindTheCameraPlaneAreNotProjected) {
    Viewed view(640, 480, 640.0, {{5, 5, 0}, {5, 5, -3}, {5, 5, 1e-9}});
    // A marker that no projection here would produce, written before the run so that a skipped
    // point can be told from one that was computed.
    const Vec3 stale{-77, -88, -99};
    for (Vec3& projected : view.object.projectedVertices) projected = stale;
    view.run();
    expectNear(view.object.projectedVertices[0], stale);
    expectNear(view.object.projectedVertices[1], stale);
    // 5 * 640 / 1e-9 is about 3.2e12, so callers must expect huge coordinates from points just in
    // front of the camera plane.
    EXPECT_GT(view.object.projectedVertices[2].x, 1e6);  // tiny z is still projected
}

TEST(Projection, ProjectPointKeepsDepthAndMatchesProjectAll) {
    Viewed view(640, 480, 320.0, {{30, -20, 5}});
    view.object.position = {0, 0, 200};
    view.run();
    // A copy, since projectPoint overwrites x and y in place; the object's own camera-space vertex
    // must stay as it is.
    Vec3 point = view.object.cameraVertices[0];
    Vec3& result = view.object.projectPoint(point);
    EXPECT_EQ(&result, &point);
    expectNear(point, view.object.projectedVertices[0]);
    // Depth remains the camera-space z, 200 + 5, for later use by the emitters.
    EXPECT_DOUBLE_EQ(point.z, 205.0);
}

TEST(Matrices, ProductOfNonSquareMatrices) {
    // Stored row by row. The first result is 1 * 7 + 2 * 9 + 3 * 11 = 58, and the unequal sizes
    // would reveal rows and columns being swapped.
    const double a[2 * 3] = {1, 2, 3, 4, 5, 6};
    const double b[3 * 2] = {7, 8, 9, 10, 11, 12};
    double out[2 * 2];
    multiplyMatrices(a, b, out, 2, 3, 2);
    EXPECT_DOUBLE_EQ(out[0], 58);
    EXPECT_DOUBLE_EQ(out[1], 64);
    EXPECT_DOUBLE_EQ(out[2], 139);
    EXPECT_DOUBLE_EQ(out[3], 154);
}

TEST(Normals, FaceAndVertexNormals) {
    SceneObject object;
    object.resizeVertexArrays(5);
    object.cameraVertices = {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}, {0, 0, 11}, {9, 9, 9}};
    object.normals.assign(5, Vec3{3, 3, 3});  // stale values from an earlier frame
    // A third index of -1 marks a line. It has no surface, so its normal must be zero and must not
    // be worked out from an index outside the array.
    const int32_t corners[3][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, -1}};  // the last is a line
    object.polygons.resize(3);
    for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 3; ++c) object.polygons[p].indices[c] = corners[p][c];
    // The count is kept apart from the vector's size, so it has to be set by hand when polygons
    // are filled in directly.
    object.polygonCount = 3;

    Vec3 normal;
    object.faceNormal(object.polygons[0], normal);
    // The cross product of the sides 0 -> 1 and 0 -> 2: +x times +y gives +z. Reversing the corner
    // order would flip the sign.
    expectNear(normal, {0, 0, 1});
    object.faceNormal(object.polygons[2], normal);
    expectNear(normal, {0, 0, 0});

    object.computeVertexNormals();
    // The face normals are added without averaging or scaling to unit length, so users of these
    // values cannot assume a length of 1.
    expectNear(object.normals[0], {0, 1, 1});  // sum of both faces; the line adds nothing
    expectNear(object.normals[1], {0, 1, 1});
    expectNear(object.normals[2], {0, 0, 1});
    expectNear(object.normals[3], {0, 1, 0});
    // The stale (3, 3, 3) is gone even here, so the array is cleared before the faces are added.
    expectNear(object.normals[4], {0, 0, 0});  // used by no polygon
}

TEST(Extents, SymmetricAboutTheOrigin) {
    SceneObject object;
    object.resizeVertexArrays(3);
    object.vertices = {{-1, 0, 0}, {3, -5, 0}, {0, 2, 0.5}};
    object.computeExtents();
    // Twice the largest absolute coordinate on each axis: 3, 5 and 0.5 give 6, 10 and 1. The plain
    // span from least to greatest would be 4, 7 and 0.5.
    expectNear(object.extents, {6, 10, 1});
}

TEST(MakeQuad, TwoSidedRectangle) {
    SceneObject object;
    // Position and heading start away from zero so that the reset inside makeQuad can be seen.
    object.position = {1, 2, 3};
    object.heading = 40;
    object.makeQuad(20, 10, 0x123456);
    // Each side has four vertices of its own and two triangles.
    ASSERT_EQ(object.vertexCount, 8);
    ASSERT_EQ(object.polygonCount, 4);
    EXPECT_EQ(object.cameraVertices.size(), 8u);
    EXPECT_EQ(object.colours.size(), 8u);
    expectNear(object.vertices[0], {-10, 5, 0});
    expectNear(object.vertices[2], {10, -5, 0});
    // The back side lies 0.01 further along z, so the two sides do not share a plane.
    expectNear(object.vertices[6], {10, -5, 0.01});
    expectNear(object.position, {0, 0, 0});
    EXPECT_EQ(object.heading, 0.0);

    // Front and back pairs face opposite ways, so one of each shows from either side.
    object.cameraVertices = object.vertices;
    Vec3 front, back;
    // faceNormal works on the camera-space vertices, which is why the model points were copied
    // there without running a transformation.
    object.faceNormal(object.polygons[0], front);
    object.faceNormal(object.polygons[2], back);
    // The front looks towards -z, which faces a camera that looks along +z from in front of the
    // quad.
    EXPECT_LT(front.z, 0.0);
    EXPECT_GT(back.z, 0.0);
    for (const Polygon& polygon : object.polygons) EXPECT_EQ(polygon.colour, 0x123456u);
}

}  // namespace
