// Per-vertex lighting: cosine, range falloff and cut-off, clamping.
#include <gtest/gtest.h>

#include "geometry/scene_object.h"

namespace {

// Sets the camera-space position directly, so no camera or transformation is needed before
// lighting a vertex.
Light makeLight(Vec3 cameraPosition, Colour colour, double range) {
    Light light;
    light.cameraPosition = cameraPosition;
    light.colour = colour;
    light.range = range;
    return light;
}

void expectColour(const Colour& actual, const Colour& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-12);
    EXPECT_NEAR(actual.g, expected.g, 1e-12);
    EXPECT_NEAR(actual.b, expected.b, 1e-12);
}

TEST(LightVertex, CosineRangeAndCutOff) {
    struct Case {
        const char* name;
        Vec3 lightAt;
        double range;
        Vec3 normal;
        // Lighting adds to the colour passed in, so the starting value shows both what is added
        // and whether the sum is clamped.
        Colour start;
        Colour expected;
    };
    const Colour half{0.5, 0.25, 0.125};
    // With a range, the factor is range / 10 / distance: 1 at 100, 0.1 at 1000 and 0.05 at 2000,
    // the last distance that still adds light. A range of 0 means no falloff. The normal's length
    // does not matter: (0, 0, 5) with the light at 60 degrees gives a cosine of 0.5. Light from
    // behind returns before the clamp, so channels above 1 survive, whereas a cosine of 0 still
    // clamps.
    const Case cases[] = {
        {"no range, head-on, near", {0, 0, 10}, 0, {0, 0, 1}, {}, half},
        {"no range, head-on, far", {0, 0, 1e6}, 0, {0, 0, 1}, {}, half},
        {"no range, 60 degrees", {0, std::sqrt(3.0), 1}, 0, {0, 0, 5}, {}, {0.25, 0.125, 0.0625}},
        {"range 1000 at 100", {0, 0, 100}, 1000, {0, 0, 1}, {}, half},
        {"range 1000 at 1000", {0, 0, 1000}, 1000, {0, 0, 1}, {}, {0.05, 0.025, 0.0125}},
        {"range 1000 at 2000", {0, 0, 2000}, 1000, {0, 0, 1}, {}, {0.025, 0.0125, 0.00625}},
        {"range 1000 past 2000", {0, 0, 2000.001}, 1000, {0, 0, 1}, {0.1, 2, 0}, {0.1, 2, 0}},
        {"range 1000 at 10 (factor 10)", {0, 0, 10}, 1000, {0, 0, 1}, {}, {1, 1, 1}},
        {"facing away keeps channels above 1", {0, 0, -10}, 0, {0, 0, 1}, {1.5, 0.2, 3},
         {1.5, 0.2, 3}},
        {"zero normal adds nothing but clamps", {0, 0, 10}, 0, {0, 0, 0}, {1.5, 0.2, 3},
         {1, 0.2, 1}},
        {"light on the vertex adds nothing but clamps", {0, 0, 0}, 0, {0, 0, 1}, {1.5, 0, 0},
         {1, 0, 0}},
    };
    SceneObject object;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Light light = makeLight(c.lightAt, half, c.range);
        // A copy, because lightVertex changes the colour in place.
        Colour colour = c.start;
        object.lightVertex({0, 0, 0}, colour, c.normal, light);
        expectColour(colour, c.expected);
    }
}

TEST(LightVertex, UsesTheVertexPositionInCameraSpace) {
    SceneObject object;
    // Measured from the camera instead of the vertex, the distance would be about 320 and the
    // light would not lie along the normal, so a missing subtraction shows in the result.
    const Light light = makeLight({100, 50, 300}, {1, 1, 1}, 1000);
    Colour colour;
    // Distance 200 along +x from the vertex: factor (1 / 200) * 100 = 0.5.
    object.lightVertex({-100, 50, 300}, colour, {1, 0, 0}, light);
    expectColour(colour, {0.5, 0.5, 0.5});
}

TEST(LightVertex, TwoLightsClampAtFullIntensity) {
    SceneObject object;
    // Neither light has a range, so each adds its full 0.8 despite the different distances. The
    // sum of 1.6 is cut to 1.
    const Light a = makeLight({0, 0, 10}, {0.8, 0.8, 0.8}, 0);
    const Light b = makeLight({0, 0, 20}, {0.8, 0.8, 0.8}, 0);
    Colour colour;
    object.lightVertex({0, 0, 0}, colour, {0, 0, 1}, a);
    object.lightVertex({0, 0, 0}, colour, {0, 0, 1}, b);
    expectColour(colour, {1, 1, 1});
}

TEST(LightVertexNoNormal, DistanceAloneDecides) {
    SceneObject object;
    Colour colour;
    // Behind the surface and with a zero normal: the normal plays no part.
    object.lightVertexNoNormal({0, 0, 0}, colour, {0, 0, 0},
                               makeLight({0, 0, -500}, {1, 0.5, 0}, 1000));
    // 1000 / 10 / 500 = 0.2 of the light's colour, although the light is behind the vertex.
    expectColour(colour, {0.2, 0.1, 0});
    Colour far{0.3, 0.3, 0.3};
    object.lightVertexNoNormal({0, 0, 0}, far, {0, 0, 1},
                               makeLight({0, 0, 2001}, {1, 1, 1}, 1000));
    // 2001 is past twice the range, so the starting colour is left as it was.
    expectColour(far, {0.3, 0.3, 0.3});
    Colour unranged;
    object.lightVertexNoNormal({0, 0, 0}, unranged, {0, 0, 1},
                               makeLight({0, 9e5, 0}, {0.7, 2, 0}, 0));
    // Without a range even a distance of 900000 gives the full colour, and the green value of 2 is
    // clamped to 1.
    expectColour(unranged, {0.7, 1, 0});
}

// An object whose lighting does nothing, as a lens flare's does.
class UnlitObject : public SceneObject {
public:
    // Leaves the colour untouched, so any change after lightAll would mean that the override was
    // bypassed.
    void lightVertex(const Vec3&, Colour&, const Vec3&, const Light&) override {}
};

TEST(LightAll, LightsEveryVertexWithItsOwnNormalThroughTheOverride) {
    const Light light = makeLight({0, 0, 10}, {0.5, 0.5, 0.5}, 0);
    SceneObject object;
    object.resizeVertexArrays(3);
    // One normal towards the light, one away from it and one of zero length. Only the first vertex
    // may gain light, which shows that each vertex is lit with its own normal.
    object.normals = {{0, 0, 1}, {0, 0, -1}, {0, 0, 0}};
    object.setColours({0.1, 0.2, 0.3});
    object.lightAll(light);
    expectColour(object.colours[0], {0.6, 0.7, 0.8});
    expectColour(object.colours[1], {0.1, 0.2, 0.3});
    expectColour(object.colours[2], {0.1, 0.2, 0.3});
    object.clearColours();
    for (const Colour& colour : object.colours) expectColour(colour, {0, 0, 0});

    // lightAll is inherited unchanged here, so the colours can stay as they are only if it calls
    // lightVertex virtually.
    UnlitObject unlit;
    unlit.resizeVertexArrays(2);
    unlit.normals = {{0, 0, 1}, {0, 0, 1}};
    unlit.setColours({0.25, 0.25, 0.25});
    unlit.lightAll(light);
    for (const Colour& colour : unlit.colours) expectColour(colour, {0.25, 0.25, 0.25});
}

}  // namespace
