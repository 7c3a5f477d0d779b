// Reading LWOB object files: the tag searches, the polygon records, and filling a SceneObject.
//
// Chunks are found by searching their tags from a given position, as the format's readers
// of old did: the first surface's colour and flags, a transparency found anywhere after them,
// and the first image map anywhere in the file apply to the whole object. The search
// positions below decide what is read, so they are kept exactly; only reads that the data
// cannot hold are refused.
#include "assets/object_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "assets/file_units.h"
#include "assets/tag_search.h"
#include "assets/triangulation.h"
#include "geometry/scene_object.h"
#include "pictures/picture.h"
#include "platform/files/files.h"

namespace {

using lwo::findTag;
using lwo::readF32;
using lwo::readU16;
using lwo::readU32;
using Bytes = std::span<const uint8_t>;

constexpr double kTextureSizeFactor = 101.0;

bool fail(std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
    return false;
}

// Checks the IFF header and narrows data to the FORM's own bytes.
bool checkForm(Bytes& data, std::string* reason) {
    if (data.size() < 12 || std::memcmp(data.data(), "FORM", 4) != 0)
        return fail(reason, "not a LightWave object (no IFF FORM header)");
    const std::string type(reinterpret_cast<const char*>(data.data() + 8), 4);
    if (type != "LWOB") {
        bool printable = true;
        for (char c : type) printable = printable && std::isprint(static_cast<unsigned char>(c));
        if (printable && (type == "LWO2" || type == "LWO3" || type == "LWLO"))
            return fail(reason, "is a " + type + " object; only LWOB objects are read");
        return fail(reason, printable ? "is an IFF " + type + " file, not an LWOB object"
                                      : "is not an LWOB object");
    }
    const uint64_t formEnd = static_cast<uint64_t>(*readU32(data, 4)) + 8;
    if (formEnd > data.size())
        return fail(reason, "truncated: the FORM holds " + std::to_string(formEnd) +
                                " bytes, the file " + std::to_string(data.size()));
    data = data.first(static_cast<size_t>(formEnd));
    return true;
}

// The surface name at start, cut at the first NUL or blank and at end.
std::string readWord(Bytes data, size_t start, size_t end) {
    std::string word;
    for (size_t p = start; p < end && p < data.size(); ++p) {
        const unsigned char c = data[p];
        if (c == 0 || std::isspace(c)) break;
        word.push_back(static_cast<char>(c));
    }
    return word;
}

// Text of a CTEX or TIMG sub-chunk: a 16-bit length m, then m bytes, ending at a NUL.
bool readSubChunkText(Bytes data, size_t tag, const char* name, std::string& text,
                      std::string* reason) {
    std::optional<uint16_t> length = readU16(data, tag + 4);
    if (!length) return fail(reason, std::string("truncated ") + name + " sub-chunk");
    const int16_t count = static_cast<int16_t>(*length);
    if (count < 0 || !lwo::fits(data, tag + 6, static_cast<size_t>(count)))
        return fail(reason, std::string(name) + " text runs past the end of the file");
    text.clear();
    for (size_t p = tag + 6; p < tag + 6 + static_cast<size_t>(count) && data[p] != 0; ++p)
        text.push_back(static_cast<char>(data[p]));
    return true;
}

struct SurfaceScan {
    bool found = false;
    uint32_t colour = 0xFFFFFF;
    bool smoothing = false;
    bool outline = false;
    bool hasTransparency = false;
    double transparency = 0.0;
};

// The settings of the first surface: COLR after the SURF, FLAG after the colour, and the first
// TRAN after the flags anywhere up to the end of the file. A missing COLR keeps white and a
// missing FLAG clears both flags; colourSearch false skips the colour (its search position
// still moves the flag search on, as in a full read).
bool scanSurface(Bytes data, size_t surf, SurfaceScan& out, std::string* reason) {
    out.found = true;
    size_t flagSearch = surf + 4;
    if (std::optional<size_t> colr = findTag(data, surf + 4, "COLR")) {
        std::optional<uint32_t> rgb0 = readU32(data, *colr + 6);
        if (!rgb0) return fail(reason, "truncated COLR sub-chunk");
        out.colour = *rgb0 >> 8;
        flagSearch = *colr + 10;
    }
    size_t tranSearch = flagSearch;
    if (std::optional<size_t> flag = findTag(data, flagSearch, "FLAG")) {
        std::optional<uint16_t> bits = readU16(data, *flag + 6);
        if (!bits) return fail(reason, "truncated FLAG sub-chunk");
        out.smoothing = (*bits & 4) != 0;
        out.outline = (*bits & 2) != 0;
        tranSearch = *flag + 8;
    }
    if (std::optional<size_t> tran = findTag(data, tranSearch, "TRAN")) {
        std::optional<uint16_t> value = readU16(data, *tran + 6);
        if (!value) return fail(reason, "truncated TRAN sub-chunk");
        out.hasTransparency = true;
        out.transparency = static_cast<int16_t>(*value) / 255.0;
    }
    return true;
}

bool readPoints(Bytes data, size_t pnts, LwobModel& model, size_t& cursor, std::string* reason) {
    std::optional<uint32_t> length = readU32(data, pnts + 4);
    if (!length || !lwo::fits(data, pnts + 8, *length))
        return fail(reason, "PNTS chunk runs past the end of the file");
    const size_t count = *length / 12;
    model.points.clear();
    model.points.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = pnts + 8 + i * 12;
        model.points.push_back({*readF32(data, at) * kFileToModel,
                                *readF32(data, at + 4) * kFileToModel,
                                *readF32(data, at + 8) * kFileToModel});
    }
    cursor = pnts + 8 + count * 12;
    return true;
}

