#pragma once
// showreel-tool convert: any 3D file the import library reads, or our own LightWave files,
// into LWOB objects (OUTPUT ending in .lwo) or a version-1 scene with its objects beside it
// (OUTPUT ending in .lws). Paths written into the files (object paths of a scene, pictures of
// image maps) are relative to the working folder, the folder the show reads its assets from.

#include <string>
#include <vector>

#include "conversion.h"

namespace convert {

enum class OutputKind { Objects, Scene, Unknown };
OutputKind outputKindOf(const std::string& output);

struct ConvertReport {
    std::vector<std::string> written;   // every file written, in order
    std::vector<std::string> warnings;  // what the files do not keep
};

// Converts input into output. False with *error, one line that names the file at fault;
// nothing is written then.
bool convertFile(const std::string& input, const std::string& output, const ConvertOptions& options,
                 ConvertReport& report, std::string& error);

}  // namespace convert
