// Motion evaluation: key selection, the Newton polynomials, holding, and bad frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assets/motion.h"

namespace {

// Only x and frame are set; the other channels keep MotionKey's defaults. Keys stay in the order
// given, unsorted and unchecked, so a test can pass repeated or decreasing frames.
MotionKeyArray keysX(std::initializer_list<std::pair<double, double>> frameAndX) {
    auto keys = std::make_shared<std::vector<MotionKey>>();
    for (auto [frame, x] : frameAndX) {
        MotionKey k;
        k.x = x;
        k.frame = frame;
        keys->push_back(k);
    }
    return keys;
}

// A value no case can produce, so finding it afterwards proves nothing was written. Zero would not
// do, since a key at x = 0 evaluates to it.
constexpr double kUntouched = -12345.0;

// The result is in scene units, 100 times the key's x: a key of 1 reads back as 100.
double xAt(const MotionKeyArray& keys, double time) {
    SceneObject object;
    object.position.x = kUntouched;
    evaluateMotion(keys, static_cast<int32_t>(keys->size()), time, object);
    return object.position.x;
}

}  // namespace

TEST(Motion, InterpolatesThroughNeighbouringKeys) {
    struct Case {
        const char* motion;
        MotionKeyArray keys;
        double time;
        double x;
    };
    const auto one = keysX({{0, 1}});
    const auto two = keysX({{0, 0}, {10, 1}});
    // At 5 the quadratic gives 0.5 + 5(5 - 10)(-0.01) = 0.75, hence 75 where a straight line would
    // give 50.
    const auto three = keysX({{0, 0}, {10, 1}, {20, 0}});
    const auto four = keysX({{0, 0}, {10, 1}, {20, 1}, {30, 0}});
    const auto late = keysX({{10, 1}, {20, 2}});
    // Cubic through (0,0) (10,1) (20,1) (30,0) at 15: -t(t-30)/... evaluated by hand: 1.125.
    // Quadratic through keys 1, 2, 3 at 25: 1 + 0 + (25-10)(25-20)(-0.1/20)... = 0.625.
    const Case cases[] = {
        {"one key", one, 0, 100},        {"one key, later", one, 50, 100},
        {"two keys, linear", two, 5, 50}, {"two keys, on the key", two, 10, 100},
        {"two keys, held", two, 12, 100}, {"three keys, first half", three, 5, 75},
        {"three keys, second half", three, 15, 75}, {"four keys, middle (cubic)", four, 15, 112.5},
        {"four keys, last (quadratic)", four, 25, 62.5}, {"four keys, first (quadratic)", four, 5, 62.5},
        {"before the first key", late, 5, kUntouched},
    };
    for (const Case& c : cases) EXPECT_NEAR(xAt(c.keys, c.time), c.x, 1e-9) << c.motion;
}

TEST(Motion, ExactKeysAndAllChannels) {
    auto keys = std::make_shared<std::vector<MotionKey>>();
    // Values run x, y, z, heading, pitch, bank, the three scales, then the frame last.
    keys->push_back({1, 2, 3, 350, 10, 20, 1, 2, 3, 0});
    keys->push_back({0.1, 0.2, 0.3, 10, 30, 40, 3, 4, 5, 10});
    keys->push_back({0.7, 0.9, 1.3, 20, 50, 60, 5, 6, 7, 17});
    Light light;
    evaluateMotion(keys, 3, 10, light);
    // Exactly the key: no rounding from a polynomial.
    EXPECT_EQ(light.position.x, 0.1 * 100);
    EXPECT_EQ(light.position.z, 0.3 * 100);
    EXPECT_EQ(light.heading, 10);
    EXPECT_EQ(light.pitch, 30);
    EXPECT_EQ(light.bank, 40);
    EXPECT_EQ(light.scale.y, 4);

    // Heading 350 to 10 turns back through 180.
    Camera camera;
    // A count of 2 hides the third key, so the halfway value is a plain mean: (350 + 10) / 2 =
    // 180.
    evaluateMotion(keys, 2, 5, camera);
    EXPECT_DOUBLE_EQ(camera.heading, 180);
    EXPECT_DOUBLE_EQ(camera.position.y, 110);  // (2 + 0.2) / 2 x 100
    EXPECT_DOUBLE_EQ(camera.scale.z, 4);

    // A key count beyond the array is limited to it; no keys writes nothing.
    SceneObject object;
    // Time 100 lies past the last frame, 17, so the third key is held: 0.7 x 100 = 70.
    evaluateMotion(keys, 99, 100, object);
    EXPECT_DOUBLE_EQ(object.position.x, 70);
    object.position.x = 5;
    evaluateMotion(nullptr, 3, 1, object);
    evaluateMotion(keys, 0, 1, object);
    EXPECT_EQ(object.position.x, 5);
}

TEST(Motion, RepeatedOrDecreasingFramesHoldTheEarlierKey) {
    struct Case {
        const char* motion;
        MotionKeyArray keys;
        double time;
        double x;
    };
    // In each case a gap among the keys around the time is zero or negative, and a zero gap would
    // be a divisor in the polynomial. In the last case the key held is the second one on frame 10,
    // so x is 500, not 100.
    const Case cases[] = {
        {"two keys on one frame, quadratic", keysX({{0, 0}, {10, 1}, {10, 5}}), 5, 0},
        {"equal frames ahead, cubic", keysX({{0, 0}, {10, 1}, {20, 2}, {20, 3}, {30, 4}}), 15, 100},
        {"decreasing frames", keysX({{0, 0}, {10, 1}, {0, 2}}), 5, 0},
        {"after a repeated frame", keysX({{0, 0}, {10, 1}, {10, 5}, {20, 2}}), 15, 500},
    };
    for (const Case& c : cases) {
        const double x = xAt(c.keys, c.time);
        EXPECT_TRUE(std::isfinite(x)) << c.motion;
        EXPECT_DOUBLE_EQ(x, c.x) << c.motion;
    }
}
