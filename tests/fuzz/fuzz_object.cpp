// Object files: the in-memory parser, the surface-settings parser, and the whole read into a
// scene object (triangulation, texture mapping with a real picture when the input names
// "t.png", which the scratch folder holds).
#include <cstdint>
#include <span>
#include <string>

#include "../assets/lwob_writer.h"
#include "assets/object_reader.h"
#include "geometry/camera.h"
#include "geometry/scene_object.h"
#include "overlay/picture.h"
#include "platform/display/device.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static display::Device device{display::DeviceOptions{}};
    static const bool prepared = [] {
        fuzzing::scratchFolder();
        const auto& png = lwobtest::tinyPng();
        fuzzing::writeScratchFile("t.png", png.data(), png.size());
        return true;
    }();
    (void)prepared;

    std::span<const uint8_t> bytes(data, size);
    LwobModel model;
    std::string reason;
    parseLwob(bytes, model, &reason);
    LwobSurfaceSettings settings;
    parseLwobSurfaceSettings(bytes, settings, &reason);

    fuzzing::writeScratchFile("input.lwo", data, size);
    Camera camera;
    PictureRegistry registry;
    PictureStore pictures;
    SceneObject object;
    object.camera = &camera;
    object.device = &device;
    object.pictureList = &registry;
    std::string error;
    readObjectFile(object, "input.lwo", &error, &pictures);
    readSurfaceSettings(object, "input.lwo", &error);
    return 0;
}
