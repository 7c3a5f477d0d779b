// Any file the import library reads, as objects or as a scene.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "conversion.h"
#include "key_reduction.h"
#include "materials.h"
#include "mesh_building.h"
#include "node_clock.h"

namespace convert {

namespace {

constexpr double kPi = 3.141592653589793;
// The warning in zoomFactor spells this value out, so change both together.
constexpr double kDefaultZoomFactor = 3.2;

// What one conversion reads from. The importer owns the scene, so the pointer and all nodes,
// meshes and lights reached through it last only as long as this object.
struct Source {
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
    std::string folder;
    double unitScale = 1.0;  // source units to file units
    bool gltf = false;
};

// Cuts a library message down to one line; an empty message, or one that starts with a line break,
// gets the stock text.
std::string firstLine(std::string text) {
    const size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text.empty() ? "the file cannot be read" : text;
}

// Gives an empty string when the file has no metadata, lacks the key or holds another type under
// it.
std::string metadataText(const aiScene& scene, const char* key) {
    aiString value;
    if (scene.mMetaData && scene.mMetaData->Get(key, value)) return value.C_Str();
    return "";
}

// Metres per source unit: FBX files say how many centimetres their unit is; the other
// formats the library reads are in metres or carry no unit (the library applies Collada's).
double metresPerUnit(const aiScene& scene) {
    if (!scene.mMetaData) return 1.0;
    double factor = 0;
    float single = 0;
    // Get succeeds only for the type the value was stored as, so the factor is tried as a double
    // and then as a float. A factor of 2.54 gives 0.0254 metres, and 100 gives 1.
    if (scene.mMetaData->Get("UnitScaleFactor", factor) && factor > 0) return factor / 100.0;
    if (scene.mMetaData->Get("UnitScaleFactor", single) && single > 0) return single / 100.0;
    return 1.0;
}

bool load(const std::string& path, const ConvertOptions& options, Source& source, std::string& error) {
    // Validation is the only step asked for. The functions below use mesh and material indices
    // without checking them, so they depend on a malformed scene being refused here.
    source.scene = source.importer.ReadFile(path, aiProcess_ValidateDataStructure);
    if (!source.scene) {
        error = firstLine(source.importer.GetErrorString());
        return false;
    }
    if (source.scene->mNumMeshes == 0) {
        error = "no mesh in the file";
        return false;
    }
    source.folder = std::filesystem::path(path).parent_path().string();
    // A scale given by the user replaces the file's own unit; the two are not multiplied.
    source.unitScale = options.scaleGiven ? options.scale : metresPerUnit(*source.scene);
    source.gltf = metadataText(*source.scene, "SourceAsset_Format").find("glTF") != std::string::npos;
    return true;
}

// Collects the nodes that carry meshes, parents before children. In a scene this order also
// decides the order of objects and instances.
void meshNodes(const aiNode* node, std::vector<const aiNode*>& out) {
    if (node->mNumMeshes > 0) out.push_back(node);
    for (unsigned i = 0; i < node->mNumChildren; ++i) meshNodes(node->mChildren[i], out);
}

// Turns a filled builder into an object with its surface and picture. The mesh is moved out, so
// the builder must not be used afterwards.
ObjectFile finishObject(const Source& source, unsigned material, MeshBuilder& builder, const std::string& suffix,
                        std::vector<std::string>& warnings) {
    MappedMaterial mapped = mapMaterial(*source.scene, material, source.folder, warnings);
    ObjectFile object;
    object.suffix = suffix;
    object.mesh = std::move(builder.mesh());
    // Assigning the surface replaces all of it, so the smoothing flag and the map size have to be
    // set after this.
    object.mesh.surface = mapped.surface;
    if (builder.smooth()) object.mesh.surface.flags |= content::kFlagSmoothing;
    if (mapped.hasPicture) {
        object.mesh.surface.map.size = mapSizeFor(object.mesh);
        object.hasPicture = true;
        object.picture = std::move(mapped.picture);
    }
    return object;
}

// Objects alone: every mesh where the file places it, one object per material.
void objectsOnly(const Source& source, Conversion& out) {
    // Without an animation the nodes stay where the file places them.
    const NodeClock still(*source.scene, nullptr);
    std::vector<const aiNode*> nodes;
    meshNodes(source.scene->mRootNode, nodes);
    // Meshes from different nodes share a builder when they share a material. That works because
    // each is moved to its final place as it is added, so the resulting objects need no keys.
    std::map<unsigned, MeshBuilder> byMaterial;
    for (const aiNode* node : nodes) {
        const Affine toFile = toFileSpace(still.world(*node, 0), source.unitScale);
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            const aiMesh& mesh = *source.scene->mMeshes[node->mMeshes[i]];
            byMaterial[mesh.mMaterialIndex].add(mesh, toFile);
        }
    }
    for (auto& [material, builder] : byMaterial) {
        ObjectFile object = finishObject(source, material, builder, "", out.warnings);
        if (byMaterial.size() > 1) object.suffix = "-" + object.mesh.surface.name;
        // An object without polygons is dropped here; if none is left, convertWithAssimp reports
        // the failure.
        if (!object.mesh.polygons.empty()) out.objects.push_back(std::move(object));
    }
}

// Samples the motion of nodes once per output frame and thins the result to keys. It keeps
// references to the source and the options, so both must outlive it.
class Sampler {
public:
    Sampler(const Source& source, const ConvertOptions& options, const aiAnimation* animation)
        : source_(source), clock_(*source.scene, animation), options_(options) {
        // Rounds up so that the end of the animation is covered: 1.01 seconds at 30 frames per
        // second is 30.3, so 31 frames. The small subtraction keeps a product such as 60.0000001
        // from becoming 61.
        frames_ = static_cast<int>(std::ceil(clock_.duration() * options.fps - 1e-6));
        if (frames_ < 0) frames_ = 0;
    }
    int frames() const { return frames_; }

