// A 640 x 480 device in the show's start state (culling off, stage 0 modulating
// texture and diffuse, alpha from the diffuse colour, linear filters) and
// helpers to draw vertex lists and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/display/device.h"

struct Vtx {
    float x, y, z, rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u, v;
};

// Stage 0's colour or alpha operation and its two arguments.
struct StageOp {
    display::TextureOp op;
    uint32_t arg1, arg2;
};

// A vertex at (x, y) with depth 0.5, rhw 1, no fog.
Vtx vtx(float x, float y, uint32_t diffuse = 0xFFFFFFFFu, float u = 0, float v = 0);

class DisplayTest : public ::testing::Test {
protected:
    explicit DisplayTest(display::DeviceOptions options = {});
    void SetUp() override;

    // The pixel paths this processor runs: the reference path first.
    static std::vector<display::RasterPath> rasterPaths();
    // A fresh device in the start state, drawing through `path` (the textures and
    // states of the last one are gone).
    void useRasterPath(display::RasterPath path);
    // A fresh device in the start state, drawing through `path` with `threads`
    // threads that draw bands of `bandRows` rows (0: the device's choice).
    void useDrawing(display::RasterPath path, int threads, int bandRows = 0);
    // Runs `drawing` on a fresh device for every path, on one thread and on three
    // threads in narrow bands, and expects each result to be the reference path's
    // on one thread, bit for bit; returns that result.
    std::vector<uint32_t> expectEveryPathAlike(const std::function<std::vector<uint32_t>()> &drawing);

    // Sets stage 0's colour and alpha operations.
    void setStage(const StageOp &colour, const StageOp &alpha);
    // Draws the vertices as one list of the given kind through a vertex buffer of
    // stride 32.
    void draw(display::PrimitiveType type, const std::vector<Vtx> &vertices);
    void drawTriangles(const std::vector<Vtx> &v) { draw(display::PrimitiveType::TriangleList, v); }
    // Quad (x0, y0)-(x1, y1) as the two triangles the show's full-screen quads
    // use, u and v 0..1.
    std::vector<Vtx> quad(float x0, float y0, float x1, float y1, uint32_t diffuse = 0xFFFFFFFFu) const;

    uint32_t pixel(int x, int y);
    // Number of back-buffer pixels whose colour differs from `background`.
    int countNot(uint32_t background);
    // A texture of the given size and format whose level 0 is filled by `texel(x,
    // y)` (ARGB).
    display::Texture *makeTexture(int w, int h, display::Format format, uint32_t (*texel)(int, int));
    display::Texture *makeTexture(int w, int h, const std::vector<uint32_t> &argb);

    display::DeviceOptions options_;
    std::unique_ptr<display::Device> device;
    display::VertexBuffer *buffer = nullptr;
};

// Channel c (0 blue, 1 green, 2 red, 3 alpha) of an ARGB word.
inline int channel(uint32_t argb, int c) { return static_cast<int>((argb >> (8 * c)) & 255); }

// True when every channel of the two words is within `tolerance`.
::testing::AssertionResult colourNear(uint32_t actual, uint32_t expected, int tolerance = 1, bool alpha = false);
