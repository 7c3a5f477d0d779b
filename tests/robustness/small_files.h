// Small valid files of every kind the player reads, shared by the malformed-input test, the
// regression replay and the fuzzers' seed corpus. Each is as small as it can be while still
// reaching the interesting parts of its reader: counts, indices, sub-chunks, envelopes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../assets/lwob_writer.h"
#include "support/picture_files.h"

namespace smallfiles {

using Bytes = std::vector<uint8_t>;

// An object with four points, a quad, a concave pentagon, a line, a one-corner polygon and a
// detail polygon, two surfaces, and a planar image map on "t.png".
inline Bytes object() {
    using namespace lwobtest;
    Bytes polygons = polsData({{0, 1, 2, 3}, {0, 1, 4, 2, 3}, {0, 2}, {1}});
    // A detail polygon: a negative surface number, then a count and one record.
    putU16(polygons, 3);
    putU16(polygons, 0);
    putU16(polygons, 1);
    putU16(polygons, 2);
    putU16(polygons, static_cast<uint16_t>(-1));
    putU16(polygons, 1);
    putU16(polygons, 3);
    putU16(polygons, 1);
    putU16(polygons, 2);
    putU16(polygons, 3);
    putU16(polygons, 1);
    return formOf({pnts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.2f, 0}}),
                   srfs({"skin", "trim"}), chunk("POLS", polygons),
                   surf("skin", {colr(200, 100, 50), flag(4), tran(64), ctex("Planar Image Map"),
                                 timg("t.png"), tflg(4), tsiz(1, 1, 1)}),
                   surf("trim", {colr(10, 20, 30), flag(2)})});
}

// A scene naming "a.lwo" (write object() there), with an enveloped light intensity, a lens
// flare, keyed camera motion and fog.
inline std::string scene() {
    return "LWSC\n1\n\nFirstFrame 1\nLastFrame 60\nFrameStep 1\n\n"
           "LoadObject a.lwo\nShowObject 8 7\nObjectMotion (unnamed)\n  9\n  2\n"
           "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n1 2 3 10 20 30 1 1 1\n30 0 0 0 0\nEndBehavior 1\n"
           "ShadowOptions 7\n\nAddNullObject pivot\nObjectMotion (unnamed)\n  9\n  1\n"
           "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\n\n"
           "AmbientColor 255 255 255\nAmbIntensity 0.25\n\n"
           "AddLight\nLightName Light 1\nShowLight 0 7\nLightMotion (unnamed)\n  9\n  1\n"
           "0 5 0 0 0 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\nLightColor 255 128 0\n"
           "LgtIntensity (envelope)\n  1\n  2\n  0.5\n  0 0 0 0 0\n  1\n  30 0 0 0 0\n"
           "EndBehavior 1\nLightType 1\nLightFalloff 1\nLightRange 10\n"
           "LensFlare 1\nFlareIntensity 0.5\nShadowType 1\n\n"
           "ShowCamera 1 7\nCameraMotion (unnamed)\n  9\n  2\n"
           "0 0 -5 0 0 0 1 1 1\n0 0 0 0 0\n0 0 -4 0 0 0 1 1 1\n30 0 0 0 0\nEndBehavior 1\n"
           "ZoomFactor 3.2\nResolution 1\nFogType 1\nFogMinDist 0\nFogMaxDist 40\n"
           "FogColor 10 20 30\nDitherIntensity 1\n";
}

// A key map for a 64 x 32 sheet with glyphs 8 pixels high.
inline std::string keyMap() {
    return "width 64 height 32 glyph 8\r\nA 0 0 8\r\nB 8 0 6 comment\r\n! 56 24 2\r\n"
           "  0 8 4\r\n";
}

// A script whose resource lines load the files above from the working folder ("a.lws" for the
// scene and the key set, "p.png", "m.txt" as the key map, "t.txt" as a text), and whose
// timeline uses every command, with a repeat block and an exit time.
inline std::string script() {
    return "// resources\r\n"
           "loadscene s a.lws\r\nloadkeys k a.lws\r\nloadpic p p.png\r\nloadalpha p p.png\r\n"
           "loadpict q 000000 p.png\r\nloadpica g p.png\r\nloadkeymap m m.txt\r\n"
           "setfont m p\r\ncreatepic r\r\nloadtext t t.txt\r\n"
           "\r\nplayscene s 0 1.0 0\r\nrottexture s skin 0 700 0.0 0.0 2.5\r\n"
           "showtext \"HI\" m 10 150 0.05 0.45 0.08 1.0 0.05 0.40 0.08 0.0\r\n"
           "hidetranspinfog s 0 1\r\nflaresize s 100 2.0\r\nslowflares s 150 1\r\n"
           "switchkeys k 200\r\nrenderinpic s r 350 600 0.06 0\r\n"
           "showpic r 350 600 0.72 0.3 0.45 0.45 1.0 0.72 0.3 0.45 0.45 1.0\r\n"
           "rotatepic r 350 600 0.72 0.3 0.0 30.0\r\n"
           "addpic g 400 600 0.25 0.7 0.35 0.45 0.0 0.25 0.7 0.35 0.45 1.0\r\n"
           "crossfade s 600 700 0.06 0\r\ntimeadd 700\r\nrepeat 2 80\r\n"
           "showtext t m 0 80 1.0 0.85 0.08 1.0 -3.5 0.85 0.08 1.0\r\n"
           "fadefrom 0xffffff 0 10 0.4\r\nendrepeat\r\nfadeto 0x000000 240 290 1.0\r\n"
           "exit 1000\r\n";
}

// Pictures: a 2 x 2 RGB PNG and a 4 x 4 JPEG.
inline Bytes png() { return lwobtest::tinyPng(); }
inline Bytes jpeg() {
    std::vector<uint32_t> rgb(16);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint32_t>(i * 0x0F0F0F);
    return testpictures::encodeJpeg(4, 4, rgb);
}

}  // namespace smallfiles