    // The reduced keys of node's world transform followed by extra (the item's own frame).
    std::vector<content::Key> keys(const aiNode& node, const Affine& extra, bool unitScale) const {
        std::vector<content::Key> samples;
        for (int f = 0; f <= frames_; ++f) {
            // The last frame can lie past the end of the animation, so its time is held there:
            // frame 31 of the 1.01 second case would be at 1.033 and is read at 1.01.
            const double seconds = std::min(f / options_.fps, clock_.duration());
            content::Key key = keyFromTransform(mirrored(clock_.world(node, seconds) * extra, source_.unitScale));
            // This flag is not the source's unit scale: it forces a scale of 1, for cameras and
            // lights, whose size has no meaning.
            if (unitScale) key.scale = {1, 1, 1};
            key.frame = f;
            // Works against the previous sample as already adjusted, so it has to run in frame
            // order and before the keys are reduced.
            if (!samples.empty()) keepAnglesNear(key, samples.back());
            samples.push_back(key);
        }
        return reduceKeys(samples, options_.tolerance);
    }

private:
    const Source& source_;
    NodeClock clock_;
    const ConvertOptions& options_;
    int frames_ = 0;
};

// Makes one object for each distinct list of meshes with one material, and one instance for each
// node that uses it. Two nodes that both hold meshes 3 and 4 of a material share an object and
// differ only in their keys.
void sceneObjects(const Source& source, const Sampler& sampler, Conversion& out) {
    std::vector<const aiNode*> nodes;
    meshNodes(source.scene->mRootNode, nodes);
    std::map<std::vector<unsigned>, size_t> objectOf;  // the meshes of one material -> object
    for (const aiNode* node : nodes) {
        std::map<unsigned, std::vector<unsigned>> groups;
        for (unsigned i = 0; i < node->mNumMeshes; ++i)
            groups[source.scene->mMeshes[node->mMeshes[i]]->mMaterialIndex].push_back(node->mMeshes[i]);
        // Sampled once per node, since all its material groups move together.
        const std::vector<content::Key> keys = sampler.keys(*node, Affine{}, false);
        for (const auto& [material, meshes] : groups) {
            auto known = objectOf.find(meshes);
            if (known == objectOf.end()) {
                MeshBuilder builder;
                // The node's transform is left out of the vertices, because the instance's keys
                // carry it; applying it here too would place the object twice.
                for (unsigned m : meshes) builder.add(*source.scene->mMeshes[m], toFileSpace(Affine{}, source.unitScale));
                ObjectFile object = finishObject(source, material, builder, "", out.warnings);
                // A shared object takes its name from the first node that uses it.
                object.suffix = "-" + safeName(node->mName.C_Str(), "Object");
                if (groups.size() > 1) object.suffix += "-" + object.mesh.surface.name;
                // Leaves before anything is recorded, so a group without polygons gets neither an
                // object nor an instance.
                if (object.mesh.polygons.empty()) continue;
                out.objects.push_back(std::move(object));
                // An index is stored because it stays valid when the object list grows and moves
                // its elements.
                known = objectOf.emplace(meshes, out.objects.size() - 1).first;
            }
            out.instances.push_back({known->second, keys});
        }
    }
}

// The zoom factor for a camera: the player's focal length is width x zoom / 3.23 pixels, so
// the horizontal half-angle h gives zoom = 1.615 / tan h. The glTF reader of the library
// hands over the vertical field of view times the aspect ratio: there the vertical angle is
// kept, for a 4:3 screen.
double zoomFactor(const Source& source, const aiCamera& camera, std::vector<std::string>& warnings) {
    double tangent = 0;
    if (source.gltf) {
        // For a stored value of 1.2 and an aspect of 1.5 the vertical angle is 0.8; tan 0.4 times
        // 4/3 is about 0.564, which gives a zoom of about 2.86. Without an aspect the value is
        // taken as the vertical angle itself.
        const double yfov = camera.mAspect > 0 ? camera.mHorizontalFOV / camera.mAspect : camera.mHorizontalFOV;
        tangent = std::tan(yfov / 2) * 4.0 / 3.0;
    } else {
        tangent = std::tan(camera.mHorizontalFOV);
    }
    // The comparisons are written as negations so that a NaN, which fails every comparison, also
    // ends up with the default.
    if (!(camera.mHorizontalFOV > 0 && camera.mHorizontalFOV < kPi) || !(tangent > 0) || !std::isfinite(tangent)) {
        warnings.push_back("camera " + std::string(camera.mName.C_Str()) + ": no usable field of view; zoom factor 3.2");
        return kDefaultZoomFactor;
    }
    return 1.615 / tangent;
}

// The camera's own frame: it looks along -z with +y up, placed where the camera says.
Affine cameraFrame(const Source& source, const aiCamera& camera) {
    // The operator ^ is the cross product. Up is computed again from right and look, so the axes
    // are perpendicular even if the file's up vector leans. Looking along (0, 0, -1) with up (0,
    // 1, 0) gives right (1, 0, 0) and an identity rotation.
    aiVector3D look = camera.mLookAt, up = camera.mUp;
    look.Normalize();
    aiVector3D right = look ^ up;
    right.Normalize();
    up = right ^ look;
    Affine frame;
    const aiVector3D columns[3] = {right, up, -look};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) frame.linear[i][j] = columns[j][i];
    // The sampler multiplies this frame by the node's world transform, so a translation already in
    // the node would count twice.
    if (!source.gltf)  // the glTF reader copies the node's translation into the camera too
        frame.translation = {camera.mPosition.x, camera.mPosition.y, camera.mPosition.z};
    return frame;
}

