// Scenes: a glTF node hierarchy with animation, a camera and a light into a version-1 scene;
// our own version-1 scenes through our reader; a LightWave 6 scene through the import library.
#include <cmath>

#include "assets/motion.h"
#include "assets/scene.h"
#include "convert_fixture.h"
#include "gltf.h"
#include "lwob.h"
#include "pictures/picture.h"
#include "platform/display/device.h"

namespace converttest {
namespace {

constexpr double kPi = 3.141592653589793;

// A scene read back by the player's reader.
class LoadedScene {
public:
    // The device and the picture list have to be in place before the scene file is read, so they
    // are set first. A failed read doesn't throw here: it leaves ok false and the reason in error,
    // and each test asserts ok before it looks at scene.
    explicit LoadedScene(const std::string& path) {
        scene.device = &device;
        scene.pictureList = &registry;
        ok = scene.readSceneFile(path, &error);
    }
    // Declared before scene, which keeps plain pointers to both this and registry. Members are
    // destroyed in reverse order, so the two outlive the scene. A copied LoadedScene would still
    // point into the one it was copied from.
    display::Device device{display::DeviceOptions{}};
    PictureRegistry registry;
    Scene scene;
    bool ok = false;
    std::string error;
};

// Samples the motion at a frame that need not be a key, so a test can check the path without
// knowing which keys the converter kept. keys must point to an array of at least count keys. A
// failed sample is recorded as a test failure, but the test goes on with the value as it stands.
MotionKey at(const MotionKeyArray& keys, int32_t count, double frame) {
    MotionKey value;
    EXPECT_TRUE(sampleMotion(keys->data(), count, frame, value));
    return value;
}

std::string writeGltf(testsupport::TempFolder& folder, content::GltfDocument& doc) {
    // The name given here must be the one the binary is written under next, in the same folder,
    // because a glTF refers to its buffer by a relative path. Calling this again with the same
    // folder overwrites both files.
    const std::string text = doc.finish("scene.bin", "Take");
    folder.write("scene.bin", std::string(doc.binary().begin(), doc.binary().end()));
    return folder.write("scene.gltf", text);
}

// Lies in the plane z = 0, wound counter-clockwise seen from +z, which agrees with its normals.
content::GltfPrimitive triangle() {
    content::GltfPrimitive p;
    p.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    p.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    p.indices = {0, 1, 2};
    return p;
}

// A rotation about y as a quaternion in glTF's order x, y, z, w. It uses half the angle, hence 360
// and not 180: for 90 degrees both the sine and the cosine are of 45 degrees, about 0.7071.
std::array<double, 4> aboutY(double degrees) {
    return {0, std::sin(degrees * kPi / 360), 0, std::cos(degrees * kPi / 360)};
}

// A parent moving along x carries a turning child; the camera, the light and the animation's
// length reach the scene; motion is followed within the tolerance with few keys.
TEST_F(ConvertTest, GltfHierarchyAnimationCameraAndLight) {
    content::GltfDocument doc;
    doc.addMaterial("Paint", {0.2, 0.4, 0.6, 1});
    const int mesh = doc.addMesh("Tri", {triangle()});
    // The child is added before its parent because withChildren needs its index. Only the parent
    // goes into the roots below; the child is reached through it.
    const int child = doc.addNode(content::GltfNode::at("Child", {0, 1, 0}).withMesh(mesh));
    const int parent = doc.addNode(content::GltfNode::at("Parent").withMesh(mesh).withChildren({child}));
    const int camera = doc.addNode(
        content::GltfNode::at("Eye", {0, 1, 5}).withCamera(doc.addCamera("Lens", 0.6, 4.0 / 3.0, 0.1, 100)));
    const int lamp = doc.addNode(
        content::GltfNode::at("Lamp", {1, 2, 3}).withLight(doc.addPointLight("Lamp", {1, 0.5, 0.25}, 1, 10)));
    doc.setRoots({parent, camera, lamp});
    doc.addChannel({parent, "translation", {0, 2}, {{0, 0, 0}, {3, 0, 0}}});
    // The middle key settles the direction of the turn. Between 0 and 180 degrees alone both ways
    // round are equally short, while two steps of 90 have one shortest path each.
    content::GltfChannel turn{child, "rotation", {0, 1, 2}, {}};
    for (double d : {0.0, 90.0, 180.0}) {
        const auto q = aboutY(d);
        turn.values.push_back({float(q[0]), float(q[1]), float(q[2]), float(q[3])});
    }
    doc.addChannel(turn);
    const std::string input = writeGltf(source, doc);

    convert::ConvertOptions options;
    ASSERT_TRUE(convert(input, out.file("take.lws"), options)) << error;
    // Both nodes show the same mesh: one object file, loaded twice.
    EXPECT_EQ(folderNames(out.path()), (std::vector<std::string>{"take-Parent.lwo", "take.lws"}));
    LoadedScene loaded(out.file("take.lws"));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const Scene& scene = loaded.scene;
    // Two seconds of animation at the default rate give 60 frames, so the rate in use is 30 a
    // second.
    EXPECT_EQ(scene.lastFrame, 60);
    ASSERT_EQ(scene.loadedObjects.size(), 2u);
    // The objects come in hierarchy order, parent first, although the child was added to the
    // document first.
    const SceneObject& parentObject = *scene.loadedObjects[0].object;
    const SceneObject& childObject = *scene.loadedObjects[1].object;
    EXPECT_EQ(parentObject.keyCount, 2);  // a straight line
    EXPECT_LE(childObject.keyCount, 3);
    // Steps of 5 also land between the source keys (frames 0, 30 and 60 for the turn), so the
    // interpolated motion is checked as well as the keys.
    for (int f = 0; f <= 60; f += 5) {
        SCOPED_TRACE(f);
        const MotionKey p = at(parentObject.keys, parentObject.keyCount, f);
        EXPECT_NEAR(p.x, 3.0 * f / 60, options.tolerance);
        EXPECT_NEAR(p.z, 0, options.tolerance);
        const MotionKey c = at(childObject.keys, childObject.keyCount, f);
        EXPECT_NEAR(c.x, 3.0 * f / 60, options.tolerance);  // the world transform: the parent's move
        EXPECT_NEAR(c.y, 1, options.tolerance);
        // The mirror in z reverses the sense of a turn about y, hence the minus: at frame 30 the
        // glTF angle is 90 and the heading -90. The tolerance is taken as radians for angles and
        // converted to degrees here.
        EXPECT_NEAR(c.heading, -180.0 * f / 60, options.tolerance * 180 / kPi);
    }
    ASSERT_EQ(scene.camera.keyCount, 1);
    const MotionKey eye = (*scene.camera.keys)[0];
    EXPECT_NEAR(eye.y, 1, 1e-6);
    EXPECT_NEAR(eye.z, -5, 1e-6);  // the mirror: glTF's +z is toward the viewer
    EXPECT_NEAR(eye.heading, 0, 1e-6);
    EXPECT_NEAR(eye.pitch, 0, 1e-6);
    // 0.3 is half the vertical field of view of 0.6 radians, and 0.75 is height over width for the
    // 4:3 aspect. The factor is thus 1.615 over the tangent of half the horizontal view, about
    // 3.916.
    EXPECT_NEAR(scene.zoomFactor, 1.615 * 0.75 / std::tan(0.3), 1e-5);
    ASSERT_EQ(scene.lights.size(), 1);
    const Light& light = *scene.lights.head;
    EXPECT_NEAR(light.colour.r, 1, 1e-9);
    // Colours pass through whole steps of 0 to 255: 0.5 * 255 = 127.5 becomes 128, and 0.25 * 255
    // = 63.75 becomes 64. The expected values are therefore not exactly 0.5 and 0.25.
    EXPECT_NEAR(light.colour.g, 128 / 255.0, 1e-9);
    EXPECT_NEAR(light.colour.b, 64 / 255.0, 1e-9);
    const MotionKey lightKey = (*light.keys)[0];
    EXPECT_NEAR(lightKey.x, 1, 1e-6);
    EXPECT_NEAR(lightKey.y, 2, 1e-6);
    EXPECT_NEAR(lightKey.z, -3, 1e-6);

    // At 60 keys a second the same two seconds last 120 frames.
    options.fps = 60;
    ASSERT_TRUE(convert(input, out.file("fast.lws"), options)) << error;
    LoadedScene fast(out.file("fast.lws"));
    ASSERT_TRUE(fast.ok) << fast.error;
    EXPECT_EQ(fast.scene.lastFrame, 120);
    const SceneObject& moving = *fast.scene.loadedObjects[0].object;
    ASSERT_EQ(moving.keyCount, 2);
    // The last key has to sit on the last frame with the full move of 3, so a faster rate changes
    // the frame numbers but not the path.
    EXPECT_EQ((*moving.keys)[1].frame, 120);
    EXPECT_NEAR((*moving.keys)[1].x, 3, 1e-6);
}

struct RangeCase {
    const char* name;
    double range;      // the glTF light's, 0 for none
    double scale;      // --scale, 0 for the default
    double fileRange;  // the scene's light range, file units; 0 for no falloff
};

// A glTF light's range becomes the range of the light's falloff, in file units.
TEST_F(ConvertTest, GltfLightRange) {
    // Lengths scale with the scene: 7.5 at scale 0.5 is 3.75 file units, which the reader holds as
    // 375 model units. A range of 0 has to stay 0, meaning no falloff, and not turn into some
    // default distance.
    const RangeCase cases[] = {
        {"range", 7.5, 0, 7.5},
        {"range at half scale", 7.5, 0.5, 3.75},
        {"no range", 0, 0, 0},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        content::GltfDocument doc;
        doc.addMaterial("Paint", {1, 1, 1, 1});
        const int shape = doc.addNode(content::GltfNode::at("Shape").withMesh(doc.addMesh("Tri", {triangle()})));
        const int lamp =
            doc.addNode(content::GltfNode::at("Lamp", {0, 0, 2}).withLight(doc.addPointLight("Lamp", {1, 1, 1}, 1, c.range)));
        doc.setRoots({shape, lamp});
        convert::ConvertOptions options;
        // A scale of 0 in the table only marks the default; scaleGiven is then false, so the 0 is
        // not meant as a scale.
        options.scaleGiven = c.scale > 0;
        options.scale = c.scale;
        ASSERT_TRUE(convert(writeGltf(source, doc), out.file("lit.lws"), options)) << error;
        LoadedScene loaded(out.file("lit.lws"));
        ASSERT_TRUE(loaded.ok) << loaded.error;
        ASSERT_EQ(loaded.scene.loadedLights.size(), 1u);
        EXPECT_NEAR(loaded.scene.loadedLights[0].light->range, c.fileRange * 100, 1e-6);  // model units
    }
}

// An OBJ file holds neither a camera nor lights, so the converter has to add one of each, and say
// so in its warnings, for the scene to show anything.
TEST_F(ConvertTest, SceneWithoutCameraOrLightsGetsBoth) {
    source.write("cube.mtl", kCubeMaterials);
    ASSERT_TRUE(convert(source.write("cube.obj", objCube()), out.file("cube.lws"))) << error;
    EXPECT_TRUE(warned("no camera"));
    EXPECT_TRUE(warned("no lights"));
    LoadedScene loaded(out.file("cube.lws"));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.scene.loadedObjects.size(), 2u);
    ASSERT_EQ(loaded.scene.camera.keyCount, 1);
    EXPECT_LT((*loaded.scene.camera.keys)[0].z, -2);  // in front of the cube, looking at it
    EXPECT_EQ(loaded.scene.lights.size(), 1);
}

// Our own scene goes through our reader: the same keys, lights, camera, ambient light, fog and
// loop length, and the same objects.
TEST_F(ConvertTest, LwscRoundTrip) {
    content::Mesh square;
    for (const content::Vec& p : std::vector<content::Vec>{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}})
        square.addPoint(p);
    square.polygons = {{0, 1, 2, 3}};
    square.surface.red = 250;
    const content::Bytes squareBytes = content::encodeLwob(square);
    const std::string object = source.write("square.lwo", std::string(squareBytes.begin(), squareBytes.end()));

