#pragma once
// Writing a conversion: the objects as OUTPUT (or OUTPUT's name with a suffix per material,
// and a part number beyond the point limit), their pictures beside them, and for a scene the
// .lws file naming them. A scene without a camera gets one looking at it from the front; one
// without lights gets a white light at the camera.

#include <string>

#include "convert.h"

namespace convert {

bool writeConversion(Conversion& conversion, const std::string& output, bool asScene, ConvertReport& report,
                     std::string& error);

// A path as the show's files write it: relative to the working folder in backslash style, or
// absolute when it lies outside that folder.
std::string showPath(const std::string& path);

}  // namespace convert
