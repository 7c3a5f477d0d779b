/*
 * Copies a mesh into parts that respect a point limit, filling one part at a time in polygon
 * order. The map from old to new indices is cleared with each new part, so a point used on both
 * sides of a split is copied into both.
 */
#include "object_split.h"

#include <unordered_map>

namespace convert {

std::vector<content::Mesh> splitAtPointLimit(const content::Mesh& mesh, size_t limit) {
    if (mesh.points.size() <= limit) return {mesh};
    std::vector<content::Mesh> parts;
    std::unordered_map<int, int> local;  // point of the mesh -> point of the current part
    auto startPart = [&] {
        parts.emplace_back();
        parts.back().surface = mesh.surface;
        local.clear();
    };
    startPart();
    for (const auto& polygon : mesh.polygons) {
        // Counts the points this polygon would add, before any is added, so that it moves whole to
        // a new part. With a limit of 100 and 98 points held, a triangle sharing one point still
        // fits.
        size_t fresh = 0;
        for (int index : polygon) fresh += local.count(index) ? 0 : 1;
        if (parts.back().points.size() + fresh > limit) startPart();
        std::vector<int> corners;
        for (int index : polygon) {
            auto found = local.find(index);
            if (found == local.end()) found = local.emplace(index, parts.back().addPoint(mesh.points[index])).first;
            corners.push_back(found->second);
        }
        parts.back().polygons.push_back(std::move(corners));
    }
    return parts;
}

}  // namespace convert
