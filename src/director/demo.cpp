#include "director/demo.h"

#include "show/script.h"

namespace {

// Scripts given as text may come with bare line feeds; the script reader finds line ends by
// their carriage return, so every bare line feed gets one.
std::string withCarriageReturns(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

Demo::Demo() : script(builtInScript()) {
    auto scroll = std::make_unique<TextEntry>("skrol");
    scroll->text = builtInScrollText();
    own(texts, std::move(scroll));
}

Demo::~Demo() = default;

void Demo::setScript(std::string text) { script = withCarriageReturns(text); }
