// Script text through both passes: the timeline pass, then the resource pass in an empty
// scratch folder with no device, so every load command fails at its file and nothing is drawn.
#include <cstdint>
#include <string>

#include "director/demo.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::scratchFolder();
    std::string text(reinterpret_cast<const char*>(data), size);
    Demo demo;
    demo.setScript(std::move(text));
    demo.readTimeline();
    demo.loadResources();
    return 0;
}
