// Reading LightWave scene files (LWSC version 1) into a Scene, in full or as a key set.
//
// The file is read one word at a time, scanning to the keywords the reader needs and
// skipping everything in between: the scene's last frame, each "LoadObject" with its motion,
// the ambient light, each light with its motion, colour, range and lens flare, the camera's
// motion and zoom, and the fog. A key set reads only the motions (plus the surface settings
// that sort its objects into the same lists as the full scene), the zoom and the last frame.
//
// A parameter written as "(envelope)" is read as the first key value of its envelope. A
// keyword the reader needs that is missing, a word that is not a number where a number must
// be, or an object that cannot be read fails the load with one line naming the file.
#include <cmath>
#include <initializer_list>
#include <limits>

#include "assets/file_units.h"
#include "assets/object_reader.h"
#include "assets/scene.h"
#include "assets/scene_text.h"
#include "geometry/lens_flare.h"
#include "pictures/picture.h"
#include "platform/files/files.h"

namespace {

constexpr double kByteToUnit = 0.00392156862745098;  // 1 / 255
constexpr double kFlareSizePerIntensity = 600.0;
constexpr const char* kFlareImage = "data\\lens.jpg";

bool hasExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\:");
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

}  // namespace

class SceneFileReader {
public:
    SceneFileReader(Scene& scene, const std::string& path, bool keysOnly,
                    PictureStore& pictures)
        : scene_(scene), path_(path), keysOnly_(keysOnly), pictures_(pictures) {}

    bool read(std::string* error) {
        const bool ok = readAll();
        if (!ok && error) *error = error_;
        return ok;
    }

private:
    bool readAll() {
        std::vector<uint8_t> bytes;
        if (!files::readWholeFile(path_, bytes)) return fail("not found");
        SceneText text(bytes);
        text_ = &text;
        return readHeader() && readLastFrame() && readObjects() && readAmbient() &&
               readLights() && readCamera() && readFog();
    }

    bool fail(const std::string& reason) {
        error_ = path_ + ": " + reason;
        return false;
    }

    bool word(std::string& out, const std::string& what) {
        if (text_->nextWord(out)) return true;
        return fail("the file ends before " + what);
    }

    bool number(double& value, const std::string& what) {
        std::string w;
        if (!word(w, what)) return false;
        if (parseNumber(w, value)) return true;
        return fail("expected a number for " + what + ", found \"" + w + "\"");
    }

    bool skipWords(int count, const std::string& what) {
        std::string w;
        for (int i = 0; i < count; ++i)
            if (!word(w, what)) return false;
        return true;
    }

    // A number, or "(envelope)" followed by an envelope block whose first key value is taken.
    bool parameter(double& value, const std::string& what) {
        std::string w;
        if (!word(w, what)) return false;
        if (w != "(envelope)") {
            if (parseNumber(w, value)) return true;
            return fail("expected a number for " + what + ", found \"" + w + "\"");
        }
        double channels = 0, keys = 0;
        const std::string inside = "the envelope of " + what;
        if (!number(channels, inside) || !number(keys, inside)) return false;
        if (channels < 1 || keys < 0) return fail("malformed envelope for " + what);
        value = 0.0;
        for (double k = 0; k < keys; ++k) {
            for (double c = 0; c < channels; ++c) {
                double v = 0;
                if (!number(v, inside)) return false;
                if (k == 0 && c == 0) value = v;
            }
            if (!skipWords(5, inside)) return false;
        }
        const size_t mark = text_->position();
        if (text_->nextWord(w) && w == "EndBehavior") return skipWords(1, inside);
        text_->seek(mark);
        return true;
    }

    // Reads words until one of wanted; found receives it. A stop word ends the scan too (and
    // is left to be read again): with stopsFail it is an error, otherwise found is the stop.
    bool scan(std::initializer_list<const char*> wanted, std::initializer_list<const char*> stops,
              std::string& found, bool stopsFail = true) {
        std::string w;
        while (true) {
            const size_t mark = text_->position();
            if (!text_->nextWord(w)) return fail("no " + describe(wanted) + where());
            for (const char* k : wanted)
                if (w == k) {
                    found = w;
                    return true;
                }
            for (const char* s : stops)
                if (w == s) {
                    text_->seek(mark);
                    found = w;
                    if (stopsFail) return fail("no " + describe(wanted) + " before " + w + where());
                    return true;
                }
        }
    }

    bool scanTo(const char* keyword, std::initializer_list<const char*> stops = {}) {
        std::string found;
        return scan({keyword}, stops, found);
    }

    static std::string describe(std::initializer_list<const char*> words) {
        std::string text;
        for (const char* w : words) text += (text.empty() ? "\"" : " or \"") + std::string(w) + "\"";
        return text;
    }

    std::string where() const { return context_.empty() ? "" : " (" + context_ + ")"; }

