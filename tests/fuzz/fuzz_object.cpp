// Object files: the whole read into a scene object (the in-memory parser, triangulation,
// texture mapping with a real picture: the scratch folder holds "t.png", and the picture the
// input's image map names is made there too when its name is a plain relative path), the
// surface-settings read, and then one frame of a scene holding just that object,
// drawn through the display device: the object's render list decides which draw routine
// (faceted, smooth, wireframe, outlined, textured or not) its triangles and lines go through,
// so the reader, the mapping and the rasteriser meet the same input.
//
// Each input gets a device of its own, small so that drawing costs little: the device keeps
// every texture made on it until it is destroyed, and the object reader makes one for each
// picture it loads (a device kept for the whole run grew by a texture per input, and the
// leak checks libFuzzer runs scanned an ever larger heap). The batches are smaller than the
// show's, which also makes them flush more often.
//
// Ear clipping costs up to n^3 steps for a tangled polygon of n corners up to the clipper's
// limit of 1024 corners: one such polygon stalls the read for seconds under the sanitizers
// (regressions/object/tangled-1021-corners takes 0.6 s in a release build, 6 to 10 s here).
// Until the clipper is cheaper, inputs whose polygon records would let it spend more than
// kEarClippingBudget are passed over (and kept out of the corpus), so that the fuzzer keeps
// its pace; polygons of up to about 125 corners, and any number of small ones, still go in.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "../assets/lwob_writer.h"
#include "stage/show_stage.h"
#include "platform/display/vertex_batch.h"
#include "assets/object_reader.h"
#include "assets/scene.h"
#include "geometry/light.h"
#include "geometry/scene_object.h"
#include "pictures/picture.h"
#include "platform/display/device.h"
#include "scratch_folder.h"
#include "render/scene_pass.h"

namespace {

constexpr int kScreenWidth = 96;
constexpr int kScreenHeight = 72;
constexpr int kBatchVertices = 1500;
constexpr double kEarClippingBudget = 2.0e6;  // corners cubed, summed over the polygons

uint32_t bigEndian(const uint8_t* at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
    return value;
}

// What the ear clipper might spend on the input: every "POLS" tag anywhere in it is walked as
// the reader walks its polygon records (detail groups included), and each polygon of 4 to
// 1024 corners that fits in its chunk counts as its corner count cubed. It may count more
// than the reader triangulates, never less.
double earClippingCost(const uint8_t* data, size_t size) {
    double cost = 0.0;
    for (size_t tag = 0; tag + 8 <= size; ++tag) {
        // Byte by byte rather than memcmp, whose fuzzer hook would note every position.
        if (data[tag] != 'P' || data[tag + 1] != 'O' || data[tag + 2] != 'L' || data[tag + 3] != 'S') continue;
        const size_t end = std::min<uint64_t>(size, tag + 8 + static_cast<uint64_t>(bigEndian(data + tag + 4, 4)));
        size_t at = tag + 8;
        while (at + 2 <= end) {
            const uint32_t corners = bigEndian(data + at, 2);
            at += 4 + 2 * static_cast<size_t>(corners);
            // A record that runs past the chunk fails the read before it is triangulated.
            if (at > end) break;
            if (corners > 3 && corners <= 1024) cost += static_cast<double>(corners) * corners * corners;
            // A negative surface number is followed by a count of detail polygons.
            if (at <= end && (bigEndian(data + at - 2, 2) & 0x8000)) at += 2;
        }
    }
    return cost;
}

// A device, its batches and probe surface, and an empty scene wired to them as the player
// wires its scenes (camera at the origin looking along +z, focal length the screen width).
struct Stage {
    display::Device device{options()};
    VertexBatch primary;
    VertexBatch secondary;
    PictureRegistry registry;
    PictureStore pictures;
    Scene scene;

    static display::DeviceOptions options() {
        display::DeviceOptions options;
        options.width = kScreenWidth;
        options.height = kScreenHeight;
        return options;
    }

