// showreel-tool inspect FILE... [--data DIR]
//
// Prints one JSON object per line for each LightWave object (LWOB) or scene (LWSC) file:
// what the readers make of it. Every line is valid UTF-8: names and paths whose bytes are
// not UTF-8 are read as Latin-1. Object paths named by a scene are resolved relative to the
// working folder, or to DIR when given (the FILE arguments themselves stay relative to the
// folder the tool was started in). A file that cannot be read gives one line on stderr and
// exit code 1; the other files are still inspected.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "assets/object_reader.h"
#include "assets/scene.h"
#include "commands.h"
#include "tool_options.h"
#include "json_text.h"
#include "pictures/picture.h"
#include "platform/display/device.h"
#include "platform/files/files.h"

namespace {

// The shortest text that reads back as the same double.
std::string jsonNumber(double value) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value)) return "null";
    char buffer[32];
    // The shortest form of a double takes at most 24 characters, so the buffer suffices and the
    // error code needs no check. to_chars writes no terminator, hence the length from result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string jsonBool(bool value) { return value ? "true" : "false"; }

std::string hexColour(uint32_t colour) {
    char buffer[16];
    // The mask drops the top byte, so 0xFF00FF80 prints as "0x00FF80". The quotes are part of the
    // result because JSON has no hexadecimal numbers; with them and the terminator it takes 11
    // bytes.
    std::snprintf(buffer, sizeof buffer, "\"0x%06X\"", colour & 0xFFFFFFu);
    return buffer;
}

std::string triple(double a, double b, double c) {
    return "[" + jsonNumber(a) + "," + jsonNumber(b) + "," + jsonNumber(c) + "]";
}

// Fills a throwaway SceneObject with the three properties and asks Scene::renderListFor, so the
// rule for choosing a list is not repeated here.
int listFor(bool smoothing, bool outline, double transparency) {
    SceneObject probe;
    probe.smoothing = smoothing;
    probe.outline = outline;
    probe.transparency = transparency;
    return Scene::renderListFor(probe);
}

std::string describeObject(const std::string& file, const LwobModel& model) {
    // A model without a transparency value counts as 0.0, both in the printed field and in the
    // choice of render list, so the two agree.
    const double transparency = model.hasTransparency ? model.transparency : 0.0;
    std::string texture = "null";
    if (model.texture.present) {
        const Vec3& s = model.texture.size;
        // A texture can be present without a size; then only its size field is null, while path,
        // kind and flags are still printed.
        texture = "{\"path\":" + jsonString(model.texture.path) +
                  ",\"kind\":" + jsonString(model.texture.kind) +
                  ",\"flags\":" + std::to_string(model.texture.flags) +
                  ",\"size\":" + (model.texture.hasSize ? triple(s.x, s.y, s.z) : "null") + "}";
    }
    return "{\"file\":" + jsonString(file) + ",\"format\":\"LWOB\"" +
           ",\"points\":" + std::to_string(model.points.size()) +
           ",\"polygons\":" + std::to_string(model.polygonRecords) +
           ",\"triangles\":" + std::to_string(model.triangleCount()) +
           ",\"lines\":" + std::to_string(model.lineCount()) +
           ",\"surface\":" + jsonString(model.surfaceName) +
           ",\"colour\":" + hexColour(model.colour) +
           ",\"smoothing\":" + jsonBool(model.smoothing) +
           ",\"outline\":" + jsonBool(model.outline) +
           ",\"transparency\":" + jsonNumber(transparency) +
           ",\"renderList\":" + std::to_string(listFor(model.smoothing, model.outline, transparency)) +
           ",\"texture\":" + texture + "}";
}

// Counts one for each polygon that is not a line, without looking at its number of corners: five
// polygons of which two are lines give 3.
int32_t triangleCount(const SceneObject& object) {
    int32_t count = 0;
    for (const Polygon& polygon : object.polygons) count += polygon.isLine() ? 0 : 1;
    return count;
}

std::string describeScene(const std::string& file, const Scene& scene) {
    std::string objects;
    for (const LoadedObjectRecord& record : scene.loadedObjects) {
        // The text is empty only before the first record, so commas fall between items and none
        // trails.
        if (!objects.empty()) objects += ",";
        objects += "{\"path\":" + jsonString(record.resolvedPath) +
                   ",\"keys\":" + std::to_string(record.object->keyCount) +
                   ",\"renderList\":" + std::to_string(record.renderList) +
                   ",\"triangles\":" + std::to_string(triangleCount(*record.object)) + "}";
    }
    std::string lights;
    for (const LoadedLightRecord& record : scene.loadedLights) {
        const Light& light = *record.light;
        if (!lights.empty()) lights += ",";
        lights += "{\"keys\":" + std::to_string(light.keyCount) +
                  ",\"colour\":" + triple(light.colour.r, light.colour.g, light.colour.b) +
                  ",\"range\":" + jsonNumber(light.range) +
                  ",\"flare\":" + jsonBool(record.flare != nullptr) + "}";
    }
    // A range of exactly 0 is printed as no fog at all, and the fog colour is then left out.
    const std::string fog = scene.fogRange != 0.0
                                ? "{\"range\":" + jsonNumber(scene.fogRange) +
                                      ",\"colour\":" + hexColour(scene.fogColour) + "}"
                                : "null";
    const Colour& a = scene.ambientColour;
    // objects and lights hold bare items; the brackets are added here, so a scene without any
    // prints [].
    return "{\"file\":" + jsonString(file) + ",\"lastFrame\":" + std::to_string(scene.lastFrame) +
           ",\"zoomFactor\":" + jsonNumber(scene.zoomFactor) + ",\"ambient\":" + triple(a.r, a.g, a.b) +
           ",\"fog\":" + fog + ",\"objects\":[" + objects + "],\"lights\":[" + lights +
           "],\"camera\":{\"keys\":" + std::to_string(scene.camera.keyCount) + "}}";
}

