/*
 * Puts objects into a scene description and builds the keys and surfaces they need. The scene
 * keeps an object's relative path while the mesh goes to disk below the root, so both must come
 * from the same string.
 */
#include "scene_building.h"

#include "content.h"

namespace content {

bool addObject(const std::string& root, SceneDescription& scene, const std::string& objectPath, const Mesh& mesh,
               std::vector<Key> keys) {
    // The entry is added before the write and stays if the write fails; the result reports the
    // write alone.
    scene.objects.push_back(SceneItem{objectPath, std::move(keys)});
    return writeFile(assetPath(root, objectPath), encodeLwob(mesh));
}

std::vector<Key> still() { return {Key{}}; }

std::vector<Key> sampled(double first, double last, double step, const std::function<void(Key&)>& at) {
    std::vector<Key> keys;
    // Adding 0.5 rounds to the nearest whole number of steps: 0 to 100 by 10 gives count 10, hence
    // eleven keys.
    int count = static_cast<int>((last - first) / step + 0.5);
    for (int i = 0; i <= count; ++i) {
        Key key;
        key.frame = first + i * step;
        at(key);
        keys.push_back(key);
    }
    return keys;
}

Surface plain(const std::string& name, unsigned r, unsigned g, unsigned b, unsigned flags, unsigned transparency) {
    Surface s;
    s.name = name;
    s.red = r;
    s.green = g;
    s.blue = b;
    s.flags = flags;
    s.transparency = transparency;
    return s;
}

Surface mapped(Surface surface, const std::string& kind, const std::string& image, unsigned axis, Vec size) {
    surface.hasMap = true;
    surface.map.kind = kind;
    surface.map.image = image;
    surface.map.flags = axis;
    surface.map.size = size;
    return surface;
}

}  // namespace content
