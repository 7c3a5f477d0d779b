#pragma once
// A source material as a LightWave surface: the diffuse colour, transparency from opacity,
// and an image map only when the material names its projection (planar, cylindrical,
// spherical or box); a picture mapped by texture coordinates is left out with a warning, as
// our objects hold no coordinates.

#include <string>
#include <vector>

#include <assimp/scene.h>

#include "conversion.h"

namespace convert {

struct MappedMaterial {
    content::Surface surface;
    bool hasPicture = false;
    PictureSource picture;
};

// sourceFolder: where the picture paths of the material start. The map's size is set later,
// from the object it covers (mapSizeFor).
MappedMaterial mapMaterial(const aiScene& scene, unsigned index, const std::string& sourceFolder,
                           std::vector<std::string>& warnings);

// The size of an image map over the whole mesh, centred on its origin as the maps are.
content::Vec mapSizeFor(const content::Mesh& mesh);

// A name that is safe in a file name and holds no blank (the surface name is read up to one).
std::string safeName(const std::string& name, const std::string& fallback);

}  // namespace convert