    Stage() {
        setDefaultDeviceStates(device);
        primary.capacity = kBatchVertices;
        secondary.capacity = kBatchVertices;
        if (!primary.create(&device) || !secondary.create(&device)) std::abort();
        display::Surface* probe = nullptr;
        if (device.createImageSurface(1, 1, display::Format::X8R8G8B8, &probe) != display::kOk) std::abort();
        scene.screenWidth = kScreenWidth;
        scene.screenHeight = kScreenHeight;
        scene.device = &device;
        scene.primaryBatch = &primary;
        scene.secondaryBatch = &secondary;
        scene.probeSurface = probe;
        scene.pictureList = &registry;
        scene.zoomFactor = 3.23;
        scene.ambientColour = {0.3, 0.3, 0.3};
        scene.lastFrame = 0;
    }
};

// Moves the model so that the middle of its box (over its finite points) is its origin.
void centreOnBox(SceneObject& object) {
    Vec3 low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};
    for (const Vec3& v : object.vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) continue;
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    if (!(low.x <= high.x)) return;
    const Vec3 middle{low.x / 2 + high.x / 2, low.y / 2 + high.y / 2, low.z / 2 + high.z / 2};
    for (Vec3& v : object.vertices) v = {v.x - middle.x, v.y - middle.y, v.z - middle.z};
}

// Makes the picture that the input's first TIMG sub-chunk names exist in the scratch folder
// (as the tiny PNG, whatever its extension says), so that image maps load a picture and are
// projected. Only plain relative names are made, at most kMadePictures of them over the run.
void provideNamedPicture(const uint8_t* data, size_t size) {
    constexpr size_t kMadePictures = 64;
    static std::set<std::string> made;
    static const char tag[] = "TIMG";
    const uint8_t* end = data + size;
    const uint8_t* at = std::search(data, end, tag, tag + 4);
    if (end - at < 6) return;
    const size_t length = bigEndian(at + 4, 2);
    std::string name;
    for (const uint8_t* c = at + 6; c < end && c < at + 6 + length && *c != 0; ++c)
        name.push_back(static_cast<char>(*c));
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.size() > 80 || made.size() >= kMadePictures || made.count(name)) return;
    if (name.front() == '/' || name.back() == '/' || name.find("..") != std::string::npos ||
        name.find("//") != std::string::npos)
        return;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr("._- /", c) == nullptr) return;
    made.insert(name);
    // A name that runs through a file as if it were a folder cannot be made; it stays missing.
    std::error_code failed;
    const std::filesystem::path path = fuzzing::scratchFolder() / name;
    std::filesystem::create_directories(path.parent_path(), failed);
    if (failed || std::filesystem::is_directory(path, failed)) return;
    const auto& png = lwobtest::tinyPng();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = [] {
        fuzzing::scratchFolder();
        const auto& png = lwobtest::tinyPng();
        fuzzing::writeScratchFile("t.png", png.data(), png.size());
        return true;
    }();
    (void)prepared;

    if (earClippingCost(data, size) > kEarClippingBudget) return -1;
    provideNamedPicture(data, size);
    fuzzing::writeScratchFile("input.lwo", data, size);
    Stage stage;
    auto object = std::make_unique<SceneObject>();
    object->camera = &stage.scene.camera;
    object->device = &stage.device;
    object->pictureList = &stage.registry;
    std::string error;
    const bool read = readObjectFile(*object, "input.lwo", &error, stage.pictures);
    const bool settingsRead = readSurfaceSettings(*object, "input.lwo", &error);
    // The settings read takes less of the file than the whole read: it may succeed alone,
    // never the other way round.
    if (read && !settingsRead) {
        std::fprintf(stderr, "fuzz_object: the whole read succeeded, the settings read failed: %s\n", error.c_str());
        std::abort();
    }
    if (!read) return 0;

    // Centred on its box (objects are often modelled away from their origin), in front of
    // the camera, turned so that no axis faces it, at a distance at which it fills about a
    // third of the screen. Points that are not finite stay as they are and take no part in
    // the box; an object with such points is placed all the same, and the device drops what
    // cannot be drawn.
    centreOnBox(*object);
    object->computeExtents();
    const double extent = std::max({object->extents.x, object->extents.y, object->extents.z});
    object->position = {0.0, 0.0, kNearPlaneZ + 1.5 * extent};
    object->pitch = 20.0;
    object->heading = 35.0;
    const int list = Scene::renderListFor(*object);
    SceneObject* kept = stage.scene.adoptObject(std::move(object));
    stage.scene.renderLists[list - 1].append(kept);

    auto light = std::make_unique<Light>();
    light->position = {-kept->position.z, kept->position.z, 0.0};
    light->colour = {1.0, 0.9, 0.8};
    light->camera = &stage.scene.camera;
    stage.scene.lights.append(stage.scene.adoptLight(std::move(light)));

    stage.device.beginScene();
    renderScene(stage.scene, 0.0);
    stage.device.endScene();
    return 0;
}
