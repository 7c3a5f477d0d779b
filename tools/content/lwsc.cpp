/*
 * Writes a scene description as the text of a LightWave scene file. encodeLwsc emits the parts in
 * a fixed order (objects, ambient light, lights, camera, backdrop and fog) into a SceneText, which
 * adds the line ends and lays out the key frames. aimAt stands apart and helps callers fill in
 * keys beforehand.
 */
#include "lwsc.h"

#include <cmath>
#include <cstdio>

namespace content {

namespace {

// Numbers as LightWave writes them: short, without trailing zeros.
std::string number(double v) {
    // Values that would round to zero are made exactly zero, so no "-0.000000" is printed.
    if (std::fabs(v) < 5e-7) v = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // Six decimals are printed, so the stripping of zeros stops at the point at the latest:
    // 30.000000 becomes "30" and 1.5 stays "1.5".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

class SceneText {
public:
    void line(const std::string& s) { text_ += s + "\r\n"; }
    // Writes the channel count, the number of keys, then two lines per key. The 9 must match the
    // values on the first of them: three each for position, angles and scale.
    void motion(const char* keyword, const std::vector<Key>& keys) {
        line(std::string(keyword) + " (unnamed)");
        line("  9");
        line("  " + std::to_string(keys.size()));
        for (const Key& k : keys) {
            line("  " + number(k.position.x) + " " + number(k.position.y) + " " + number(k.position.z) + " " +
                 number(k.heading) + " " + number(k.pitch) + " " + number(k.bank) + " " + number(k.scale.x) +
                 " " + number(k.scale.y) + " " + number(k.scale.z));
            line("  " + number(k.frame) + " 0 0 0 0");
        }
        line("EndBehavior 1");
    }
    // The reference is valid only while this object lives; encodeLwsc returns a copy.
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

std::string rgb(unsigned r, unsigned g, unsigned b) {
    return std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
}

}  // namespace

// Heading runs from +z towards +x, and pitch is negative for a target above: from the origin, (1,
// 0, 1) gives heading 45 and (0, 1, 1) gives pitch -45. Position, bank and frame are left alone.
// Equal points give zero angles.
void aimAt(Key& key, Vec from, Vec to) {
    const double kDegrees = 57.29577951308232;
    Vec d = to - from;
    key.heading = std::atan2(d.x, d.z) * kDegrees;
    key.pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kDegrees;
}

std::string encodeLwsc(const SceneDescription& scene) {
    SceneText out;
    out.line("LWSC");
    out.line("1");
    out.line("");
    out.line("FirstFrame 0");
    out.line("LastFrame " + std::to_string(scene.lastFrame));
    out.line("FrameStep 1");
    out.line("FramesPerSecond " + number(scene.framesPerSecond));
    out.line("");
    for (const SceneItem& item : scene.objects) {
        out.line("LoadObject " + item.objectPath);
        out.line("ShowObject 6 7");
        out.motion("ObjectMotion", item.keys);
        out.line("ShadowOptions 7");
        out.line("");
    }
    out.line("AmbientColor " + rgb(scene.ambientRed, scene.ambientGreen, scene.ambientBlue));
    out.line("AmbIntensity " + number(scene.ambientIntensity));
    out.line("");
    // The lines after AddLight belong to that light, so each light is finished before the next
    // begins.
    for (const SceneLight& light : scene.lights) {
        out.line("AddLight");
        out.line("LightName " + light.name);
        out.line("ShowLight 0 7");
        out.motion("LightMotion", light.keys);
        out.line("LightColor " + rgb(light.red, light.green, light.blue));
        out.line("LgtIntensity " + number(light.intensity));
        out.line("LightType 1");
        // A range of 5 writes 5, a negative one turns falloff on with range 0, and 0 writes
        // neither line.
        if (light.range != 0) {
            out.line("LightFalloff 1");
            out.line("LightRange " + number(light.range > 0 ? light.range : 0));
        }
        if (light.flare > 0) {
            out.line("LensFlare 1");
            out.line("FlareIntensity " + number(light.flare));
            out.line("FlareDissolve 0");
            out.line("LensFlareFade 0");
            out.line("LensFlareOptions 7");
        }
        out.line("ShadowType 0");
        out.line("");
    }
    out.line("ShowCamera 1 7");
    out.motion("CameraMotion", scene.cameraKeys);
    out.line("ZoomFactor " + number(scene.zoomFactor));
    out.line("Resolution 1");
    out.line("Antialiasing 0");
    out.line("");
    out.line("SolidBackdrop 1");
    // The backdrop takes the fog colour even without fog, so that distant objects fade into the
    // same colour as the background.
    out.line("BackdropColor " + rgb(scene.fogRed, scene.fogGreen, scene.fogBlue));
    if (scene.fog) {
        out.line("FogType 1");
        out.line("FogMinDist 0");
        out.line("FogMaxDist " + number(scene.fogMaxDistance));
        out.line("FogColor " + rgb(scene.fogRed, scene.fogGreen, scene.fogBlue));
    } else {
        out.line("FogType 0");
    }
    out.line("DitherIntensity 1");
    out.line("");
    return out.text();
}

}  // namespace content
