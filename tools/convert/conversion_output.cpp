/*
 * Turns a finished conversion into files: each object is split at the point limit and encoded, its
 * picture goes into the same folder, and for a scene the missing camera and light are filled in
 * before encoding. writeConversion drives this with one set of taken names, so pictures, object
 * parts and the scene file do not collide. Pictures are placed before their object is encoded
 * because the object holds the picture's path, and objects come before the scene that names them.
 * Everything is queued in StagedFiles, and the report is filled only after the commit succeeds.
 */
#include "conversion_output.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "object_split.h"
#include "staged_files.h"

namespace fs = std::filesystem;

namespace convert {

namespace {

// Kept in the same order as Conversion::objects, so an instance's object index also finds the
// parts the scene must name.
struct WrittenObject {
    std::vector<std::string> paths;  // one per part
};

// The first holder keeps the plain name and later ones count from 2: a second "Red.lwo" becomes
// "Red-2.lwo", a third "Red-3.lwo". The result is entered in taken, so one set must serve the
// whole job.
std::string uniqueName(const std::string& wanted, const std::string& extension, std::set<std::string>& taken) {
    std::string name = wanted + extension;
    for (int n = 2; taken.count(name); ++n) name = wanted + "-" + std::to_string(n) + extension;
    taken.insert(name);
    return name;
}

// The picture beside the objects; the same source keeps one file.
std::string placePicture(const ObjectFile& object, const fs::path& folder, const std::string& stem,
                         std::set<std::string>& taken, std::map<std::string, std::string>& placed,
                         StagedFiles& files) {
    // An embedded picture has no path to identify it, so its surface name serves as the key. A
    // picture from a file is keyed by its path, even when it was converted to PNG.
    const std::string source = object.picture.file.empty() ? "embedded:" + object.mesh.surface.name : object.picture.file;
    auto known = placed.find(source);
    if (known != placed.end()) return known->second;
    const fs::path name(object.picture.fileName);
    std::string base = name.stem().string();
    // A picture from a file keeps its own name unless that is taken; then brick.png beside
    // show.lws becomes show-brick.png. Embedded ones get the stem regardless, and uniqueName
    // settles what still clashes.
    if (!object.picture.file.empty() && taken.count(name.string())) base = stem + "-" + base;
    if (object.picture.file.empty()) base = stem + "-" + base;
    const std::string path = (folder / uniqueName(base, name.extension().string(), taken)).string();
    // The bytes decide, not the path: a converted picture has both, and copying its file would
    // bring back the unconverted format.
    if (object.picture.embedded.empty())
        files.addCopy(path, object.picture.file);
    else
        files.add(path, object.picture.embedded);
    placed.emplace(source, path);
    return path;
}

// Centre and radius of everything the scene places, at its first keys.
void sceneBounds(const Conversion& c, content::Vec& centre, double& radius) {
    // Inverted limits let the first point set both corners. With no points lo.x stays above hi.x,
    // which is how the empty case is recognised below.
    content::Vec lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const SceneInstance& instance : c.instances) {
        const content::Vec at = instance.keys.empty() ? content::Vec{} : instance.keys.front().position;
        for (const content::Vec& p : c.objects[instance.object].mesh.points) {
            const content::Vec q = at + p;
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
        }
    }
    if (lo.x > hi.x) lo = hi = content::Vec{};
    centre = (lo + hi) * 0.5;
    // Half the diagonal of the box: 2 by 2 by 1 gives 0.5 * 3 = 1.5. The floor of 0.01 keeps an
    // added camera off the centre when the scene is empty or a single point.
    radius = std::max(0.5 * std::sqrt(content::dot(hi - lo, hi - lo)), 0.01);
}

// The camera is settled first, because an added light copies its place from the camera's first
// key.
void addDefaults(Conversion& c) {
    content::Vec centre;
    double radius = 1;
    sceneBounds(c, centre, radius);
    if (!c.hasCamera) {
        content::Key key;
        // With the centre at the origin and a radius of 1.5, the camera stands at z = -3.9.
        key.position = centre + content::Vec{0, 0, -2.6 * radius};
        c.scene.cameraKeys = {key};
        c.scene.zoomFactor = 3.2;
        c.warnings.push_back("no camera: one looking at the scene from the front was added");
    }
    if (c.scene.lights.empty()) {
        content::SceneLight light;
        light.name = "Light";
        content::Key key = c.scene.cameraKeys.empty() ? content::Key{} : c.scene.cameraKeys.front();
        // Only the position and frame of the camera's key are kept; its turn and scale are reset.
        key.heading = key.pitch = key.bank = 0;
        key.scale = {1, 1, 1};
        light.keys = {key};
        c.scene.lights.push_back(light);
        c.warnings.push_back("no lights: a white light at the camera was added");
    }
}

}  // namespace