    content::SceneDescription original;
    original.lastFrame = 90;
    // Height, depth and the uneven scale are the same in every key, so the keys differ only in
    // frame, x and heading. The y scale of 2 makes a lost scale show up in the comparison.
    auto key = [](double frame, double x, double heading) {
        content::Key k;
        k.frame = frame;
        k.position = {x, 0.5, 4};
        k.heading = heading;
        k.scale = {1, 2, 1};
        return k;
    };
    // The heading of 400 goes past a full turn on purpose. Wrapped to 40 it would give the same
    // final pose but another motion on the way from 45, so it has to come through unwrapped.
    original.objects.push_back({object, {key(0, 0, 0), key(30, 1.25, 45), key(90, -2, 400)}});
    original.objects.push_back({object, {key(0, 3, 10)}});
    original.ambientRed = 255;
    original.ambientGreen = 128;
    original.ambientBlue = 0;
    original.ambientIntensity = 0.5;
    content::SceneLight lamp;
    lamp.keys = {key(0, 1, 0), key(45, 2, 0)};
    lamp.red = 200;
    lamp.green = 100;
    lamp.blue = 50;
    lamp.intensity = 0.8;
    lamp.range = 2.5;
    lamp.flare = 0.5;
    // Copies the lamp with its keys and flare, and changes only the range: a negative range marks
    // a light that shows its flare but lights nothing.
    content::SceneLight flareOnly = lamp;
    flareOnly.range = -1;
    original.lights = {lamp, flareOnly};
    original.cameraKeys = {key(0, 0, -5), key(90, 1, 20)};
    original.zoomFactor = 2.5;
    original.fog = true;
    original.fogMaxDistance = 12;
    original.fogRed = 10;
    original.fogGreen = 20;
    original.fogBlue = 30;
    const std::string input = source.write("show.lws", content::encodeLwsc(original));

