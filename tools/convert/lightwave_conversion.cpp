// LightWave files of our own formats, read by the show's own readers (the import library
// misreads them): an LWOB object, and a version-1 scene with the objects it names.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "assets/object_reader.h"
#include "assets/scene.h"
#include "conversion.h"
#include "materials.h"
#include "pictures/picture.h"
#include "picture_conversion.h"
#include "platform/display/device.h"
#include "platform/files/files.h"

namespace convert {

namespace {

// Applies to points and light ranges, which the reader holds a hundred times larger than the file
// does. Key positions are not divided by it.
constexpr double kModelUnitsPerFileUnit = 100.0;
// A size of 1 in the file is held as 101 by the reader, so dividing by this gives back 1.
constexpr double kMapSizeFactor = 101.0;  // the reader's factor on TSIZ

// Without a given scale the factor is 1, because these files are already in file units.
double unitScaleOf(const ConvertOptions& options) { return options.scaleGiven ? options.scale : 1.0; }

// The colour is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
content::Surface surfaceOf(const LwobModel& model) {
    content::Surface s;
    s.name = model.surfaceName.empty() ? "Default" : model.surfaceName;
    s.red = (model.colour >> 16) & 0xFF;
    s.green = (model.colour >> 8) & 0xFF;
    s.blue = model.colour & 0xFF;
    s.flags = (model.smoothing ? content::kFlagSmoothing : 0) | (model.outline ? content::kFlagOutline : 0);
    // A transparency of 0.5 becomes 128. Values above 1 pass through, and the limit of 32767 keeps
    // the result within a signed 16-bit number.
    if (model.hasTransparency && model.transparency > 0)
        s.transparency = static_cast<unsigned>(std::lround(std::min(model.transparency * 255.0, 32767.0)));
    return s;
}

// The image map of the model, when its picture is found (relative to the working folder).
void keepImageMap(const LwobModel& model, double unitScale, ObjectFile& object, std::vector<std::string>& warnings) {
    const LwobTexture& t = model.texture;
    if (!t.present) return;
    const std::string found = files::resolvePath(t.path);
    if (found.empty()) {
        warnings.push_back("picture " + t.path + " not found: the object keeps its colour alone");
        return;
    }
    const std::filesystem::path file(found);
    object.picture.file = found;
    object.picture.fileName = file.filename().string();
    std::string reason;
    // A format the player reads is left to be copied and embedded stays empty. Any other is
    // converted now, and the name changes to .png to match the bytes.
    if (!isPlayerPictureFormat(file.extension().string())) {
        object.picture.fileName = file.stem().string() + ".png";
        if (!pictureFileToPng(found, object.picture.embedded, reason)) {
            warnings.push_back("picture " + t.path + " is not kept (" + reason + "): the object keeps its colour alone");
            // Clears the path and name set above, so a failed conversion leaves no half-filled
            // picture behind.
            object.picture = {};
            return;
        }
    }
    content::Surface& s = object.mesh.surface;
    s.hasMap = true;
    s.map.kind = t.kind;
    s.map.flags = t.hasFlags ? t.flags : 0;
    // The reader's factor is taken out and the unit scale put in, so the map grows with the
    // points. Without a stored size the map gets one file unit per axis, scaled likewise.
    s.map.size = t.hasSize ? content::Vec{t.size.x, t.size.y, t.size.z} * (unitScale / kMapSizeFactor)
                           : content::Vec{1, 1, 1} * unitScale;
    object.hasPicture = true;
}

// A point at 250 in the model goes out as 2.5 with a unit scale of 1. The same unit scale must
// reach the points, the image map and the keys, or they no longer fit together.
ObjectFile objectOf(const LwobModel& model, double unitScale, std::vector<std::string>& warnings) {
    ObjectFile object;
    const double f = unitScale / kModelUnitsPerFileUnit;
    for (const Vec3& p : model.points) object.mesh.points.push_back({p.x * f, p.y * f, p.z * f});
    for (const LwobFace& face : model.faces) {
        // A negative third index marks a face of two points, which is written as a two-point
        // polygon.
        if (face.indices[2] < 0)
            object.mesh.polygons.push_back({face.indices[0], face.indices[1]});
        else
            object.mesh.polygons.push_back({face.indices[0], face.indices[1], face.indices[2]});
    }
    object.mesh.surface = surfaceOf(model);
    keepImageMap(model, unitScale, object, warnings);
    return object;
}

// Only positions take the unit scale; angles, scale factors and frames have no length in them. A
// null array gives no keys.
std::vector<content::Key> keysOf(const MotionKeyArray& keys, int32_t count, double unitScale) {
    std::vector<content::Key> out;
    if (!keys) return out;
    // Bounded by both the stated count and the array's real size, so a count that is too large
    // reads nothing past the end.
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(keys->size()); ++i) {
        const MotionKey& m = (*keys)[i];
        content::Key k;
        k.position = content::Vec{m.x, m.y, m.z} * unitScale;
        k.heading = m.heading;
        k.pitch = m.pitch;
        k.bank = m.bank;
        k.scale = {m.scaleX, m.scaleY, m.scaleZ};
        k.frame = m.frame;
        out.push_back(k);
    }
    return out;
}

// A colour already multiplied by its intensity, as 0-255 channels and an intensity: of the
// intensities 1 and the largest channel, the one whose whole channels come nearest.
void splitColour(const Colour& c, unsigned& r, unsigned& g, unsigned& b, double& intensity) {
    const double largest = std::max({c.r, c.g, c.b});
    double bestError = INFINITY;
    for (double candidate : {1.0, largest}) {
        // An intensity below the largest channel would need a channel above 255, so 1 is passed
        // over for colours brighter than that. A largest channel of zero is passed over too, as it
        // would divide by zero; black is then kept at intensity 1.
        if (!(candidate > 0) || candidate < largest) continue;
        const double f = 255.0 / candidate;
        const long channels[3] = {std::lround(c.r * f), std::lround(c.g * f), std::lround(c.b * f)};
        // Sums what rounding loses. For (0.5, 0.25, 0), intensity 1 gives 128, 64, 0 and an error
        // near 0.003, while intensity 0.5 gives 255, 128, 0 and about 0.001, so 0.5 is chosen.
        const double error = std::fabs(channels[0] / f - c.r) + std::fabs(channels[1] / f - c.g) +
                             std::fabs(channels[2] / f - c.b);
        // Strictly smaller, so on a tie intensity 1 stays, being tried first.
        if (error < bestError) {
            bestError = error;
            r = static_cast<unsigned>(channels[0]);
            g = static_cast<unsigned>(channels[1]);
            b = static_cast<unsigned>(channels[2]);
            intensity = candidate;
        }
    }
    // Reached when no candidate gave a comparable error, as with a channel that is not a number.
    // The outputs are set here because the loop left them untouched.
    if (bestError == INFINITY) r = g = b = 0, intensity = 0;
}

content::SceneLight lightOf(const LoadedLightRecord& record, int number, double unitScale) {
    const Light& light = *record.light;
    content::SceneLight out;
    out.name = "Light" + std::to_string(number);
    out.keys = keysOf(light.keys, light.keyCount, unitScale);
    splitColour(light.colour, out.red, out.green, out.blue, out.intensity);
    // A positive range is scaled like the points: 500 becomes 5 with a unit scale of 1. Any
    // negative range is written as -1 and zero stays zero, so the sign keeps its meaning whatever
    // the scale.
    out.range = light.range > 0 ? light.range / kModelUnitsPerFileUnit * unitScale : (light.range < 0 ? -1 : 0);
    // The flare's size is read back from the x distance between its first two vertices: a distance
    // of 300 gives 0.5. With fewer vertices the field keeps its default.
    if (record.flare && record.flare->vertices.size() >= 2)
        out.flare = (record.flare->vertices[1].x - record.flare->vertices[0].x) / 600.0;
    return out;
}

// convertFile puts the input's name in front of every reason, so a reader error that already
// starts with it would name the file twice.
std::string withoutPathPrefix(const std::string& error, const std::string& path) {
    if (error.compare(0, path.size() + 2, path + ": ") == 0) return error.substr(path.size() + 2);
    return error;
}

}  // namespace

