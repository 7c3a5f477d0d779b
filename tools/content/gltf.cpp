/*
 * Builds a glTF document as JSON fragments plus one binary buffer. Each public add method that
 * returns a number gives the position of its item in its own list, and later items refer to it by
 * that number, so materials come before the meshes that use them and meshes before their nodes.
 * Vertex and index data enter the buffer at once, while animation channels wait until finish,
 * which encodes them and joins the lists into the final text. The buffer is therefore complete
 * only after finish.
 */
#include "gltf.h"

#include <algorithm>
#include <cstdio>

namespace content {

namespace {

// Nine significant digits are enough to bring a 32-bit float back exactly. Values have to be
// finite, as JSON has no form for infinity or NaN.
std::string num(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// The text goes in as it stands, so names must hold no quotes, backslashes or control characters.
std::string jsonString(const std::string& s) { return "\"" + s + "\""; }

// Joins the texts of the items into a JSON array, with a comma before each item but the first; an
// empty vector gives [].
template <typename T, typename F>
std::string list(const std::vector<T>& items, F text) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + text(items[i]);
    return out + "]";
}

// The items are already finished JSON, so they go in without quotes.
std::string joined(const std::vector<std::string>& items) {
    return list(items, [](const std::string& s) { return s; });
}

std::string numbers(const std::vector<double>& values) {
    return list(values, [](double v) { return num(v); });
}

void padToFour(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}

// glTF buffers are little-endian; going through putU32LE gives that order on any host.
void putF32LE(Bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32LE(b, v);
}

}  // namespace

// Padding comes before the offset is recorded, because glTF wants 4-byte components to start on a
// multiple of 4. With 10 bytes in the buffer, two zeros are added and the view starts at 12. The
// length leaves the padding out, and the offset has to be taken before the data is appended.
int GltfDocument::addView(const Bytes& data, int target) {
    padToFour(binary_);
    views_.push_back({binary_.size(), data.size(), target});
    binary_.insert(binary_.end(), data.begin(), data.end());
    return static_cast<int>(views_.size()) - 1;
}

// The values are flat, and components says how many make one element: 12 floats with 3 components
// give a count of 4. The number of values should be a multiple of components.
int GltfDocument::addFloats(const std::vector<float>& values, int components, const std::string& type, int target,
                            bool withBounds) {
    Bytes data;
    for (float v : values) putF32LE(data, v);
    Accessor accessor{addView(data, target), 5126, values.size() / components, type, ""};
    if (withBounds) {
        std::vector<double> lo(components, 1e30), hi(components, -1e30);
        for (size_t i = 0; i < values.size(); ++i) {
            // The index modulo components picks the axis, so each one gets its own bounds. The
            // points (0, 1, 2) and (3, -1, 5) give a minimum of 0, -1, 2 and a maximum of 3, 1, 5.
            lo[i % components] = std::min<double>(lo[i % components], values[i]);
            hi[i % components] = std::max<double>(hi[i % components], values[i]);
        }
        accessor.bounds = ",\"min\":" + numbers(lo) + ",\"max\":" + numbers(hi);
    }
    accessors_.push_back(accessor);
    return static_cast<int>(accessors_.size()) - 1;
}

int GltfDocument::addIndices(const std::vector<unsigned>& indices) {
    Bytes data;
    for (unsigned i : indices) putU32LE(data, i);
    accessors_.push_back({addView(data, 34963), 5125, indices.size(), "SCALAR", ""});
    return static_cast<int>(accessors_.size()) - 1;
}

// An alpha below 1 adds the BLEND mode; without it glTF treats the material as opaque and ignores
// alpha.
int GltfDocument::addMaterial(const std::string& name, std::array<double, 4> c) {
    materials_.push_back("{\"name\":" + jsonString(name) + ",\"pbrMetallicRoughness\":{\"baseColorFactor\":" +
                         numbers({c[0], c[1], c[2], c[3]}) + ",\"metallicFactor\":0,\"roughnessFactor\":0.8}" +
                         (c[3] < 1 ? ",\"alphaMode\":\"BLEND\"" : "") + "}");
    return static_cast<int>(materials_.size()) - 1;
}

// Each primitive gets its own position, normal and index accessors, numbered in that order, so the
// first one in a new document has 0, 1 and 2. Bounds are requested for positions because glTF
// requires them there.
int GltfDocument::addMesh(const std::string& name, std::vector<GltfPrimitive> primitives) {
    std::vector<std::string> parts;
    for (const GltfPrimitive& p : primitives) {
        std::vector<float> positions, normals;
        for (const auto& v : p.positions) positions.insert(positions.end(), v.begin(), v.end());
        for (const auto& n : p.normals) normals.insert(normals.end(), n.begin(), n.end());
        const int position = addFloats(positions, 3, "VEC3", 34962, true);
        const int normal = addFloats(normals, 3, "VEC3", 34962, false);
        const int index = addIndices(p.indices);
        parts.push_back("{\"attributes\":{\"POSITION\":" + std::to_string(position) +
                        ",\"NORMAL\":" + std::to_string(normal) + "},\"indices\":" + std::to_string(index) +
                        ",\"material\":" + std::to_string(p.material) + "}");
    }
    meshes_.push_back("{\"name\":" + jsonString(name) + ",\"primitives\":" + joined(parts) + "}");
    return static_cast<int>(meshes_.size()) - 1;
}

// An index of -1 means none and leaves its key out, while the transform is written even at its
// defaults. Children are named by the indices addNode returned for them, so build a hierarchy from
// the leaves up.
int GltfDocument::addNode(GltfNode n) {
    std::string text = "{\"name\":" + jsonString(n.name);
    if (n.mesh >= 0) text += ",\"mesh\":" + std::to_string(n.mesh);
    if (n.camera >= 0) text += ",\"camera\":" + std::to_string(n.camera);
    if (n.light >= 0) text += ",\"extensions\":{\"KHR_lights_punctual\":{\"light\":" + std::to_string(n.light) + "}}";
    if (!n.children.empty()) text += ",\"children\":" + list(n.children, [](int i) { return std::to_string(i); });
    text += ",\"translation\":" + numbers({n.translation.begin(), n.translation.end()});
    text += ",\"rotation\":" + numbers({n.rotation.begin(), n.rotation.end()});
    text += ",\"scale\":" + numbers({n.scale.begin(), n.scale.end()}) + "}";
    nodes_.push_back(text);
    return static_cast<int>(nodes_.size()) - 1;
}

int GltfDocument::addCamera(const std::string& name, double yfov, double aspectRatio, double znear, double zfar) {
    cameras_.push_back("{\"name\":" + jsonString(name) + ",\"type\":\"perspective\",\"perspective\":{\"yfov\":" +
                       num(yfov) + ",\"aspectRatio\":" + num(aspectRatio) + ",\"znear\":" + num(znear) +
                       ",\"zfar\":" + num(zfar) + "}}");
    return static_cast<int>(cameras_.size()) - 1;
}

// A range of 0 leaves the key out, since glTF accepts only values above zero there.
int GltfDocument::addPointLight(const std::string& name, std::array<double, 3> c, double intensity, double range) {
    lights_.push_back("{\"name\":" + jsonString(name) + ",\"type\":\"point\",\"color\":" + numbers({c[0], c[1], c[2]}) +
                      ",\"intensity\":" + num(intensity) + (range > 0 ? ",\"range\":" + num(range) : "") + "}");
    return static_cast<int>(lights_.size()) - 1;
}

// Encoding a channel appends accessors and buffer data, so a second call would store the animation
// twice.
std::string GltfDocument::finish(const std::string& binaryName, const std::string& animationName) {
    std::vector<std::string> samplers, channels;
    for (const GltfChannel& c : channels_) {
        std::vector<float> values;
        for (const auto& v : c.values) values.insert(values.end(), v.begin(), v.end());
        const int input = addFloats(c.times, 1, "SCALAR", 0, true);
        // The component count comes from the first key, so a channel needs at least one key, and
        // its keys must all have the same length: 4 numbers for rotation, 3 otherwise.
        const int output = addFloats(values, static_cast<int>(c.values.front().size()),
                                          c.path == "rotation" ? "VEC4" : "VEC3", 0, false);
        // The size is read before the matching sampler is pushed, so it is that sampler's index;
        // channel 0 uses sampler 0.
        channels.push_back("{\"sampler\":" + std::to_string(samplers.size()) + ",\"target\":{\"node\":" +
                           std::to_string(c.node) + ",\"path\":" + jsonString(c.path) + "}}");
        samplers.push_back("{\"input\":" + std::to_string(input) + ",\"output\":" + std::to_string(output) +
                           ",\"interpolation\":\"LINEAR\"}");
    }

    // Views and accessors are turned into text only now, because the loop above still adds to
    // both.
    std::string views = list(views_, [](const View& v) {
        return "{\"buffer\":0,\"byteOffset\":" + std::to_string(v.offset) + ",\"byteLength\":" +
               std::to_string(v.length) + (v.target ? ",\"target\":" + std::to_string(v.target) : "") + "}";
    });
    std::string accessors = list(accessors_, [](const Accessor& a) {
        return "{\"bufferView\":" + std::to_string(a.view) + ",\"componentType\":" + std::to_string(a.componentType) +
               ",\"count\":" + std::to_string(a.count) + ",\"type\":" + jsonString(a.type) + a.bounds + "}";
    });
    std::string text = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"showreel content generator\"}";
    // The light extension is declared only when the document has a light.
    if (!lights_.empty())
        text += ",\"extensionsUsed\":[\"KHR_lights_punctual\"],\"extensions\":{\"KHR_lights_punctual\":{\"lights\":" +
                joined(lights_) + "}}";
    text += ",\"scene\":0,\"scenes\":[{\"nodes\":" + list(roots_, [](int i) { return std::to_string(i); }) + "}]";
    text += ",\"nodes\":" + joined(nodes_) + ",\"meshes\":" + joined(meshes_) + ",\"materials\":" + joined(materials_);
    if (!cameras_.empty()) text += ",\"cameras\":" + joined(cameras_);
    if (!channels.empty())
        text += ",\"animations\":[{\"name\":" + jsonString(animationName) + ",\"channels\":" + joined(channels) +
                ",\"samplers\":" + joined(samplers) + "}]";
    text += ",\"accessors\":" + accessors + ",\"bufferViews\":" + views;
    // The length is that of the buffer with the animation in it. Anything added later would make
    // it wrong, and the bytes from binary() have to be stored under binaryName for the link to
    // work.
    text += ",\"buffers\":[{\"uri\":" + jsonString(binaryName) + ",\"byteLength\":" + std::to_string(binary_.size()) +
            "}]}\n";
    return text;
}

}  // namespace content