    // Skips the rest of the motion keyword's line (the motion's name), reads the channel count
    // and the keys: per key ten numbers (x, y, z, heading, pitch, bank, three scales, frame)
    // and four spline settings, which are skipped.
    bool readMotion(const char* keyword, std::initializer_list<const char*> stops,
                    MotionKeyArray& keys, int32_t& keyCount) {
        if (!scanTo(keyword, stops)) return false;
        text_->restOfLine();
        double channels = 0, count = 0;
        const std::string what = std::string("the motion after ") + keyword + where();
        if (!number(channels, what) || !number(count, what)) return false;
        if (count < 0 || count > std::numeric_limits<int32_t>::max())
            return fail("key count " + std::to_string(count) + " out of range in " + what);
        const auto n = static_cast<int32_t>(count);
        auto array = std::make_shared<std::vector<MotionKey>>();
        array->reserve(std::min<size_t>(static_cast<size_t>(n), text_->remaining() / 20 + 1));
        for (int32_t k = 0; k < n; ++k) {
            double v[10];
            for (double& value : v)
                if (!number(value, what)) return false;
            if (!skipWords(4, what)) return false;
            array->push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
        }
        keys = std::move(array);
        keyCount = n;
        return true;
    }

    bool readHeader() {
        std::string first, second;
        if (!text_->nextWord(first) || first != "LWSC")
            return fail("not a LightWave scene (no LWSC header)");
        if (!text_->nextWord(second) || second != "1")
            return fail("is an LWSC version " + second + " scene; only version 1 is read");
        return true;
    }

    bool readLastFrame() {
        double value = 0;
        if (!scanTo("LastFrame") || !number(value, "LastFrame")) return false;
        if (std::fabs(value) > std::numeric_limits<int32_t>::max())
            return fail("LastFrame out of range");
        scene_.lastFrame = static_cast<int32_t>(value);
        return true;
    }

    bool readObjects() {
        std::string w;
        int objectNumber = 0;
        while (true) {
            if (!text_->nextWord(w)) return fail("no \"AmbientColor\"");
            if (w == "AmbientColor") return true;
            if (w == "AddNullObject") {
                text_->skipLine();
                continue;
            }
            if (w != "LoadObject") continue;
            ++objectNumber;
            context_ = "object " + std::to_string(objectNumber);
            if (!readObject(text_->restOfLine())) return false;
            context_.clear();
        }
    }

    std::string resolveObjectPath(const std::string& written) const {
        std::string resolved = files::resolvePath(written);
        if (resolved.empty() && !hasExtension(written)) resolved = files::resolvePath(written + ".lwo");
        return resolved;
    }

    bool readObject(const std::string& written) {
        const std::string resolved = resolveObjectPath(written);
        if (resolved.empty()) return fail("object " + written + " not found");
        auto object = std::make_unique<SceneObject>();
        object->camera = &scene_.camera;
        std::string objectError;
        if (keysOnly_) {
            if (!readSurfaceSettings(*object, resolved, &objectError))
                return fail("object " + objectError);
        } else {
            object->device = scene_.device;
            object->pictureList = scene_.pictureList;
            if (!readObjectFile(*object, resolved, &objectError, pictures_))
                return fail("object " + objectError);
        }
        if (!readMotion("ObjectMotion", {"LoadObject", "AddNullObject", "AmbientColor"},
                        object->keys, object->keyCount))
            return false;
        if (!keysOnly_) object->computeExtents();
        const int list = Scene::renderListFor(*object);
        SceneObject* kept = scene_.adoptObject(std::move(object));
        scene_.renderLists[list - 1].append(kept);
        scene_.loadedObjects.push_back({written, resolved, kept, list});
        return true;
    }

    bool readAmbient() {
        if (keysOnly_) return true;
        double r = 0, g = 0, b = 0, intensity = 0;
        if (!parameter(r, "AmbientColor") || !parameter(g, "AmbientColor") ||
            !parameter(b, "AmbientColor") || !skipWords(1, "the ambient intensity") ||
            !parameter(intensity, "the ambient intensity"))
            return false;
        const double f = intensity * kByteToUnit;
        scene_.ambientColour = {r * f, g * f, b * f};
        return true;
    }

    bool readLights() {
        if (!scanTo("AddLight", {"ShowCamera"})) return false;
        int lightNumber = 0;
        while (true) {
            ++lightNumber;
            context_ = "light " + std::to_string(lightNumber);
            std::string next;
            if (!readLight(next)) return false;
            context_.clear();
            if (next == "ShowCamera") return true;
        }
    }

