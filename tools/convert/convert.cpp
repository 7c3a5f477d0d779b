/*
 * Chooses a reader for the input and hands its result to the writer. The input is recognised by
 * its first bytes and the output by its extension, so a misnamed input still reaches the right
 * reader. convertFile reads the file, lets one of three readers fill a Conversion, and passes that
 * to writeConversion only if the reader succeeded.
 */
#include "convert.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "conversion_output.h"

namespace convert {

namespace {

enum class InputKind { Lwob, LwscVersion1, Other };

// Data too short to hold the text at that offset gives false, so callers need no length check of
// their own.
bool startsWith(const std::vector<uint8_t>& bytes, size_t at, const char* text) {
    const size_t n = std::char_traits<char>::length(text);
    return bytes.size() >= at + n && std::equal(text, text + n, bytes.begin() + at);
}

// Our own formats by their first bytes: FORM....LWOB, or LWSC with version 1 on the next line.
InputKind inputKindOf(const std::vector<uint8_t>& bytes) {
    // Bytes 4 to 7 hold the chunk length of the FORM header and differ from file to file, so they
    // are skipped.
    if (startsWith(bytes, 0, "FORM") && startsWith(bytes, 8, "LWOB")) return InputKind::Lwob;
    if (!startsWith(bytes, 0, "LWSC")) return InputKind::Other;
    size_t at = 4;
    while (at < bytes.size() && std::isspace(bytes[at])) ++at;
    // The 1 must stand alone: "1" followed by a line break or the end of the data matches, while
    // "10" goes to the import library.
    const bool one = at < bytes.size() && bytes[at] == '1' && (at + 1 == bytes.size() || std::isspace(bytes[at + 1]));
    return one ? InputKind::LwscVersion1 : InputKind::Other;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::error_code ignored;
    // Folders are turned away here, since some platforms let a stream open them. An empty file
    // passes and yields no bytes.
    if (!std::filesystem::is_regular_file(path, ignored)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

OutputKind outputKindOf(const std::string& output) {
    std::string e = std::filesystem::path(output).extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (e == ".lwo") return OutputKind::Objects;
    if (e == ".lws") return OutputKind::Scene;
    return OutputKind::Unknown;
}

bool convertFile(const std::string& input, const std::string& output, const ConvertOptions& options,
                 ConvertReport& report, std::string& error) {
    const OutputKind outputKind = outputKindOf(output);
    if (outputKind == OutputKind::Unknown) {
        error = output + ": the output must end in .lwo (objects) or .lws (a scene)";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!readFile(input, bytes)) {
        error = input + ": not found";
        return false;
    }
    Conversion conversion;
    std::string reason;
    bool ok = false;
    switch (inputKindOf(bytes)) {
        case InputKind::Lwob:
            ok = convertLwobObject(bytes, options, conversion, reason);
            break;
        case InputKind::LwscVersion1:
            // For an object output the && stops before the scene is read, and the next line
            // supplies the reason.
            ok = outputKind == OutputKind::Scene && convertLwscScene(input, options, conversion, reason);
            if (outputKind != OutputKind::Scene) reason = "a scene converts to a scene (.lws)";
            break;
        case InputKind::Other:
            ok = convertWithAssimp(input, options, outputKind == OutputKind::Scene, conversion, reason);
            break;
    }
    if (!ok) {
        error = input + ": " + reason;
        return false;
    }
    // Set before writing, so the caller has the reader's warnings even if writing fails. On
    // success writeConversion replaces them with the list that includes its own.
    report.warnings = conversion.warnings;
    return writeConversion(conversion, output, outputKind == OutputKind::Scene, report, error);
}

}  // namespace convert