void addFaces(const LwobModel& model, const std::vector<int32_t>& corners,
              std::vector<LwobFace>& faces, std::vector<std::array<int32_t, 3>>& scratch,
              int32_t& skippedPoints) {
    if (corners.size() < 2) {
        ++skippedPoints;
        return;
    }
    if (corners.size() == 2) {
        faces.push_back({{corners[0], corners[1], -1}});
        return;
    }
    scratch.clear();
    triangulatePolygon(model.points, corners, scratch);
    for (const auto& t : scratch) faces.push_back({{t[0], t[1], t[2]}});
}

// Polygon records: corner count, point indices, surface number; a negative surface number is
// followed by a group of detail polygons, read so that the records stay aligned, and skipped.
bool readPolygons(Bytes data, size_t pols, LwobModel& model, std::string* reason) {
    std::optional<uint32_t> length = readU32(data, pols + 4);
    if (!length || !lwo::fits(data, pols + 8, *length))
        return fail(reason, "POLS chunk runs past the end of the file");
    const Bytes records = data.subspan(pols + 8, *length);
    const size_t pointCount = model.points.size();
    std::vector<int32_t> corners;
    std::vector<std::array<int32_t, 3>> scratch;
    model.faces.clear();
    size_t at = 0;

    auto readRecord = [&](bool detail, int16_t& surface) -> bool {
        const int32_t number = model.polygonRecords + model.detailPolygons + 1;
        std::optional<uint16_t> count = readU16(records, at);
        if (!count || !lwo::fits(records, at + 2, 2u * *count + 2u))
            return fail(reason, "polygon " + std::to_string(number) +
                                    " runs past the end of the POLS chunk");
        corners.clear();
        for (size_t k = 0; k < *count; ++k) {
            const uint16_t index = *readU16(records, at + 2 + 2 * k);
            if (!detail && index >= pointCount)
                return fail(reason, "polygon " + std::to_string(number) + " uses point " +
                                        std::to_string(index) + " of " +
                                        std::to_string(pointCount));
            corners.push_back(index);
        }
        surface = static_cast<int16_t>(*readU16(records, at + 2 + 2u * *count));
        at += 4 + 2u * *count;
        return true;
    };

    while (at < records.size()) {
        int16_t surface = 0;
        if (!readRecord(false, surface)) return false;
        ++model.polygonRecords;
        addFaces(model, corners, model.faces, scratch, model.skippedPoints);
        if (surface >= 0) continue;
        std::optional<uint16_t> details = readU16(records, at);
        if (!details) return fail(reason, "detail polygon count runs past the end of POLS");
        at += 2;
        for (uint16_t d = 0; d < *details; ++d) {
            int16_t detailSurface = 0;
            if (!readRecord(true, detailSurface)) return false;
            ++model.detailPolygons;
        }
    }
    return true;
}

// The first image map: CTEX anywhere, then TIMG, TFLG and TSIZ each searched after the
// previous one.
bool readTexture(Bytes data, LwobTexture& texture, std::string* reason) {
    texture = LwobTexture{};
    std::optional<size_t> ctex = findTag(data, 0, "CTEX");
    if (!ctex) return true;
    std::string kind;
    if (!readSubChunkText(data, *ctex, "CTEX", kind, reason)) return false;
    std::optional<size_t> timg = findTag(data, *ctex + 6, "TIMG");
    if (!timg) return true;
    std::string path;
    if (!readSubChunkText(data, *timg, "TIMG", path, reason)) return false;
    texture.kind = kind;
    texture.path = path;
    texture.present = !path.empty();
    std::optional<size_t> tflg = findTag(data, *timg + 6, "TFLG");
    if (!tflg) return true;
    std::optional<uint16_t> flags = readU16(data, *tflg + 6);
    if (!flags) return fail(reason, "truncated TFLG sub-chunk");
    texture.hasFlags = true;
    texture.flags = *flags;
    std::optional<size_t> tsiz = findTag(data, *tflg + 8, "TSIZ");
    if (!tsiz) return true;
    std::optional<float> x = readF32(data, *tsiz + 6), y = readF32(data, *tsiz + 10),
                         z = readF32(data, *tsiz + 14);
    if (!x || !y || !z) return fail(reason, "truncated TSIZ sub-chunk");
    texture.hasSize = true;
    texture.size = {*x * kTextureSizeFactor, *y * kTextureSizeFactor, *z * kTextureSizeFactor};
    return true;
}

