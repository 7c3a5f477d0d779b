/*
 * Reduces an import library material to what one LWOB surface can hold: a colour, a transparency
 * and at most one projected picture. mapMaterial does this in steps and returns early with the
 * colour alone as soon as the picture turns out to be absent, mapped by texture coordinates or
 * unobtainable. Pictures are only located or converted in memory here, and most losses are
 * reported through the warnings list. safeName and mapSizeFor stand apart from that path and serve
 * callers that name files or size a map.
 */
#include "materials.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include <assimp/material.h>

#include "picture_conversion.h"

namespace convert {

namespace {

// Values outside 0 to 1 are clamped before rounding, so 0.8 gives 204 and 1.7 gives 255.
unsigned toByte(double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The kind text and axis bits of a projection, or an empty kind for texture coordinates.
std::string projectionKind(aiTextureMapping mapping) {
    switch (mapping) {
        case aiTextureMapping_PLANE: return "Planar Image Map";
        case aiTextureMapping_SPHERE: return "Spherical Image Map";
        case aiTextureMapping_CYLINDER: return "Cylindrical Image Map";
        case aiTextureMapping_BOX: return "Cubic Image Map";
        default: return "";
    }
}

// LightWave's axis bit (x 1, y 2, z 4) plus, for a sphere, the bit the player turns the
// sphere's pole by (1: y, 8: z, 64: y).
unsigned axisBits(const std::string& kind, aiVector3D axis) {
    // Only the longest component counts and its sign is dropped, so an axis along -y equals one
    // along y. On a tie x goes before y, and y before z.
    const double x = std::fabs(axis.x), y = std::fabs(axis.y), z = std::fabs(axis.z);
    const int major = (x >= y && x >= z) ? 0 : (y >= z ? 1 : 2);
    const unsigned bits[3] = {content::kAxisX, content::kAxisY, content::kAxisZ};
    // For a sphere about z, the axis bit 4 and the pole bit 8 combine to 12.
    if (kind == "Spherical Image Map") {
        const unsigned pole[3] = {1, 64, 8};
        return bits[major] | pole[major];
    }
    return bits[major];
}

// A picture held in the source: PNG and JPEG files as they are, other files and raw texels
// converted to PNG.
bool embeddedPicture(const aiTexture& texture, const std::string& materialName, PictureSource& picture,
                     std::string& reason) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(texture.pcData);
    const std::string hint = texture.achFormatHint;
    // A height of zero is the import library's mark for a compressed file held whole, whose width
    // is then its length in bytes. Otherwise width and height count raw texels.
    if (texture.mHeight != 0) {
        picture.fileName = materialName + ".png";
        return bgraTexelsToPng(bytes, texture.mWidth, texture.mHeight, picture.embedded, reason);
    }
    if (isPlayerPictureFormat(hint)) {
        picture.embedded.assign(bytes, bytes + texture.mWidth);
        picture.fileName = materialName + (lower(hint) == "png" ? ".png" : ".jpg");
        return true;
    }
    picture.fileName = materialName + ".png";
    return pictureToPng(bytes, texture.mWidth, hint, picture.embedded, reason);
}

// Finds the picture a material names; false with a warning when it cannot be kept.
bool findPicture(const aiScene& scene, const std::string& written, const std::string& sourceFolder,
                 const std::string& materialName, PictureSource& picture, std::vector<std::string>& warnings) {
    std::string reason;
    // Asked first, because the written name may refer to a picture inside the source and not to a
    // file on disk.
    if (const aiTexture* embedded = scene.GetEmbeddedTexture(written.c_str())) {
        if (embeddedPicture(*embedded, materialName, picture, reason)) return true;
        warnings.push_back("material " + materialName + ": its picture is not kept (" + reason + ")");
        return false;
    }
    std::string path = written;
    // Sources may write backslashes, which are not separators on every platform. A relative path
    // is then taken from the source's folder, not the working folder.
    std::replace(path.begin(), path.end(), '\\', '/');
    std::filesystem::path file(path);
    if (file.is_relative()) file = std::filesystem::path(sourceFolder) / file;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored)) {
        warnings.push_back("material " + materialName + ": picture " + written + " not found");
        return false;
    }
    picture.file = file.string();
    picture.fileName = file.filename().string();
    if (isPlayerPictureFormat(file.extension().string())) return true;
    // Both file and embedded are filled from here on: the path still identifies the picture when
    // several materials share it, and the bytes are what gets written.
    picture.fileName = file.stem().string() + ".png";
    if (pictureFileToPng(picture.file, picture.embedded, reason)) return true;
    warnings.push_back("material " + materialName + ": picture " + written + " is not kept (" + reason + ")");
    return false;
}

}  // namespace