bool convertLwobObject(const std::vector<uint8_t>& bytes, const ConvertOptions& options, Conversion& out,
                       std::string& error) {
    LwobModel model;
    if (!parseLwob(bytes, model, &error)) return false;
    // A file can parse well and still hold nothing to draw; it is refused here before an object is
    // added.
    if (model.faces.empty()) {
        error = "no polygons in the object";
        return false;
    }
    out.objects.push_back(objectOf(model, unitScaleOf(options), out.warnings));
    return true;
}

bool convertLwscScene(const std::string& path, const ConvertOptions& options, Conversion& out, std::string& error) {
    const double unitScale = unitScaleOf(options);
    // The scene keeps plain pointers to the device and the registry. Both are declared before it
    // so that they are destroyed after it.
    display::Device device{display::DeviceOptions{}};
    PictureRegistry registry;
    Scene scene;
    scene.device = &device;
    scene.pictureList = &registry;
    if (!scene.readSceneFile(path, &error)) {
        error = withoutPathPrefix(error, path);
        return false;
    }
    std::map<std::string, size_t> objectOfPath;
    for (const LoadedObjectRecord& record : scene.loadedObjects) {
        // Objects are matched by resolved path, so a file the scene loads five times becomes one
        // object with five instances.
        auto known = objectOfPath.find(record.resolvedPath);
        if (known == objectOfPath.end()) {
            std::vector<uint8_t> bytes;
            LwobModel model;
            std::string reason;
            if (!files::readWholeFile(record.resolvedPath, bytes) || !parseLwob(bytes, model, &reason)) {
                error = record.writtenPath + ": " + (reason.empty() ? "cannot be read" : reason);
                return false;
            }
            ObjectFile object = objectOf(model, unitScale, out.warnings);
            // Slashes are normalised first so that stem() finds the file name in a backslash path:
            // "Objects\Red Chair.lwo" gives "-Red_Chair". Equal names from different folders are
            // told apart later by uniqueName.
            object.suffix = "-" + safeName(std::filesystem::path(files::normalizeSlashes(record.writtenPath)).stem().string(),
                                           "Object");
            out.objects.push_back(std::move(object));
            known = objectOfPath.emplace(record.resolvedPath, out.objects.size() - 1).first;
        }
        // Added for every record, also when the object was already known, since each has its own
        // motion.
        out.instances.push_back({known->second, keysOf(record.object->keys, record.object->keyCount, unitScale)});
    }
    for (size_t i = 0; i < scene.loadedLights.size(); ++i)
        out.scene.lights.push_back(lightOf(scene.loadedLights[i], static_cast<int>(i + 1), unitScale));
    out.scene.cameraKeys = keysOf(scene.camera.keys, scene.camera.keyCount, unitScale);
    out.scene.zoomFactor = scene.zoomFactor;
    // Set without a condition, so the writer adds no camera to a scene read this way. A missing
    // light is still added there.
    out.hasCamera = true;
    splitColour(scene.ambientColour, out.scene.ambientRed, out.scene.ambientGreen, out.scene.ambientBlue,
                out.scene.ambientIntensity);
    if (scene.fogRange != 0) {
        out.scene.fog = true;
        out.scene.fogMaxDistance = scene.fogRange / kModelUnitsPerFileUnit * unitScale;
        out.scene.fogRed = (scene.fogColour >> 16) & 0xFF;
        out.scene.fogGreen = (scene.fogColour >> 8) & 0xFF;
        out.scene.fogBlue = scene.fogColour & 0xFF;
    }
    out.scene.lastFrame = scene.lastFrame;
    // Checked last, so a scene holding only lights or a camera is refused.
    if (out.objects.empty()) {
        error = "no objects in the scene";
        return false;
    }
    return true;
}

}  // namespace convert
