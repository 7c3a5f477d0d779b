// Pictures: named textures drawn as screen-aligned or rotated quads.
//
// A picture serves as a picture layer of the timeline, as the glyph sheet of a bitmap font
// and as the texture of scene objects (shared by file path). Positions and sizes handed to a
// picture are fractions of the screen: x and widths of `width`, y and heights of `height`,
// (0, 0) the top-left corner, y downwards; (0.5, 0.5) with size (1, 1) covers the screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display/device.h"
#include "util/intrusive_list.h"

class VertexBatch;

struct PicturePoint {
    double x = 0.0;
    double y = 0.0;
};

class Picture {
public:
    Picture() = default;
    virtual ~Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Screen size in pixels, set by whoever creates the picture.
    int32_t width = 0;
    int32_t height = 0;
    display::Texture* texture = nullptr;  // owned by the device; null until loaded
    display::Device* device = nullptr;    // set before loading
    std::string name;                     // registry name (case-sensitive key)
    std::string path;                     // file the plain loader read (case-insensitive key)
    Picture* next = nullptr;              // registry link
    VertexBatch* batch = nullptr;         // batch the quads are drawn through
    // Quad corners in pixels: top-left, top-right, bottom-right, bottom-left after `place`.
    PicturePoint corners[4];
    // Texture window drawn: u0, v0, u1, v1.
    double uvWindow[4] = {0.0, 0.0, 1.0, 1.0};
    // Why the last load failed, for the caller's message; empty after a successful load.
    std::string lastError;

    // Loaders; each returns true on success. `device` must be set first.
    // Plain texture ("loadpic" and object textures); on success remembers path in `path`.
    bool loadPlain(const std::string& filePath);
    // Texture in which every pixel equal to key (32-bit ARGB, non-zero) becomes transparent.
    bool loadColorKeyed(const std::string& filePath, uint32_t key);
    // Texture keeping the file's own alpha channel.
    bool loadWithAlpha(const std::string& filePath);
    // Replaces the alpha of the loaded texture with the red channel of another file. With
    // little texture memory nothing is loaded and the call succeeds.
    bool loadAlphaChannel(const std::string& filePath);

    // Sets `corners` to the axis-aligned quad centred on (cx, cy) of size (w, h).
    void place(double cx, double cy, double w, double h);
    // Turns `corners` by angle degrees about the pivot (px, py); a positive angle turns the
    // picture counter-clockwise on screen. Rotations accumulate.
    void rotate(double px, double py, double angle);
    // Draws the placed quad blended by its alpha (texture alpha, scaled by intensity below 1).
    void drawBlended(double intensity);
    // Draws the placed quad added to the screen, weighted by intensity.
    void drawAdditive(double intensity);
    void setUVWindow(double u0, double v0, double u1, double v1);
    // Draws an axis-aligned quad blended like `drawBlended`, leaving `corners` untouched.
    void drawQuad(double cx, double cy, double w, double h, double intensity);

    // True when available texture memory is above 3 MB (full-size 32-bit textures).
    static bool hasLargeTextureMemory(display::Device* device);
};

// The picture registry: a singly linked list in load order (at(index) walks it). It owns
// nothing.
struct PictureRegistry : IntrusiveList<Picture> {
    // The first picture whose name equals name (with case), or null.
    Picture* findPicture(const std::string& wanted) const;
    // The first picture whose path equals path regardless of letter case, or null.
    Picture* findByPath(const std::string& wanted) const;
};

// Texture sharing for scene objects: when a picture with the same path (regardless of case)
// is registered, *picture is replaced by it and the given one is left alone; otherwise the
// given picture loads path plainly and is appended. False when that load fails.
bool addTextureByPath(PictureRegistry& registry, const std::string& path, Picture** picture);