// Makes a name fit for a file: "Red Wall/2" becomes "Red_Wall_2". Leading dots are dropped so the
// result is neither hidden nor "..", and a name with nothing left gives the fallback. Different
// names can end up equal, so the result is not unique.
std::string safeName(const std::string& name, const std::string& fallback) {
    std::string out;
    for (unsigned char c : name) out += (std::isalnum(c) || c == '_' || c == '-' || c == '.') ? char(c) : '_';
    while (!out.empty() && out.front() == '.') out.erase(out.begin());
    return out.empty() ? fallback : out;
}

// Measured from the origin and not from the mesh's centre: x from -1 to 3 gives an extent of 3 and
// a size of 6. A flat axis gets 1, so the size is never zero.
content::Vec mapSizeFor(const content::Mesh& mesh) {
    content::Vec extent{0, 0, 0};
    for (const content::Vec& p : mesh.points) {
        extent.x = std::max(extent.x, std::fabs(p.x));
        extent.y = std::max(extent.y, std::fabs(p.y));
        extent.z = std::max(extent.z, std::fabs(p.z));
    }
    auto size = [](double e) { return e > 0 ? 2 * e : 1.0; };
    return {size(extent.x), size(extent.y), size(extent.z)};
}

// The index must be valid for the scene's material list. The map's size is not set here, since it
// depends on the mesh and not on the material.
MappedMaterial mapMaterial(const aiScene& scene, unsigned index, const std::string& sourceFolder,
                           std::vector<std::string>& warnings) {
    MappedMaterial out;
    const aiMaterial& material = *scene.mMaterials[index];
    aiString name;
    material.Get(AI_MATKEY_NAME, name);
    out.surface.name = safeName(name.C_Str(), "Material" + std::to_string(index + 1));

    // Get leaves its argument alone when the property is missing, so this light grey is the colour
    // of a material that states none.
    aiColor4D diffuse(0.8f, 0.8f, 0.8f, 1.0f);
    material.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
    out.surface.red = toByte(diffuse.r);
    out.surface.green = toByte(diffuse.g);
    out.surface.blue = toByte(diffuse.b);
    float opacity = 1.0f;
    // Without an opacity of its own, a material takes the alpha of its diffuse colour. An opacity
    // of 0.25 gives a transparency of 191, and 1 or more leaves the default.
    if (material.Get(AI_MATKEY_OPACITY, opacity) != AI_SUCCESS) opacity = diffuse.a;
    if (opacity < 1.0f) out.surface.transparency = toByte(1.0 - opacity);

    aiString written;
    if (material.GetTextureCount(aiTextureType_DIFFUSE) == 0 ||
        material.GetTexture(aiTextureType_DIFFUSE, 0, &written) != AI_SUCCESS)
        return out;
    // A source that names no mapping counts as using texture coordinates, so its picture is
    // dropped with a warning below.
    int mapping = aiTextureMapping_UV;
    material.Get(AI_MATKEY_MAPPING(aiTextureType_DIFFUSE, 0), mapping);
    const std::string kind = projectionKind(static_cast<aiTextureMapping>(mapping));
    if (kind.empty()) {
        warnings.push_back("material " + out.surface.name +
                           ": its picture is mapped by texture coordinates, which are not kept; the colour alone is used");
        return out;
    }
    if (!findPicture(scene, written.C_Str(), sourceFolder, out.surface.name, out.picture, warnings)) return out;
    if (kind == "Cylindrical Image Map")
        warnings.push_back("material " + out.surface.name +
                           ": a cylindrical map is kept in the file, but the player draws only planar, spherical "
                           "and cubic maps");
    // The axis is held as three floats, which the library's Get for a vector does not read.
    ai_real values[3] = {0, 1, 0};
    // Holds the room in values on the way in and the number read on the way out. Anything but
    // three leaves the axis at y.
    unsigned count = 3;
    aiVector3D axis(0, 1, 0);
    if (material.Get(AI_MATKEY_TEXMAP_AXIS(aiTextureType_DIFFUSE, 0), values, &count) == AI_SUCCESS && count == 3)
        axis = aiVector3D(values[0], values[1], values[2]);
    // Set only once the picture is in hand, so hasMap and hasPicture agree.
    out.hasPicture = true;
    out.surface.hasMap = true;
    out.surface.map.kind = kind;
    out.surface.map.flags = axisBits(kind, axis);
    return out;
}

}  // namespace convert