// The file need not exist yet: weakly_canonical resolves the part of the path that does and keeps
// the rest. This matters because writeConversion asks for the names of files that are still
// queued.
std::string showPath(const std::string& path) {
    std::error_code failure;
    const fs::path target = fs::weakly_canonical(fs::absolute(path), failure);
    const fs::path base = fs::weakly_canonical(fs::current_path(), failure);
    const fs::path relative = target.lexically_relative(base);
    if (failure || relative.empty() || *relative.begin() == "..") return target.generic_string();
    std::string text = relative.generic_string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

bool writeConversion(Conversion& conversion, const std::string& output, bool asScene, ConvertReport& report,
                     std::string& error) {
    const fs::path outputPath = fs::absolute(output);
    const fs::path folder = outputPath.parent_path();
    const std::string stem = outputPath.stem().string();
    std::error_code failure;
    fs::create_directories(folder, failure);
    if (failure) {
        error = folder.string() + ": cannot be created";
        return false;
    }
    StagedFiles files;
    std::set<std::string> taken;
    // Reserved first, so that no picture or object can take the scene's own name.
    if (asScene) taken.insert(outputPath.filename().string());
    std::map<std::string, std::string> placedPictures;
    std::vector<WrittenObject> written(conversion.objects.size());
    for (size_t i = 0; i < conversion.objects.size(); ++i) {
        ObjectFile& object = conversion.objects[i];
        if (object.hasPicture)
            object.mesh.surface.map.image =
                showPath(placePicture(object, folder, stem, taken, placedPictures, files));
        const std::vector<content::Mesh> parts = splitAtPointLimit(object.mesh);
        const std::string base = stem + object.suffix;
        for (size_t k = 0; k < parts.size(); ++k) {
            const std::string name = parts.size() > 1 ? base + "-" + std::to_string(k + 1) : base;
            const std::string path = (folder / uniqueName(name, ".lwo", taken)).string();
            files.add(path, content::encodeLwob(parts[k]));
            written[i].paths.push_back(path);
        }
        if (parts.size() > 1)
            conversion.warnings.push_back(base + ": more than 65535 points, split into " +
                                          std::to_string(parts.size()) + " objects");
    }
    if (asScene) {
        // Objects without instances are placed once each, at a default key. This must precede
        // addDefaults, whose bounds are measured over the instances.
        if (conversion.instances.empty())
            for (size_t i = 0; i < conversion.objects.size(); ++i) conversion.instances.push_back({i, {content::Key{}}});
        addDefaults(conversion);
        content::SceneDescription scene = conversion.scene;
        // All parts of a split object get the same keys, so they move as one.
        for (const SceneInstance& instance : conversion.instances)
            for (const std::string& path : written[instance.object].paths)
                scene.objects.push_back({showPath(path), instance.keys});
        files.add(outputPath.string(), content::encodeLwsc(scene));
    }
    if (!files.commit(error)) return false;
    report.written = files.paths();
    report.warnings = conversion.warnings;
    return true;
}

}  // namespace convert