struct InspectRequest {
    // The words as typed, kept for output and messages; the paths actually opened are worked out
    // separately in runInspect.
    std::vector<std::string> files;
    std::string dataFolder;
};

// The size is compared first so that std::equal cannot read past the end of a file shorter than
// the text; an empty file simply does not match.
bool startsWith(const std::vector<uint8_t>& bytes, const char* text) {
    const size_t n = std::char_traits<char>::length(text);
    return bytes.size() >= n && std::equal(text, text + n, bytes.begin());
}

// Inspects one file (an absolute path when a data folder is in use); prints its line or
// returns false with the reason.
bool inspectFile(const std::string& shown, const std::string& path, display::Device& device,
                 std::string& error) {
    std::vector<uint8_t> bytes;
    if (!files::readWholeFile(path, bytes)) {
        error = shown + ": not found";
        return false;
    }
    // The content picks the reader, not the file extension. FORM opens IFF files of other kinds
    // too, so parseLwob can still refuse the file and give its reason.
    if (startsWith(bytes, "FORM")) {
        LwobModel model;
        std::string reason;
        if (!parseLwob(bytes, model, &reason)) {
            error = shown + ": " + reason;
            return false;
        }
        std::printf("%s\n", describeObject(shown, model).c_str());
        return true;
    }
    if (startsWith(bytes, "LWSC")) {
        // Declared before the scene so that it is destroyed after it, as the scene holds a pointer
        // to it. Each scene file gets a fresh registry.
        PictureRegistry registry;
        Scene scene;
        scene.device = &device;
        scene.pictureList = &registry;
        if (!scene.readSceneFile(path, &error)) {
            // Puts the name the user typed back in place of the opened path: with a.lws opened as
            // /work/a.lws, "/work/a.lws: reason" becomes "a.lws: reason". Messages that start with
            // anything else stay unchanged.
            if (error.compare(0, path.size(), path) == 0) error = shown + error.substr(path.size());
            return false;
        }
        std::printf("%s\n", describeScene(shown, scene).c_str());
        return true;
    }
    error = shown + ": not a LightWave object (FORM LWOB) or scene (LWSC)";
    return false;
}

}  // namespace

const CommandTable& inspectCommand() {
    static const CommandTable command = {
        "inspect",
        "FILE...",
        "LightWave objects and scenes as JSON lines",
        "Prints one JSON line per LightWave object (LWOB) or scene (LWSC) file.\n",
        {{"--data", "DIR", "the folder object paths in scenes are relative to"}}};
    return command;
}

// Works in a fixed order: read the options, resolve the FILE arguments, switch to the data folder,
// then inspect each file. The resolving must come before the switch, because both depend on the
// working folder.
int runInspect(const ToolArguments& arguments) {
    InspectRequest request;
    ParsedOptions options;
    const ReadOutcome read = readOptions(inspectCommand(), arguments, options, &request.files);
    if (!read.proceed) return read.exitCode;
    if (request.files.empty()) return usageError(inspectCommand(), "no file given");
    if (options.has("--data")) request.dataFolder = options.value("--data");
    std::vector<std::string> paths;
    for (const std::string& file : request.files) {
        std::string resolved = files::resolvePath(file);
        if (!resolved.empty() && !request.dataFolder.empty()) {
            std::error_code ignored;
            // Pins the file to the starting folder. Started in /work with --data /show, a.lws
            // stays /work/a.lws; left relative, it would be looked up in /show after the switch
            // below.
            resolved = std::filesystem::absolute(resolved, ignored).string();
        }
        // A path that did not resolve keeps the word as typed, so paths has one entry per file and
        // shares its index with request.files.
        paths.push_back(resolved.empty() ? file : resolved);
    }
    if (!request.dataFolder.empty()) {
        std::error_code failure;
        // Changes the folder for the whole process, which is how relative object paths inside
        // scenes come to be found under DIR.
        std::filesystem::current_path(request.dataFolder, failure);
        if (failure) {
            std::fprintf(stderr, "showreel-tool: inspect: cannot use data folder %s\n",
                         request.dataFolder.c_str());
            // Ends the run before any file is inspected, so nothing has been printed on stdout.
            return kExitUsage;
        }
    }

    // One device with default options serves all files; inspectFile hands it on only for scenes.
    display::Device device{display::DeviceOptions{}};
    int exitCode = kExitSuccess;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string error;
        if (!inspectFile(request.files[i], paths[i], device, error)) {
            // stdout is usually buffered when redirected while stderr is not. Flushing first keeps
            // the lines of earlier files ahead of this message when both go to the same place.
            std::fflush(stdout);
            std::fprintf(stderr, "showreel-tool: %s\n", error.c_str());
            // Never set back to success, so one failing file decides the exit code even when later
            // files are read without trouble.
            exitCode = kExitFailure;
        }
    }
    return exitCode;
}