    ASSERT_TRUE(convert(input, out.file("again.lws"))) << error;
    // Both files are read by the same reader and compared as loaded scenes, so the checks need not
    // repeat the reader's unit conversions.
    LoadedScene before(input), after(out.file("again.lws"));
    ASSERT_TRUE(before.ok) << before.error;
    ASSERT_TRUE(after.ok) << after.error;
    const Scene &a = before.scene, &b = after.scene;
    EXPECT_EQ(b.lastFrame, a.lastFrame);
    EXPECT_EQ(b.zoomFactor, a.zoomFactor);
    EXPECT_NEAR(b.ambientColour.r, a.ambientColour.r, 1e-9);
    EXPECT_NEAR(b.ambientColour.g, a.ambientColour.g, 1e-9);
    EXPECT_EQ(b.fogRange, a.fogRange);
    EXPECT_EQ(b.fogColour, a.fogColour);
    // The ASSERT guards the indexing below, and on a mismatch leaves only this lambda; the test
    // goes on with its other checks. Frames must match exactly, while positions, headings and
    // scales may differ by rounding.
    auto sameKeys = [](const MotionKeyArray& x, int32_t xn, const MotionKeyArray& y, int32_t yn) {
        ASSERT_EQ(xn, yn);
        for (int32_t i = 0; i < xn; ++i) {
            const MotionKey &p = (*x)[i], &q = (*y)[i];
            EXPECT_EQ(p.frame, q.frame);
            EXPECT_NEAR(p.x, q.x, 1e-6);
            EXPECT_NEAR(p.y, q.y, 1e-6);
            EXPECT_NEAR(p.z, q.z, 1e-6);
            EXPECT_NEAR(p.heading, q.heading, 1e-6);
            EXPECT_NEAR(p.scaleY, q.scaleY, 1e-6);
        }
    };
    // The loop indexes both lists by the first one's size, so unequal sizes have to stop the test
    // here.
    ASSERT_EQ(b.loadedObjects.size(), a.loadedObjects.size());
    for (size_t i = 0; i < a.loadedObjects.size(); ++i) {
        const SceneObject &p = *a.loadedObjects[i].object, &q = *b.loadedObjects[i].object;
        sameKeys(p.keys, p.keyCount, q.keys, q.keyCount);
        EXPECT_EQ(q.polygons.size(), p.polygons.size());
        EXPECT_EQ(q.polygons[0].colour, p.polygons[0].colour);
    }
    // Both objects name one file, so one object file is written.
    EXPECT_EQ(folderNames(out.path()), (std::vector<std::string>{"again-square.lwo", "again.lws"}));
    ASSERT_EQ(b.loadedLights.size(), a.loadedLights.size());
    for (size_t i = 0; i < a.loadedLights.size(); ++i) {
        const Light &p = *a.loadedLights[i].light, &q = *b.loadedLights[i].light;
        sameKeys(p.keys, p.keyCount, q.keys, q.keyCount);
        EXPECT_NEAR(q.colour.r, p.colour.r, 1e-6);
        EXPECT_NEAR(q.colour.g, p.colour.g, 1e-6);
        EXPECT_NEAR(q.colour.b, p.colour.b, 1e-6);
        EXPECT_NEAR(q.range, p.range, 1e-9);
        // Flares belong to their own scenes, so only their presence can be compared, not the
        // pointers.
        EXPECT_EQ(b.loadedLights[i].flare != nullptr, a.loadedLights[i].flare != nullptr);
    }
    EXPECT_EQ(b.lights.size(), 1);  // the flare-only light still lights nothing
    sameKeys(a.camera.keys, a.camera.keyCount, b.camera.keys, b.camera.keyCount);
}

// The LightWave 6 scene of the shared fixtures moves its cube along x.
TEST_F(ConvertTest, NewerLightWaveScene) {
    const std::string input = fixture("assimp/LWS/move_x_oldformat_6.lws");
    // The fixtures may be absent from a checkout; the test is then skipped and not failed.
    if (!std::filesystem::exists(input)) GTEST_SKIP() << "no LightWave fixtures at " << input;
    ASSERT_TRUE(convert(input, out.file("move.lws"))) << error;
    LoadedScene loaded(out.file("move.lws"));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(loaded.scene.loadedObjects.size(), 1u);
    const SceneObject& cube = *loaded.scene.loadedObjects[0].object;
    // Six square faces, each split into two triangles.
    EXPECT_EQ(cube.polygons.size(), 12u);
    ASSERT_GE(cube.keyCount, 2);
    const MotionKey first = (*cube.keys)[0], last = (*cube.keys)[cube.keyCount - 1];
    // Only the size of the move along x is checked, not its direction, and y has to stay level.
    EXPECT_GT(std::fabs(last.x - first.x), 0.5);
    EXPECT_NEAR(last.y, first.y, 1e-6);
    EXPECT_GT(loaded.scene.lastFrame, 1);
}

}  // namespace
}  // namespace converttest
