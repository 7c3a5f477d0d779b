// Small LightWave files for tests that need a real object and scene on disk: an LWOB object
// of one colour on surface "Paint", and a scene that holds objects still.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline void putU32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
}
inline void putU16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v >> 8));
    s.push_back(static_cast<char>(v));
}
inline void putFloat(std::string& s, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putU32(s, bits);
}
// An IFF chunk with its pad byte.
inline void chunk(std::string& out, const char* tag, const std::string& data) {
    out += tag;
    putU32(out, static_cast<uint32_t>(data.size()));
    out += data;
    if (data.size() % 2) out.push_back('\0');
}

// An LWOB object: xyz holds the points (three floats each, file units), every polygon is a
// corner list on surface 1, "Paint", of colour r g b.
inline std::string lwobPainted(const std::vector<float>& xyz,
                               const std::vector<std::vector<uint16_t>>& polygons, uint8_t r,
                               uint8_t g, uint8_t b) {
    std::string pnts;
    for (float value : xyz) putFloat(pnts, value);
    const std::string surfaceName("Paint\0", 6);
    std::string pols;
    for (const auto& corners : polygons) {
        putU16(pols, static_cast<uint16_t>(corners.size()));
        for (uint16_t index : corners) putU16(pols, index);
        putU16(pols, 1);
    }
    std::string surf = surfaceName + "COLR";
    putU16(surf, 4);
    surf += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b), '\0'};
    std::string body = "LWOB";
    chunk(body, "PNTS", pnts);
    chunk(body, "SRFS", surfaceName);
    chunk(body, "POLS", pols);
    chunk(body, "SURF", surf);
    std::string file = "FORM";
    putU32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// An object of a scene file, standing still at (x, y, z) in file units.
struct StillObject {
    std::string path;
    double x = 0.0, y = 0.0, z = 0.0;
};

// A motion of one key holding (x, y, z) with no rotation and unit scale.
inline std::string stillMotion(double x, double y, double z) {
    std::ostringstream text;
    text << "  9\n  1\n  " << x << ' ' << y << ' ' << z
         << " 0 0 0 1 1 1 0 0 0 0 0\nEndBehavior 1\n";
    return text.str();
}

// A scene file with the objects standing still, white ambient light at full intensity, one
// black light that adds nothing, a camera at the origin looking along +z, and no fog.
inline std::string lwsStillScene(const std::vector<StillObject>& objects, int lastFrame = 60) {
    const std::string origin = stillMotion(0, 0, 0);
    std::string text = "LWSC\n1\n\nFirstFrame 1\nLastFrame " + std::to_string(lastFrame) +
                       "\nFrameStep 1\n\n";
    for (const StillObject& object : objects)
        text += "LoadObject " + object.path + "\nObjectMotion (unnamed)\n" +
                stillMotion(object.x, object.y, object.z) + "\n";
    text += "AmbientColor 255 255 255\nAmbIntensity 1.0\n\n";
    text += "AddLight\nLightName Light\nShowLight 1 7\nLightMotion (unnamed)\n" + origin +
            "LightColor 0 0 0\nLgtIntensity 0.0\nLightType 0\nShadowType 1\n\n";
    text += "ShowCamera 1 7\nCameraMotion (unnamed)\n" + origin + "ZoomFactor 3.2\n\n";
    text += "FogType 0\n";
    return text;
}

}  // namespace testsupport
