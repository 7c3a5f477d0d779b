#pragma once
// glTF 2.0 files as a modeller exports them: a JSON document (.gltf) with one binary buffer
// (.bin) beside it. Meshes, materials, a node hierarchy, a perspective camera, point lights
// (KHR_lights_punctual) and linear animation channels; coordinates right-handed, +Y up,
// metres, as glTF has them.

#include <array>
#include <string>
#include <vector>

#include "bytes.h"

namespace content {

struct GltfPrimitive {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;  // one per position
    std::vector<unsigned> indices;              // triangles, counter-clockwise from the front
    int material = 0;
};

struct GltfNode {
    // A node named name at translation, holding nothing yet.
    static GltfNode at(const std::string& name, std::array<double, 3> translation = {0, 0, 0}) {
        GltfNode node;
        node.name = name;
        node.translation = translation;
        return node;
    }
    GltfNode& withMesh(int index) { mesh = index; return *this; }
    GltfNode& withCamera(int index) { camera = index; return *this; }
    GltfNode& withLight(int index) { light = index; return *this; }
    GltfNode& withRotation(std::array<double, 4> quaternion) { rotation = quaternion; return *this; }
    GltfNode& withScale(std::array<double, 3> factors) { scale = factors; return *this; }
    GltfNode& withChildren(std::vector<int> nodes) { children = std::move(nodes); return *this; }

    std::string name;
    int mesh = -1;
    int camera = -1;
    int light = -1;
    std::array<double, 3> translation{0, 0, 0};
    std::array<double, 4> rotation{0, 0, 0, 1};  // quaternion x, y, z, w
    std::array<double, 3> scale{1, 1, 1};
    std::vector<int> children;
};

// One animated property of a node, linear between its keys.
struct GltfChannel {
    int node = 0;
    std::string path;                         // "translation", "rotation" or "scale"
    std::vector<float> times;                 // seconds
    std::vector<std::vector<float>> values;   // 3 or 4 numbers per key
};

class GltfDocument {
public:
    int addMaterial(const std::string& name, std::array<double, 4> baseColour);
    int addMesh(const std::string& name, std::vector<GltfPrimitive> primitives);
    int addNode(GltfNode node);
    // A perspective camera; yfov in radians.
    int addCamera(const std::string& name, double yfov, double aspectRatio, double znear, double zfar);
    // range: how far the light reaches, or 0 for no range (it reaches everywhere).
    int addPointLight(const std::string& name, std::array<double, 3> colour, double intensity, double range);
    void addChannel(GltfChannel channel) { channels_.push_back(std::move(channel)); }
    // The nodes at the root of the one scene.
    void setRoots(std::vector<int> roots) { roots_ = std::move(roots); }

    // Adds the animation data to the buffer and returns the JSON text, naming binaryName as
    // its buffer; called once, after everything is added and before binary().
    std::string finish(const std::string& binaryName, const std::string& animationName);
    const Bytes& binary() const { return binary_; }

private:
    struct View {
        size_t offset, length;
        int target;  // 34962 vertex data, 34963 indices, 0 none
    };
    struct Accessor {
        int view, componentType;
        size_t count;
        std::string type;
        std::string bounds;  // ,"min":[..],"max":[..] or empty
    };
    int addFloats(const std::vector<float>& values, int components, const std::string& type, int target,
                  bool withBounds);
    int addIndices(const std::vector<unsigned>& indices);
    int addView(const Bytes& data, int target);

    Bytes binary_;
    std::vector<View> views_;
    std::vector<Accessor> accessors_;
    std::vector<std::string> materials_, meshes_, nodes_, cameras_, lights_;
    std::vector<GltfChannel> channels_;
    std::vector<int> roots_;
};

}  // namespace content
