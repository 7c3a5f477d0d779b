// The glTF scene of examples/import: what a modeller's export looks like before `showreel-tool
// convert` turns it into a scene the show plays. A floor, a box in two materials that turns,
// a pyramid that moves with a small cube parented to it, a camera and a point light, and a
// four-second animation.
#include <cmath>

#include "content.h"
#include "gltf.h"

namespace content {

namespace {

using V3 = std::array<float, 3>;

// One flat face (two triangles, counter-clockwise seen from outside) added to a primitive.
void addQuad(GltfPrimitive& p, V3 a, V3 b, V3 c, V3 d, V3 normal) {
    // Indices count from the vertices already present, so faces can be added one after another to
    // the same primitive.
    const unsigned base = static_cast<unsigned>(p.positions.size());
    // Each face gets four vertices of its own, even where faces meet, because a shared vertex
    // could hold only one normal and the edges would look rounded.
    for (const V3& v : {a, b, c, d}) {
        p.positions.push_back(v);
        p.normals.push_back(normal);
    }
    // The triangles share the diagonal a-c; with base 4 the indices are 4 5 6 and 4 6 7.
    for (unsigned i : {0u, 1u, 2u, 0u, 2u, 3u}) p.indices.push_back(base + i);
}

// The normal comes from the corner order, (b - a) x (c - a), so the corners must run
// counter-clockwise seen from outside. They must not lie on one line, since the length divided by
// would be zero.
void addTriangle(GltfPrimitive& p, V3 a, V3 b, V3 c) {
    const V3 e{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, f{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    V3 n{e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& v : n) v /= length;
    const unsigned base = static_cast<unsigned>(p.positions.size());
    for (const V3& v : {a, b, c}) {
        p.positions.push_back(v);
        p.normals.push_back(n);
    }
    for (unsigned i : {0u, 1u, 2u}) p.indices.push_back(base + i);
}

// A cube of side 2h around the origin: top and bottom in one material, the sides in another.
std::vector<GltfPrimitive> box(float h, int capMaterial, int sideMaterial) {
    // A primitive carries a single material, so two materials take two primitives.
    GltfPrimitive caps, sides;
    caps.material = capMaterial;
    sides.material = sideMaterial;
    addQuad(caps, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    addQuad(caps, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    addQuad(sides, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    addQuad(sides, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    addQuad(sides, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    addQuad(sides, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    if (capMaterial == sideMaterial) {
        sides.positions.insert(sides.positions.end(), caps.positions.begin(), caps.positions.end());
        sides.normals.insert(sides.normals.end(), caps.normals.begin(), caps.normals.end());
        // The sides already hold 4 faces of 4 vertices, so the cap vertices copied behind them
        // start at 16.
        for (unsigned i : caps.indices) sides.indices.push_back(i + 16);
        return {sides};
    }
    return {caps, sides};
}

// A four-sided pyramid standing on y = -h, its tip at y = +h.
GltfPrimitive pyramid(float h, int material) {
    GltfPrimitive p;
    p.material = material;
    const V3 tip{0, h, 0}, a{-h, -h, h}, b{h, -h, h}, c{h, -h, -h}, d{-h, -h, -h};
    // Each side names its base edge and then the tip; for a, b, tip the normal has positive y and
    // z parts, so it faces outwards.
    addTriangle(p, a, b, tip);
    addTriangle(p, b, c, tip);
    addTriangle(p, c, d, tip);
    addTriangle(p, d, a, tip);
    // The base runs through the corners in reverse, d c b a, so that it faces down.
    addQuad(p, d, c, b, a, {0, -1, 0});
    return p;
}

// A quaternion (x, y, z, w) holds half the angle, hence 360 and not 180 in the divisor: 90 degrees
// gives (0, 0.707, 0, 0.707).
std::array<double, 4> turnAboutY(double degrees) {
    const double half = degrees * 3.141592653589793 / 360.0;
    return {0, std::sin(half), 0, std::cos(half)};
}

// Everything is referred to by the index its add call returned, so materials come before meshes,
// meshes before nodes, and a child node before its parent.
GltfDocument exampleScene() {
    GltfDocument doc;
    const int ground = doc.addMaterial("Ground", {0.45, 0.45, 0.45, 1});
    const int red = doc.addMaterial("Red", {0.9, 0.1, 0.1, 1});
    const int gold = doc.addMaterial("Gold", {0.95, 0.7, 0.1, 1});
    const int blue = doc.addMaterial("Blue", {0.1, 0.25, 0.95, 1});
    const int green = doc.addMaterial("Green", {0.1, 0.9, 0.2, 1});

    GltfPrimitive floor;
    floor.material = ground;
    addQuad(floor, {-4, 0, 4}, {4, 0, 4}, {4, 0, -4}, {-4, 0, -4}, {0, 1, 0});
    const int floorMesh = doc.addMesh("Floor", {floor});
    const int boxMesh = doc.addMesh("Box", box(0.6f, gold, red));
    const int pyramidMesh = doc.addMesh("Pyramid", {pyramid(0.6f, blue)});
    const int cubeMesh = doc.addMesh("Cube", box(0.5f, green, green));

    const int floorNode = doc.addNode(GltfNode::at("Floor").withMesh(floorMesh));
    const int spinner = doc.addNode(GltfNode::at("Spinner", {-1.6, 0.8, 0}).withMesh(boxMesh));
    // The scale halves the unit cube. Its position is relative to Mover, so it starts at height
    // 0.8 + 1.2 = 2.
    const int moon = doc.addNode(GltfNode::at("Moon", {0, 1.2, 0}).withMesh(cubeMesh).withScale({0.5, 0.5, 0.5}));
    const int mover = doc.addNode(GltfNode::at("Mover", {1.6, 0.8, 0}).withMesh(pyramidMesh).withChildren({moon}));
    // From height 2.5 and 7 units away, a drop of 1.7 aims at height 0.8, where the box and
    // pyramid stand. The negative turn about x, about 13.7 degrees, points the camera down.
    const double tilt = -std::atan2(1.7, 7.0);
    const int camera = doc.addNode(GltfNode::at("Camera", {0, 2.5, 7})
                                       .withCamera(doc.addCamera("Lens", 0.8, 4.0 / 3.0, 0.1, 100))
                                       .withRotation({std::sin(tilt / 2), 0, 0, std::cos(tilt / 2)}));
    const int lamp = doc.addNode(
        GltfNode::at("Lamp", {2, 4, 5}).withLight(doc.addPointLight("Lamp", {1, 0.95, 0.9}, 1, 30)));
    // Moon is not a root, because it is reached through Mover.
    doc.setRoots({floorNode, spinner, mover, camera, lamp});

    // A full turn needs the quarter steps: keys at 0 and 360 degrees alone describe the same
    // orientation and nothing would turn.
    GltfChannel spin{spinner, "rotation", {0, 1, 2, 3, 4}, {}};
    for (int k = 0; k <= 4; ++k) {
        const auto q = turnAboutY(90.0 * k);
        spin.values.push_back({float(q[0]), float(q[1]), float(q[2]), float(q[3])});
    }
    doc.addChannel(spin);
    // The values replace the node's own translation, so they repeat its x and y. The last key
    // equals the first, so the motion ends where it began.
    doc.addChannel({mover, "translation", {0, 2, 4}, {{1.6f, 0.8f, 0}, {1.6f, 0.8f, -1.5f}, {1.6f, 0.8f, 0}}});
    return doc;
}

}  // namespace

bool writeImportExample(const std::string& root) {
    GltfDocument doc = exampleScene();
    // The name passed here is that of the binary file written below; change both together.
    const std::string text = doc.finish("scene.bin", "Show");
    bool ok = writeFile(assetPath(root, "import\\scene.gltf"), text);
    return writeFile(assetPath(root, "import\\scene.bin"), doc.binary()) && ok;
}

}  // namespace content