// A planar map looks along the first of x, y and z that its flags name: angles turn that axis
// onto z, and the image spans the two sizes across it (with the margin). False when the flags
// name no axis.
bool planarAxis(uint16_t flags, const Vec3& size, double angles[3], double& width,
                double& height) {
    angles[0] = angles[1] = angles[2] = 0.0;
    if (flags & 1) {
        angles[1] = 90.0;
        width = size.z;
        height = size.y;
    } else if (flags & 2) {
        angles[0] = 90.0;
        width = size.x;
        height = size.z;
    } else if (flags & 4) {
        width = size.x;
        height = size.y;
    } else {
        return false;
    }
    width *= kMapMargin;
    height *= kMapMargin;
    return true;
}

// Whether the map's projection can be built from its size. The planar projection divides by
// the two sizes across its axis and the cubic one by all three; a size there that is zero or
// not finite would give no usable coordinates, so the map is taken as no map at all. The
// spherical projection and the kinds that are not projected use no size.
bool projectionSizeUsable(const LwobTexture& map) {
    if (!map.hasSize) return true;
    const Vec3& size = map.size;
    if (map.kind == "Planar Image Map") {
        double angles[3], width = 0.0, height = 0.0;
        return !planarAxis(map.flags, size, angles, width, height) ||
               (usableMapSize(width) && usableMapSize(height));
    }
    if (map.kind == "Cubic Image Map")
        return usableMapSize(size.x * kMapMargin) && usableMapSize(size.y * kMapMargin) &&
               usableMapSize(size.z * kMapMargin);
    return true;
}

// Finds the object's texture in the registry or loads it into a new picture; builds the
// coordinates of the known map kinds when the image loaded.
void attachTexture(SceneObject& object, const LwobTexture& map, PictureStore& store) {
    auto fresh = std::make_unique<Picture>();
    fresh->device = object.device;
    Picture* picture = fresh.get();
    const bool loaded = object.pictureList
                            ? addTextureByPath(*object.pictureList, map.path, &picture)
                            : picture->loadPlain(map.path);
    if (picture == fresh.get()) store.push_back(std::move(fresh));
    object.texture = picture;
    if (!loaded) return;

    const Vec3& size = object.textureSize;
    double* angles = object.mapAngles;
    if (map.kind == "Planar Image Map") {
        if (!map.hasSize) return;
        double width = 0.0, height = 0.0;
        if (planarAxis(map.flags, size, angles, width, height))
            mapPlanar(object, picture, angles, width, height);
    } else if (map.kind == "Spherical Image Map") {
        angles[0] = angles[1] = angles[2] = 0.0;
        if (map.flags & 1) {
            angles[0] = 1.0;
            angles[1] = 91.0;
        } else if (map.flags & 8) {
            angles[0] = 91.0;
            angles[1] = 1.0;
        } else if (map.flags & 64) {
            angles[0] = 1.0;
            angles[1] = 1.0;
        } else {
            return;
        }
        mapSpherical(object, picture, angles);
    } else if (map.kind == "Cubic Image Map") {
        if (map.hasSize) mapCubic(object, picture, size);
    }
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string* error) {
    if (files::readWholeFile(path, bytes)) return true;
    if (error) *error = path + ": not found";
    return false;
}

}  // namespace

int32_t LwobModel::triangleCount() const {
    int32_t count = 0;
    for (const LwobFace& face : faces) count += face.indices[2] >= 0 ? 1 : 0;
    return count;
}

int32_t LwobModel::lineCount() const {
    return static_cast<int32_t>(faces.size()) - triangleCount();
}