    // Reads one light block; next receives the word that ends it ("AddLight" or "ShowCamera").
    bool readLight(std::string& next) {
        auto light = std::make_unique<Light>();
        if (!readMotion("LightMotion", {"AddLight", "ShowCamera"}, light->keys, light->keyCount))
            return false;
        const std::initializer_list<const char*> lightEnds = {"AddLight", "ShowCamera"};
        std::string found;
        if (!keysOnly_) {
            double r = 0, g = 0, b = 0, intensity = 0;
            if (!scanTo("LightColor", lightEnds) || !parameter(r, "LightColor") ||
                !parameter(g, "LightColor") || !parameter(b, "LightColor") ||
                !skipWords(1, "the light intensity") || !parameter(intensity, "the light intensity"))
                return false;
            const double f = intensity * kByteToUnit;
            light->colour = {r * f, g * f, b * f};
            light->range = 0.0;
            if (!scan({"LightFalloff", "LensFlare", "ShadowType"}, lightEnds, found, false))
                return false;
            if (found == "LightFalloff") {
                double falloff = 0, range = 0;
                if (!parameter(falloff, "LightFalloff")) return false;
                if (falloff == 1.0) {
                    if (!scanTo("LightRange", lightEnds) || !parameter(range, "LightRange"))
                        return false;
                    light->range = range != 0.0 ? range * kFileToModel : -1.0;
                }
            }
        }
        // Scanning on starts at the current word: a ShadowType found already ends the search.
        if (found.empty() || found == "LightFalloff")
            if (!scan({"LensFlare", "ShadowType"}, lightEnds, found, false)) return false;
        SceneObject* flare = nullptr;
        if (found == "LensFlare") {
            double flareOn = 0, intensity = 0;
            if (!parameter(flareOn, "LensFlare")) return false;
            if (flareOn == 1.0) {
                if (!scanTo("FlareIntensity", lightEnds) || !parameter(intensity, "FlareIntensity"))
                    return false;
                flare = addFlare(*light, intensity);
            }
        }
        light->camera = &scene_.camera;
        const bool lights = keysOnly_ || light->range != -1.0;
        Light* kept = scene_.adoptLight(std::move(light));
        if (lights) scene_.lights.append(kept);
        scene_.loadedLights.push_back({kept, flare});

        // The light ends at the next light or at the camera.
        std::string w;
        const size_t mark = text_->position();
        if (!text_->nextWord(w)) return fail("no \"ShowCamera\"");
        if (w == "ShowCamera" || w == "AddLight") {
            next = w;
            return true;
        }
        text_->seek(mark);
        if (!scan({"AddLight", "ShowCamera"}, {}, next)) return false;
        return true;
    }

    // The flare follows the light's position; its size is not scaled by the light's keys.
    SceneObject* addFlare(const Light& light, double intensity) {
        auto keys = std::make_shared<std::vector<MotionKey>>(light.keys ? *light.keys
                                                                          : std::vector<MotionKey>{});
        for (MotionKey& key : *keys) key.scaleX = key.scaleY = key.scaleZ = 1.0;
        std::unique_ptr<SceneObject> flare;
        if (keysOnly_) {
            flare = std::make_unique<SceneObject>();
        } else {
            flare = std::make_unique<LensFlare>(intensity * kFlareSizePerIntensity, flareImage());
        }
        flare->camera = &scene_.camera;
        flare->keys = std::move(keys);
        flare->keyCount = light.keyCount;
        SceneObject* kept = scene_.adoptObject(std::move(flare));
        scene_.renderLists[0].append(kept);
        return kept;
    }

    // The flare image, loaded once per file; a failed load leaves an empty picture.
    Picture* flareImage() {
        if (flarePicture_) return flarePicture_;
        auto fresh = std::make_unique<Picture>();
        fresh->device = scene_.device;
        Picture* picture = fresh.get();
        if (scene_.pictureList)
            addTextureByPath(*scene_.pictureList, kFlareImage, &picture);
        else
            picture->loadPlain(kFlareImage);
        if (picture == fresh.get()) pictures_.push_back(std::move(fresh));
        flarePicture_ = picture;
        return picture;
    }

    bool readCamera() {
        context_ = "camera";
        if (!readMotion("CameraMotion", {"ZoomFactor", "FogType"}, scene_.camera.keys,
                        scene_.camera.keyCount))
            return false;
        context_.clear();
        return scanTo("ZoomFactor") && parameter(scene_.zoomFactor, "ZoomFactor");
    }

    bool readFog() {
        if (keysOnly_) return true;
        double type = 0;
        if (!scanTo("FogType") || !parameter(type, "FogType")) return false;
        scene_.fogRange = 0.0;
        if (type != 1.0) return true;
        double distance = 0, r = 0, g = 0, b = 0;
        if (!skipWords(3, "the fog distance") || !parameter(distance, "the fog distance") ||
            !scanTo("FogColor") || !parameter(r, "FogColor") || !parameter(g, "FogColor") ||
            !parameter(b, "FogColor"))
            return false;
        scene_.fogRange = distance * kFileToModel;
        const double colour = r * 65536.0 + g * 256.0 + b;
        scene_.fogColour = colour > 0.0 && colour < 4294967296.0
                               ? static_cast<uint32_t>(colour)
                               : 0u;
        return true;
    }

    Scene& scene_;
    const std::string& path_;
    bool keysOnly_;
    PictureStore& pictures_;
    SceneText* text_ = nullptr;
    std::string error_;
    std::string context_;
    Picture* flarePicture_ = nullptr;
};

bool Scene::readSceneFile(const std::string& path, std::string* error) {
    return SceneFileReader(*this, path, false, ownedPictures_).read(error);
}

bool Scene::readKeySet(const std::string& path, std::string* error) {
    return SceneFileReader(*this, path, true, ownedPictures_).read(error);
}
