// Scene files: the full read (objects named by the input resolve to the scratch folder's
// "a.lwo"), the key-set read, and key adoption between the two.
#include <cstdint>
#include <string>

#include "../assets/lwob_writer.h"
#include "assets/scene.h"
#include "scratch_folder.h"

namespace {

void prepareFolder() {
    using namespace lwobtest;
    const Bytes object = form({pnts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
                               srfs({"skin"}), pols({{0, 1, 2, 3}, {0, 2}}),
                               surf("skin", {colr(200, 100, 50), flag(4)})});
    fuzzing::scratchFolder();
    fuzzing::writeScratchFile("a.lwo", object.data(), object.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = (prepareFolder(), true);
    (void)prepared;
    fuzzing::writeScratchFile("input.lws", data, size);
    std::string error;
    Scene scene;
    const bool full = scene.readSceneFile("input.lws", &error);
    Scene keys;
    const bool keySet = keys.readKeySet("input.lws", &error);
    if (full && keySet) scene.adoptKeys(keys);
    return 0;
}
