// Script text through both passes: the timeline pass, then the resource pass in an empty
// scratch folder with no device, so every load command fails at its file and nothing is drawn.
//
// A "repeat" block is written out once per repetition, so a script may ask for up to 2^31
// copies of its block; that takes as long and as much memory as it says and is no fault of
// the readers. Inputs with a repeat count above kMostRepeats are passed over.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "director/demo.h"
#include "scratch_folder.h"

namespace {

constexpr long kMostRepeats = 10000;

bool asksForHugeRepeats(const std::string& text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (size_t at = lower.find("repeat"); at != std::string::npos;
         at = lower.find("repeat", at + 1)) {
        const char* rest = lower.c_str() + at + 6;
        if (std::labs(std::strtol(rest, nullptr, 10)) > kMostRepeats) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::scratchFolder();
    std::string text(reinterpret_cast<const char*>(data), size);
    if (asksForHugeRepeats(text)) return 0;
    Demo demo;
    demo.setScript(std::move(text));
    demo.readTimeline();
    demo.loadResources();
    return 0;
}