bool parseLwob(std::span<const uint8_t> data, LwobModel& model, std::string* reason) {
    model = LwobModel{};
    if (!checkForm(data, reason)) return false;

    std::optional<size_t> srfs = findTag(data, 0, "SRFS");
    if (!srfs) return fail(reason, "no SRFS chunk (surface names)");
    std::optional<uint32_t> namesLength = readU32(data, *srfs + 4);
    if (!namesLength) return fail(reason, "truncated SRFS chunk");
    const size_t namesEnd = *srfs + 8 + std::min<size_t>(*namesLength, data.size());
    model.surfaceName = readWord(data, *srfs + 8, namesEnd);
    size_t cursor = *srfs + 8 + model.surfaceName.size();

    if (std::optional<size_t> surf = findTag(data, cursor, "SURF")) {
        SurfaceScan surface;
        if (!scanSurface(data, *surf, surface, reason)) return false;
        model.hasSurface = true;
        model.colour = surface.colour;
        model.smoothing = surface.smoothing;
        model.outline = surface.outline;
        model.hasTransparency = surface.hasTransparency;
        model.transparency = surface.transparency;
    }

    std::optional<size_t> pnts = findTag(data, 0, "PNTS");
    if (!pnts) return fail(reason, "no PNTS chunk (points)");
    if (!readPoints(data, *pnts, model, cursor, reason)) return false;

    std::optional<size_t> pols = findTag(data, cursor, "POLS");
    if (!pols) return fail(reason, "no POLS chunk (polygons) after the points");
    if (!readPolygons(data, *pols, model, reason)) return false;

    return readTexture(data, model.texture, reason);
}

bool parseLwobSurfaceSettings(std::span<const uint8_t> data, LwobSurfaceSettings& settings,
                              std::string* reason) {
    settings = LwobSurfaceSettings{};
    if (!checkForm(data, reason)) return false;
    std::optional<size_t> srfs = findTag(data, 0, "SRFS");
    if (!srfs) return fail(reason, "no SRFS chunk (surface names)");
    std::optional<size_t> surf = findTag(data, *srfs, "SURF");
    if (!surf) return true;
    // The flags are searched from just after the SURF tag, not after a colour.
    settings.hasSurface = true;
    size_t tranSearch = *surf + 4;
    // A FLAG or TRAN tag in the last bytes of the file, whose value would lie past its end, can
    // only be the colour's own bytes (the full read, which looks for both after the colour,
    // takes such a file): it is none.
    const auto completeTag = [&](size_t from, const char* tag) {
        std::optional<size_t> at = findTag(data, from, tag);
        if (at && !readU16(data, *at + 6)) at.reset();
        return at;
    };
    if (std::optional<size_t> flag = completeTag(*surf + 4, "FLAG")) {
        const uint16_t bits = *readU16(data, *flag + 6);
        settings.smoothing = (bits & 4) != 0;
        settings.outline = (bits & 2) != 0;
        // After the whole FLAG sub-chunk, as the full read looks: a TRAN tag inside the flag's
        // own bytes is not one.
        tranSearch = *flag + 8;
    }
    if (std::optional<size_t> tran = completeTag(tranSearch, "TRAN")) {
        settings.hasTransparency = true;
        settings.transparency = static_cast<int16_t>(*readU16(data, *tran + 6)) / 255.0;
    }
    return true;
}

bool readObjectFile(SceneObject& object, const std::string& path, std::string* error,
                    PictureStore& pictures) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, bytes, error)) return false;
    LwobModel model;
    std::string reason;
    if (!parseLwob(bytes, model, &reason)) {
        if (error) *error = path + ": " + reason;
        return false;
    }

    object.position = {};
    object.pitch = object.heading = object.bank = 0.0;
    object.scale = {1.0, 1.0, 1.0};
    object.surfaceName = model.surfaceName;
    if (model.hasSurface) {
        object.smoothing = model.smoothing;
        object.outline = model.outline;
    }
    if (model.hasTransparency) object.transparency = model.transparency;

    object.vertices = std::move(model.points);
    object.resizeVertexArrays(static_cast<int32_t>(object.vertices.size()));
    object.polygons.assign(model.faces.size(), Polygon{});
    for (size_t i = 0; i < model.faces.size(); ++i) {
        Polygon& polygon = object.polygons[i];
        for (int k = 0; k < 3; ++k) polygon.indices[k] = model.faces[i].indices[k];
        polygon.colour = model.colour;
        polygon.owner = &object;
    }
    object.polygonCount = static_cast<int32_t>(object.polygons.size());

    // A map whose projection cannot be built from its size is no map: the object is read as
    // one without a texture and drawn in its surface colour.
    if (model.texture.present && projectionSizeUsable(model.texture)) {
        if (model.texture.hasSize) object.textureSize = model.texture.size;
        attachTexture(object, model.texture, pictures);
    }
    return true;
}

bool readSurfaceSettings(SceneObject& object, const std::string& path, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, bytes, error)) return false;
    LwobSurfaceSettings settings;
    std::string reason;
    if (!parseLwobSurfaceSettings(bytes, settings, &reason)) {
        if (error) *error = path + ": " + reason;
        return false;
    }
    if (settings.hasSurface) {
        object.smoothing = settings.smoothing;
        object.outline = settings.outline;
    }
    if (settings.hasTransparency) object.transparency = settings.transparency;
    return true;
}
