// The first scene: a railway station at night. A long platform with pillars, lamps of three
// colours hanging from the ceiling, a glass shelter, a lit poster, a slowly turning globe,
// rails in the dark beside the platform and a train lamp passing along them, all in fog.
// The camera walks down the platform in about 45 scene frames.
#include <cmath>

#include "content.h"
#include "scene_building.h"

namespace content {

namespace {

const int kPillarRows = 6;

Mesh platform() {
    Mesh floor = grid({-4, 0, -8}, {8, 0, 0}, {0, 0, 64}, 8, 64, {0, 1, 0});
    floor.surface = mapped(plain("PlatformTiles", 255, 255, 255), "Planar Image Map", "3d\\maps\\tiles.jpg",
                           kAxisY, {2, 2, 2});
    return floor;
}

// The two long walls, in small square tiles.
Mesh walls() {
    Mesh m = grid({-4, 0, -8}, {0, 5, 0}, {0, 0, 64}, 3, 32, {1, 0, 0});           // back wall
    m.append(grid({11, -1.3, -8}, {0, 6.3, 0}, {0, 0, 64}, 3, 32, {-1, 0, 0}));  // far wall
    m.surface = mapped(plain("WallTiles", 200, 205, 215), "Planar Image Map", "3d\\maps\\tiles.jpg", kAxisX,
                       {2, 2, 2});
    return m;
}

// Ceiling, platform edge and the bed of the track.
Mesh shell() {
    Mesh m = grid({-4, 5, -8}, {15, 0, 0}, {0, 0, 64}, 6, 32, {0, -1, 0});        // ceiling
    m.append(grid({4, -1.3, -8}, {0, 1.3, 0}, {0, 0, 64}, 1, 32, {1, 0, 0}));     // platform edge
    m.append(grid({4, -1.3, -8}, {7, 0, 0}, {0, 0, 64}, 4, 32, {0, 1, 0}));       // track bed
    m.surface = plain("StationShell", 150, 146, 140);
    return m;
}

Mesh pillars() {
    Mesh m;
    for (int i = 0; i < kPillarRows; ++i)
        for (double x : {-2.4, 2.4}) m.append(box({x, 2.5, 10.0 * i}, {0.7, 5, 0.7}, 2));
    m.surface = mapped(plain("Concrete", 255, 255, 255), "Cubic Image Map", "3d\\maps\\concrete.jpg", kAxisZ,
                       {1, 1, 1});
    return m;
}

Mesh lampHousings() {
    Mesh m;
    for (int i = 0; i < 5; ++i) m.append(box({0, 4.75, 5.0 + 10.0 * i}, {1.6, 0.2, 0.5}));
    for (int i = 0; i < 3; ++i) m.append(box({-3, 0.45, 8.0 + 14.0 * i}, {0.6, 0.25, 2.6}));  // benches
    m.surface = plain("Fittings", 120, 124, 132);
    return m;
}

Mesh shelter() {
    Mesh m = grid({-3.2, 0.1, 17}, {0, 2.6, 0}, {0, 0, 6}, 2, 4, {1, 0, 0});
    m.append(grid({-3.2, 2.7, 17}, {1.4, 0, 0}, {0, 0, 6}, 2, 4, {0, 1, 0}));
    m.surface = plain("Glass", 110, 170, 200, kFlagDoubleSided, 160);
    return m;
}

Mesh poster() {
    // The planar map is centred on the origin and repeats: the panel sits exactly on one
    // repeat of it (u from 4 to 5, v from -1 to 0), so the whole poster shows once.
    const double width = 3.3 * 1.0201, height = 2.2 * 1.0201;
    Mesh m = grid({-3.95, height / 2, width * 3.5}, {0, height, 0}, {0, 0, width}, 2, 3, {1, 0, 0});
    m.surface = mapped(plain("Poster", 255, 255, 255, 0, 64), "Planar Image Map", "3d\\maps\\poster.jpg", kAxisX,
                       {1, 2.2, 3.3});
    return m;
}

Mesh neonStrips() {
    Mesh m;
    for (int i = 0; i < 6; ++i) m.append(box({-3.9, 4.2, 10.0 * i}, {0.08, 0.08, 6}));
    m.surface = plain("Neon", 255, 80, 160, 0, 128);
    return m;
}

Mesh globeModel() {
    Mesh m = sphere({0, 0, 0}, 0.9, 24, 12);
    m.surface = mapped(plain("Globe", 255, 255, 255, kFlagSmoothing), "Spherical Image Map", "3d\\maps\\globe.jpg",
                       64, {1, 1, 1});
    return m;
}

Mesh rails() {
    Mesh m;
    for (double x : {6.8, 8.2}) m.append(wireLine({x, -1.0, -8}, {x, -1.0, 56}, 32));
    for (double x : {7.5}) m.append(wireLine({x, 4.5, -8}, {x, 4.5, 56}, 16));  // overhead wire
    for (int i = 0; i < 64; ++i) {
        double z = -8 + i;
        m.append(wireLine({6.4, -1.15, z}, {8.6, -1.15, z}, 1));  // sleepers
    }
    m.surface = plain("Rails", 210, 220, 235, kFlagOutline);
    return m;
}

// The camera walks down the platform, weaving a little; halfway it looks over the track as
// the train lamp passes, then turns back to the globe at the far end.
std::vector<Key> cameraWalk() {
    return sampled(0, 48, 4, [](Key& k) {
        double t = k.frame / 48.0;
        Vec eye{0.7 * std::sin(t * kPi * 1.5), 1.75 + 0.12 * std::sin(t * kPi * 3), -6 + 44 * t};
        Vec look{eye.x + 4.5 * std::sin(t * kPi), 1.4 + 0.8 * t, eye.z + 12};
        k.position = eye;
        aimAt(k, eye, look);
        k.bank = 2.5 * std::sin(t * kPi * 2);
    });
}

}  // namespace

bool writeStationScene(const std::string& root) {
    SceneDescription scene;
    scene.lastFrame = 60;
    scene.ambientRed = 90;
    scene.ambientGreen = 105;
    scene.ambientBlue = 150;
    scene.ambientIntensity = 0.32;
    scene.fog = true;
    scene.fogMaxDistance = 34;
    scene.fogRed = 10;
    scene.fogGreen = 14;
    scene.fogBlue = 32;
    scene.zoomFactor = 3.0;

    bool ok = addObject(root, scene, "3d\\station\\platform.lwo", platform(), still());
    ok = addObject(root, scene, "3d\\station\\walls.lwo", walls(), still()) && ok;
    ok = addObject(root, scene, "3d\\station\\shell.lwo", shell(), still()) && ok;
    ok = addObject(root, scene, "3d\\station\\pillars.lwo", pillars(), still()) && ok;
    ok = addObject(root, scene, "3d\\station\\fittings.lwo", lampHousings(), still()) && ok;
    ok = addObject(root, scene, "3d\\station\\shelter.lwo", shelter(), still()) && ok;
    ok = addObject(root, scene, "3d\\station\\poster.lwo", poster(), still()) && ok;
    ok = addObject(root, scene, "3d\\station\\neon.lwo", neonStrips(), still()) && ok;
    ok = addObject(root, scene, "3d\\station\\rails.lwo", rails(), still()) && ok;
    ok = addObject(root, scene, "3d\\station\\globe.lwo", globeModel(), sampled(0, 48, 6, [](Key& k) {
                       k.position = {-0.6, 3.0, 44};
                       k.heading = k.frame * 7.5;
                       k.pitch = 8 * std::sin(k.frame / 48 * kPi * 2);
                       k.bank = 12;
                   })) && ok;

    // Ceiling lamps: amber, cyan and rose, each lighting a pool of the platform.
    const unsigned colours[5][3] = {{255, 170, 80}, {90, 200, 255}, {255, 90, 150}, {255, 170, 80}, {90, 200, 255}};
    for (int i = 0; i < 5; ++i) {
        SceneLight lamp;
        lamp.name = "Lamp " + std::to_string(i + 1);
        Key k;
        k.position = {0, 4.3, 5.0 + 10.0 * i};
        lamp.keys = {k};
        lamp.red = colours[i][0];
        lamp.green = colours[i][1];
        lamp.blue = colours[i][2];
        lamp.intensity = 1.6;
        lamp.range = 30;
        lamp.flare = (i % 2 == 0) ? 0.3 : 0.22;
        scene.lights.push_back(lamp);
    }
    // A swinging work lamp by the poster.
    SceneLight swing;
    swing.name = "Work lamp";
    swing.keys = sampled(0, 48, 3, [](Key& k) {
        k.position = {-2.2 + 0.5 * std::sin(k.frame / 48 * kPi * 4), 3.0, 13 + 0.8 * std::cos(k.frame / 48 * kPi * 4)};
    });
    swing.red = 255;
    swing.green = 240;
    swing.blue = 200;
    swing.intensity = 0.8;
    swing.range = 12;
    scene.lights.push_back(swing);
    // The lamp of a train that never stops, passing along the track towards the camera.
    SceneLight train;
    train.name = "Train lamp";
    train.keys = sampled(0, 48, 4, [](Key& k) { k.position = {7.5, -0.2, 70 - 1.9 * k.frame}; });
    train.red = 255;
    train.green = 250;
    train.blue = 235;
    train.intensity = 1.0;
    train.range = 20;
    train.flare = 0.45;
    scene.lights.push_back(train);

    scene.cameraKeys = cameraWalk();
    ok = writeFile(assetPath(root, "3d\\station.lws"), encodeLwsc(scene)) && ok;
    return ok;
}

}  // namespace content
