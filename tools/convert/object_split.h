#pragma once
// An object file indexes its points with 16 bits: a mesh of more points is split into parts
// of at most kMaxObjectPoints points, each polygon whole in one part, each part with the
// mesh's surface.

#include <vector>

#include "lwob.h"

namespace convert {

constexpr size_t kMaxObjectPoints = 65535;

std::vector<content::Mesh> splitAtPointLimit(const content::Mesh& mesh, size_t limit = kMaxObjectPoints);

}  // namespace convert
