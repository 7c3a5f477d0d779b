// The second scene: abstract forms turning in the dark. A smooth ring at the centre, a
// textured planet, glass crystals with glowing edges, a cage of lines, a halo of light and a
// circle of small cubes, lit by three coloured lights that orbit them. The animation loops
// every 600 scene frames (30 seconds at one scene frame per tick).
#include <cmath>

#include "content.h"
#include "scene_building.h"

namespace content {

namespace {

const int kLoop = 600;

// Degrees turned by a frame: turn(150, 2) is 180. Whole numbers of turns end the loop in the pose
// it began with.
double turn(double frame, double turns) { return 360.0 * turns * frame / kLoop; }
// The phase is a fraction of a cycle, not an angle, so wave(0, 3, 0.25) is 1. Cycles have to be
// whole numbers, or the motion jumps where the loop restarts.
double wave(double frame, double cycles, double phase = 0) {
    return std::sin(2 * kPi * (cycles * frame / kLoop + phase));
}

// The callbacks work out the whole pose from k.frame alone, so a key does not depend on the one
// before it.
std::vector<Key> loopKeys(const std::function<void(Key&)>& at) { return sampled(0, kLoop, 25, at); }

Mesh ring() {
    Mesh m = torus({0, 0, 0}, 2.1, 0.62, 40, 16);
    m.surface = plain("Ring", 235, 225, 210, kFlagSmoothing);
    return m;
}

Mesh planet() {
    Mesh m = sphere({0, 0, 0}, 1.1, 24, 14);
    m.surface = mapped(plain("Planet", 255, 255, 255, kFlagSmoothing), "Spherical Image Map",
                       "3d\\maps\\planet.jpg", 1, {1, 1, 1});
    return m;
}

Mesh glassCrystal(const std::string& name, unsigned r, unsigned g, unsigned b) {
    Mesh m = crystal({0, 0, 0}, 0.9, 1.6);
    m.surface = plain(name, r, g, b, kFlagOutline, 128);
    return m;
}

Mesh markedCrystal() {
    Mesh m = crystal({0, 0, 0}, 1.0, 1.3);
    m.surface = mapped(plain("MarbleCrystal", 255, 255, 255, kFlagOutline | kFlagSmoothing, 100), "Planar Image Map",
                       "3d\\maps\\marble.jpg", kAxisZ, {2, 2, 2});
    return m;
}

Mesh cage() {
    Mesh m = wireGlobe({0, 0, 0}, 6.5, 16, 7, 24);
    m.surface = plain("Cage", 120, 150, 255, kFlagOutline);
    return m;
}

Mesh halo() {
    Mesh m = torus({0, 0, 0}, 4.2, 0.12, 48, 6);
    // Both rings share one mesh, so they take the same surface and pulse together.
    m.append(torus({0, 0, 0}, 4.6, 0.05, 48, 4));
    m.surface = mapped(plain("Halo", 255, 255, 255, 0, 180), "Cubic Image Map", "3d\\maps\\energy.jpg", kAxisY,
                       {1.5, 1.5, 1.5});
    return m;
}

Mesh cubeCircle() {
    Mesh m;
    for (int i = 0; i < 10; ++i) {
        // Ten cubes stand 36 degrees apart, and the 3 * a term lifts them in three waves around
        // the circle. Cube 1 is at height 0.5 * sin(108 degrees), about 0.48.
        double a = 2 * kPi * i / 10;
        m.append(box({5.2 * std::sin(a), 0.5 * std::sin(3 * a), 5.2 * std::cos(a)}, {0.55, 0.55, 0.55}));
    }
    m.surface = plain("Cubes", 240, 240, 250);
    return m;
}

Mesh monoliths() {
    Mesh m;
    for (int i = 0; i < 4; ++i) {
        // The half step puts the blocks on the diagonals, at 45, 135, 225 and 315 degrees; the
        // first has x and z of about 6.36.
        double a = 2 * kPi * (i + 0.5) / 4;
        m.append(box({9 * std::sin(a), -1.5, 9 * std::cos(a)}, {0.9, 4.5, 0.9}, 2));
    }
    m.surface = mapped(plain("Monolith", 255, 255, 255), "Cubic Image Map", "3d\\maps\\marble.jpg", kAxisZ,
                       {1, 1, 1});
    return m;
}

// A negative number of turns orbits the other way. The phase shifts both the starting angle and
// the bobbing, which swings 2.5 above and below height twice per loop; a height of 2 gives -0.5 to
// 4.5.
SceneLight orbitingLight(const std::string& name, unsigned r, unsigned g, unsigned b, double radius,
                         double turns, double phase, double height) {
    SceneLight light;
    light.name = name;
    light.red = r;
    light.green = g;
    light.blue = b;
    light.intensity = 1.0;
    light.keys = loopKeys([=](Key& k) {
        double a = 2 * kPi * (turns * k.frame / kLoop + phase);
        k.position = {radius * std::sin(a), height + 2.5 * wave(k.frame, 2, phase), radius * std::cos(a)};
    });
    return light;
}

}  // namespace

// Objects, lights and camera are gathered in one description, and the scene file is encoded from
// it at the end. A failure is remembered in ok while the remaining files are still attempted.
bool writeFormsScene(const std::string& root) {
    SceneDescription scene;
    scene.lastFrame = kLoop;
    scene.ambientRed = 60;
    scene.ambientGreen = 50;
    scene.ambientBlue = 90;
    scene.ambientIntensity = 0.35;
    scene.zoomFactor = 3.2;

    bool ok = addObject(root, scene, "3d\\forms\\ring.lwo", ring(), loopKeys([](Key& k) {
                            k.heading = turn(k.frame, 2);
                            // The pitch swings between -15 and 55 degrees.
                            k.pitch = 35 * wave(k.frame, 1) + 20;
                            k.bank = 25 * wave(k.frame, 3, 0.25);
                        }));
    // The call stands before && ok, so this object is still written after an earlier one failed.
    ok = addObject(root, scene, "3d\\forms\\planet.lwo", planet(), loopKeys([](Key& k) {
             k.position = {0, 0.3 * wave(k.frame, 4), 0};
             k.heading = -turn(k.frame, 3);
             k.bank = 23;
         })) && ok;
    // The three arrays run in parallel: index i picks the file name, tint and surface name of one
    // crystal.
    const char* names[3] = {"crystal-a", "crystal-b", "crystal-c"};
    const unsigned tints[3][3] = {{120, 220, 255}, {255, 120, 220}, {255, 210, 110}};
    const char* surfaceNames[3] = {"IceCrystal", "RoseCrystal", "AmberCrystal"};
    for (int i = 0; i < 3; ++i) {
        ok = addObject(root, scene, std::string("3d\\forms\\") + names[i] + ".lwo",
                       glassCrystal(surfaceNames[i], tints[i][0], tints[i][1], tints[i][2]), loopKeys([i](Key& k) {
                           // Dividing by 3.0 keeps the fraction and spaces the crystals a third of
                           // a circle apart. Crystal 1 starts at 120 degrees, with x about 3.12
                           // and z at -1.8.
                           double a = 2 * kPi * (k.frame / kLoop + i / 3.0);
                           k.position = {3.6 * std::sin(a), 1.2 * wave(k.frame, 3, i / 3.0), 3.6 * std::cos(a)};
                           // The crystals make 4, 5 and 6 turns, so they spin at different speeds
                           // yet all close the loop.
                           k.heading = turn(k.frame, 4 + i);
                           k.pitch = turn(k.frame, 2);
                       })) && ok;
    }
    ok = addObject(root, scene, "3d\\forms\\marked-crystal.lwo", markedCrystal(), loopKeys([](Key& k) {
             k.position = {0, 3.4 + 0.4 * wave(k.frame, 2), 0};
             k.heading = -turn(k.frame, 5);
         })) && ok;
    ok = addObject(root, scene, "3d\\forms\\cage.lwo", cage(), loopKeys([](Key& k) {
             k.heading = turn(k.frame, 1);
             k.bank = 15 * wave(k.frame, 1);
         })) && ok;
    ok = addObject(root, scene, "3d\\forms\\halo.lwo", halo(), loopKeys([](Key& k) {
             k.pitch = 20 * wave(k.frame, 1, 0.5);
             k.heading = -turn(k.frame, 2);
             // The scale runs between 0.92 and 1.08, the same on each axis, six times per loop.
             double pulse = 1 + 0.08 * wave(k.frame, 6);
             k.scale = {pulse, pulse, pulse};
         })) && ok;
    ok = addObject(root, scene, "3d\\forms\\cubes.lwo", cubeCircle(), loopKeys([](Key& k) {
             k.heading = -turn(k.frame, 3);
             k.position = {0, 0.6 * wave(k.frame, 2, 0.1), 0};
         })) && ok;
    ok = addObject(root, scene, "3d\\forms\\monoliths.lwo", monoliths(), loopKeys([](Key& k) {
             k.heading = turn(k.frame, 1);
         })) && ok;

    // The lights make 2, -3 and 1 turns and start about a third of a circle apart. Keep the turns
    // whole, or a light jumps at the loop point.
    scene.lights.push_back(orbitingLight("Magenta", 255, 60, 200, 7, 2, 0.0, 2));
    scene.lights.push_back(orbitingLight("Cyan", 40, 210, 255, 6, -3, 0.33, -1));
    // Kept in a variable because its range and intensity have to be changed before the copy goes
    // into the scene.
    SceneLight amber = orbitingLight("Amber", 255, 180, 60, 5, 1, 0.66, 3);
    amber.range = 40;
    amber.intensity = 1.4;
    scene.lights.push_back(amber);

    scene.cameraKeys = loopKeys([](Key& k) {
        // The camera circles once per loop, starting 0.3 radians round, at a distance between 11
        // and 17. At frame 0 the distance is 14, which puts the eye near (4.14, 3.33, -13.37).
        double a = 2 * kPi * (k.frame / kLoop) + 0.3;
        double distance = 14 + 3 * wave(k.frame, 2);
        Vec eye{distance * std::sin(a), 3.5 * wave(k.frame, 3, 0.2), -distance * std::cos(a)};
        k.position = eye;
        // The heading in k may be a whole turn away from that of the neighbouring keys. The loops
        // below bring it within 180 degrees of the expected heading, which falls steadily from
        // about -17 at frame 0 to -377 at frame 600, so interpolation does not swing the camera
        // round the long way.
        aimAt(k, eye, {0, 0.3, 0});
        // Keep the heading continuous across the loop instead of jumping by 360 degrees.
        double expected = -(360 * k.frame / kLoop + 0.3 * 57.29577951308232);
        while (k.heading - expected > 180) k.heading -= 360;
        while (k.heading - expected < -180) k.heading += 360;
        k.bank = 6 * wave(k.frame, 2, 0.4);
    });
    // This has to stay last, since the encoder takes the scene as it stands at the call. The file
    // is written even if an object failed, but the result is then still false.
    ok = writeFile(assetPath(root, "3d\\forms.lws"), encodeLwsc(scene)) && ok;
    return ok;
}

}  // namespace content