// The library ties a camera to its node by name, and the node supplies the motion. Without a
// camera or a matching node the scene's camera fields are left untouched.
void sceneCamera(const Source& source, const Sampler& sampler, Conversion& out) {
    if (source.scene->mNumCameras == 0) return;
    const aiCamera& camera = *source.scene->mCameras[0];
    const aiNode* node = source.scene->mRootNode->FindNode(camera.mName);
    if (!node) return;
    out.scene.cameraKeys = sampler.keys(*node, cameraFrame(source, camera), true);
    out.scene.zoomFactor = zoomFactor(source, camera, out.warnings);
    out.hasCamera = true;
    if (source.scene->mNumCameras > 1) out.warnings.push_back("only the first camera is kept");
}

// Colour as 0-255 with an intensity: the largest channel becomes 255.
void splitColour(const aiColor3D& c, unsigned& r, unsigned& g, unsigned& b, double& intensity) {
    // A colour of (0.5, 0.25, 0) becomes 255, 128, 0 with intensity 0.5. Brighter colours keep
    // their hue but the intensity stops at 1, and black gives all zeros without a division by
    // zero.
    const double largest = std::max({c.r, c.g, c.b});
    intensity = largest > 0 ? std::min(largest, 1.0) : 0.0;
    const double f = largest > 0 ? 255.0 / largest : 0.0;
    r = static_cast<unsigned>(std::lround(c.r * f));
    g = static_cast<unsigned>(std::lround(c.g * f));
    b = static_cast<unsigned>(std::lround(c.b * f));
}

