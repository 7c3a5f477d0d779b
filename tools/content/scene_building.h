#pragma once
// Shared helpers of the two scene writers: object files next to their scene, motion keys.

#include <functional>
#include <string>

#include "lwsc.h"
#include "shapes.h"

namespace content {

// Writes the mesh as an object file and adds it to the scene with the given keys.
bool addObject(const std::string& root, SceneDescription& scene, const std::string& objectPath, const Mesh& mesh,
               std::vector<Key> keys);

// One key at frame 0 that holds the object where it was modelled.
std::vector<Key> still();

// Keys at frames first, first + step, ..., last, each filled by `at`.
std::vector<Key> sampled(double first, double last, double step, const std::function<void(Key&)>& at);

Surface plain(const std::string& name, unsigned r, unsigned g, unsigned b, unsigned flags = 0,
              unsigned transparency = 0);
Surface mapped(Surface surface, const std::string& kind, const std::string& image, unsigned axis, Vec size);

}  // namespace content
