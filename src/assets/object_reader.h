// LightWave object files (FORM LWOB): reading meshes, surface settings and image maps into
// scene objects.
//
// The file is held in memory and its chunks are found by searching for their four-character
// tags (tag_search.h); every read is bounded by the data. Only the first surface's colour,
// flags and transparency are used, for the whole object; the object's texture is the first
// image map described anywhere in the file. Polygons of four or more corners are split into
// triangles that keep the polygon's winding (a fan when convex, ear clipping otherwise);
// two-corner polygons are lines; one-corner polygons and detail polygons are skipped.
// Model coordinates are the file's times 100.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geometry/vec3.h"

class SceneObject;
class Picture;

// The first image map of a file, as its texture sub-chunks give it.
struct LwobTexture {
    bool present = false;  // a CTEX and a TIMG were found
    std::string kind;      // "Planar Image Map", "Spherical Image Map", "Cubic Image Map", ...
    std::string path;      // image file as written
    bool hasFlags = false;
    uint16_t flags = 0;    // TFLG bits
    bool hasSize = false;
    Vec3 size;             // TSIZ, each value x 101
};

// One triangle or line made from the file's polygons: indices into points; the third index
// is -1 for a line.
struct LwobFace {
    int32_t indices[3] = {0, 0, -1};
};

// Everything the object reader takes from a file, before it touches a SceneObject.
struct LwobModel {
    std::string surfaceName;  // the first surface name, cut at its first blank
    bool hasSurface = false;  // a SURF chunk follows the surface names
    uint32_t colour = 0xFFFFFF;
    bool smoothing = false;
    bool outline = false;
    bool hasTransparency = false;
    double transparency = 0.0;
    std::vector<Vec3> points;  // model units (file units x 100)
    std::vector<LwobFace> faces;
    int32_t polygonRecords = 0;   // polygon records in POLS, detail polygons not counted
    int32_t detailPolygons = 0;   // detail polygons read and skipped
    int32_t skippedPoints = 0;    // one-corner (and empty) polygons skipped
    LwobTexture texture;

    int32_t triangleCount() const;
    int32_t lineCount() const;
};

// Parses a whole object file held in memory. False with *reason (one phrase, no file name)
// when it is not an LWOB object or does not hold what the reader needs.
bool parseLwob(std::span<const uint8_t> data, LwobModel& model, std::string* reason = nullptr);

// Surface settings only (smoothing, outline and, when a TRAN is found, transparency).
struct LwobSurfaceSettings {
    bool hasSurface = false;
    bool smoothing = false;
    bool outline = false;
    bool hasTransparency = false;
    double transparency = 0.0;
};
bool parseLwobSurfaceSettings(std::span<const uint8_t> data, LwobSurfaceSettings& settings,
                              std::string* reason = nullptr);

// Pictures the object reader creates are kept here; the registry only links them.
using PictureStore = std::vector<std::unique_ptr<Picture>>;

// Reads the object file at path into object: vertices, per-vertex arrays, polygons, surface
// settings and texture; resets position, angles and scale. Before the call object.camera,
// object.device and object.pictureList are set. Textures are found in the registry by path
// (regardless of case) or loaded into a new picture kept in pictures (whoever owns the object
// keeps the store as long). False, with the object unchanged, when the file cannot be found or read as an
// LWOB object; *error then gets "<path>: <reason>". A texture that fails to load is not a
// failure: the object keeps an empty picture and no coordinates are built. An image map whose
// projection would divide by a size that is zero or not finite (planar: the two sizes across
// its axis; cubic: all three) is no map: no image is loaded and the object stays untextured.
bool readObjectFile(SceneObject& object, const std::string& path, std::string* error,
                    PictureStore& pictures);

// Reads only smoothing, outline and transparency of the first surface; changes nothing else.
// A file without a surface leaves all three. False as readObjectFile.
bool readSurfaceSettings(SceneObject& object, const std::string& path,
                         std::string* error = nullptr);

// Texture coordinates by projection along the axis turned by angles (pitch, heading, bank,
// degrees); size is the width and height of the image in model units. Every polygon whose
// turned normal faces the axis (|z| >= 0.01) gets coordinates and texture; lines are not
// mapped. The object's transform and its camera are left exactly as they were; an object
// without a camera uses a temporary one. A width or height that is zero or not finite gives
// no map: the map is taken off the object (removeMap). A polygon whose coordinates would not
// be finite as floats keeps what it had.
void mapPlanar(SceneObject& object, Picture* texture, const double angles[3], double width,
               double height);
// Texture coordinates by latitude and longitude around the model origin, turned by angles.
// Every polygon is mapped, except one whose coordinates would not be finite as floats (a
// corner at a non-finite point), which keeps what it had. Needs the object's camera (nothing
// happens without one).
void mapSpherical(SceneObject& object, Picture* texture, const double angles[3]);
// Three planar maps along z, x and y; size is the map's TSIZ size (model units). A size that
// is zero or not finite on any axis gives no map (removeMap).
void mapCubic(SceneObject& object, Picture* texture, const Vec3& size);

// A size a projection can divide by: finite and not zero.
bool usableMapSize(double size);
// Takes the image map off object: no polygon keeps a texture or coordinates, and the object
// has no texture, so it is drawn in its polygons' colours as an untextured object is.
void removeMap(SceneObject& object);