// A light's range, in source units, or 0 for none: the glTF reader keeps KHR_lights_punctual's
// range in the light node's metadata; the other readers hand over no range.
double lightRange(const aiNode& node) {
    float range = 0;
    if (node.mMetaData && node.mMetaData->Get("PBR_LightRange", range) && std::isfinite(range) && range > 0)
        return range;
    return 0;
}

// Adds up ambient lights into the scene's ambient colour and turns the others into point lights
// that follow their nodes. A light whose name matches no node has no place in the scene and is
// skipped.
void sceneLights(const Source& source, const Sampler& sampler, Conversion& out) {
    aiColor3D ambient(0, 0, 0);
    bool hasAmbient = false;
    for (unsigned i = 0; i < source.scene->mNumLights; ++i) {
        const aiLight& light = *source.scene->mLights[i];
        if (light.mType == aiLightSource_AMBIENT) {
            ambient = ambient + light.mColorAmbient + light.mColorDiffuse;
            hasAmbient = true;
            continue;
        }
        const aiNode* node = source.scene->mRootNode->FindNode(light.mName);
        if (!node) continue;
        Affine place;
        if (light.mType == aiLightSource_DIRECTIONAL) {
            // Our lights are points: a far one lights everything from one direction.
            aiVector3D d = light.mDirection;
            d.Normalize();
            // The point lies 1000 file units back against the light's direction. The sampler
            // multiplies by the unit scale later, so it is divided out here: at 0.01 the offset is
            // 100000 source units.
            place.translation = {-d.x * 1000.0 / source.unitScale, -d.y * 1000.0 / source.unitScale,
                                 -d.z * 1000.0 / source.unitScale};
        } else {
            place.translation = {light.mPosition.x, light.mPosition.y, light.mPosition.z};
            if (light.mType == aiLightSource_SPOT)
                out.warnings.push_back("light " + std::string(light.mName.C_Str()) + ": a spot light becomes a point light");
        }
        content::SceneLight converted;
        converted.name = safeName(light.mName.C_Str(), "Light");
        converted.keys = sampler.keys(*node, place, true);
        // A point light has no direction, so its angles are dropped. This comes after sampling,
        // where the node's rotation still has to swing the offset of a directional light.
        for (content::Key& k : converted.keys) k.heading = k.pitch = k.bank = 0;
        splitColour(light.mColorDiffuse, converted.red, converted.green, converted.blue, converted.intensity);
        // A directional light gets no range, as it stands far away only to imitate parallel light.
        if (light.mType != aiLightSource_DIRECTIONAL) converted.range = lightRange(*node) * source.unitScale;
        out.scene.lights.push_back(std::move(converted));
    }
    if (hasAmbient) {
        double intensity = 0;
        splitColour(ambient, out.scene.ambientRed, out.scene.ambientGreen, out.scene.ambientBlue, intensity);
        out.scene.ambientIntensity = intensity;
    } else {
        // Without an ambient light the scene gets a low default level; an ambient light that is
        // black gives 0 instead.
        out.scene.ambientIntensity = 0.25;
    }
}

}  // namespace

// Without asScene, placement is baked into the vertices and animation, camera and lights are
// ignored; with it, placement becomes keys. On failure error is set, and out may already hold
// warnings or scene data.
bool convertWithAssimp(const std::string& path, const ConvertOptions& options, bool asScene, Conversion& out,
                       std::string& error) {
    Source source;
    if (!load(path, options, source, error)) return false;
    if (!asScene) {
        objectsOnly(source, out);
    } else {
        const aiAnimation* animation = source.scene->mNumAnimations ? source.scene->mAnimations[0] : nullptr;
        if (source.scene->mNumAnimations > 1) out.warnings.push_back("only the first animation is kept");
        // Objects, camera and lights share one sampler, so their keys run over the same frames.
        const Sampler sampler(source, options, animation);
        sceneObjects(source, sampler, out);
        sceneCamera(source, sampler, out);
        sceneLights(source, sampler, out);
        // A still file has 0 frames, but the scene is given at least 1.
        out.scene.lastFrame = std::max(1, sampler.frames());
        out.scene.framesPerSecond = options.fps;
    }
    // Checked last, because both paths drop objects that turn out to have no polygons.
    if (out.objects.empty()) {
        error = "no polygons in the file's meshes";
        return false;
    }
    return true;
}

}  // namespace convert
