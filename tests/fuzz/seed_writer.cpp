// Writes the seed files that the tests build in memory into a corpus folder, one subfolder per
// fuzz target: object, scene, key_map, script (the small script and the built-in one), image,
// and raster (small programs that reach each part of the rasteriser).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../robustness/small_files.h"
#include "raster_program.h"
#include "show/script.h"

namespace {

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Raster programs (raster_program.h).
using rasterfuzz::ProgramWriter;
using display::RenderState;
using display::TextureStageState;

// One vertex of the screen layout, all of it in the fine-grained form.
void screenVertex(ProgramWriter& w, float x, float y, float z, float rhw, uint32_t diffuse, uint32_t specular,
                  float u, float v) {
    using namespace rasterfuzz;
    w.fine(x, kXLow, kXHigh).fine(y, kYLow, kYHigh).fine(z, kZLow, kZHigh).fine(rhw, kRhwLow, kRhwHigh);
    w.u32(diffuse).u32(specular).fine(u, kUvLow, kUvHigh).fine(v, kUvLow, kUvHigh);
}

// Two triangles covering (x0, y0)-(x1, y1), u and v 0..1, in the screen layout.
void quad(ProgramWriter& w, float x0, float y0, float x1, float y1, float z, uint32_t diffuse, uint32_t specular) {
    w.u8(rasterfuzz::kDraw).u8(2).u8(0).u8(1);
    const float corners[6][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1},
                                 {x0, y0, 0, 0}, {x0, y1, 0, 1}, {x1, y1, 1, 1}};
    for (const auto& c : corners) screenVertex(w, c[0], c[1], z, 1.0f, diffuse, specular, c[2], c[3]);
}

void blend(ProgramWriter& w, display::Blend src, display::Blend dest) {
    w.renderState(RenderState::AlphaBlendEnable, 1)
        .renderState(RenderState::SrcBlend, static_cast<uint32_t>(src))
        .renderState(RenderState::DestBlend, static_cast<uint32_t>(dest));
}

std::vector<std::pair<std::string, std::string>> rasterPrograms() {
    using namespace rasterfuzz;
    using display::Blend;
    std::vector<std::pair<std::string, std::string>> programs;

    {  // The show's states: a linear-filtered, alpha-blended textured quad over a clear.
        ProgramWriter w;
        w.u8(kShowDefaults);
        w.u8(kClear).u8(3).u32(0xFF203040).fine(1.0f, kZLow, kZHigh);
        w.u8(kMakeTexture).u8(5).u8(0).u8(kFillChecker).u32(0xFFFF0000).u32(0x8000FF00);
        w.u8(kSetTexture).u8(0).u8(0);
        blend(w, Blend::SrcAlpha, Blend::InvSrcAlpha);
        quad(w, 3.25f, 2.5f, 60.75f, 45.5f, 0.5f, 0xC0FFFFFF, 0xFF000000);
        programs.push_back({"show-quad", w.bytes});
    }
    {  // Into a render-target texture with its own depth, then that texture on the screen.
        ProgramWriter w;
        w.u8(kShowDefaults);
        w.u8(kMakeTarget).u8(3).u8(0).u8(2);  // 32 x 32 A8R8G8B8 with D16
        w.u8(kSetTarget).u8(1).u8(1);
        w.u8(kClear).u8(3).u32(0x00000000).fine(1.0f, kZLow, kZHigh);
        w.renderState(RenderState::FogEnable, 1).renderState(RenderState::FogColor, 0x00FF8000);
        w.u8(kDraw).u8(2).u8(0).u8(0);
        screenVertex(w, 1.5f, 1.5f, 0.2f, 1.0f, 0xFFFF0000, 0x00000000, 0, 0);
        screenVertex(w, 30.5f, 4.0f, 0.9f, 0.5f, 0xFF00FF00, 0x80000000, 1, 0);
        screenVertex(w, 10.0f, 29.0f, 0.5f, 2.0f, 0xFF0000FF, 0xFF000000, 0, 1);
        w.renderState(RenderState::FogEnable, 0);
        w.u8(kSetTarget).u8(0).u8(1);
        w.u8(kSetTexture).u8(0).u8(0);
        w.stageState(0, TextureStageState::AddressU, static_cast<uint32_t>(display::TextureAddress::Mirror));
        w.stageState(0, TextureStageState::AddressV, static_cast<uint32_t>(display::TextureAddress::Clamp));
        quad(w, -4.0f, -3.0f, 70.0f, 50.0f, 0.5f, 0xFFFFFFFF, 0xFF000000);
        programs.push_back({"target-then-screen", w.bytes});
    }
    {  // Odd texture sizes and 16-bit formats, point-sampled, additive, with the alpha test.
        ProgramWriter w;
        w.u8(kMakeTexture).u8(2).u8(3).u8(kFillBytes).u8(15);  // 13 x 7 A1R5G5B5
        for (int i = 0; i < 16; ++i) w.u8(i * 37 + 11);
        w.u8(kMakeTexture).u8(1).u8(4).u8(kFillInk).u32(0xF0F0F0F0).u32(0x0F0F0F0F);  // 3 x 200 A4R4G4B4
        w.renderState(RenderState::CullMode, static_cast<uint32_t>(display::Cull::None));
        w.renderState(RenderState::AlphaTestEnable, 1).renderState(RenderState::AlphaRef, 0x40);
        w.renderState(RenderState::AlphaFunc, static_cast<uint32_t>(display::Cmp::Greater));
        blend(w, Blend::One, Blend::One);
        w.u8(kSetTexture).u8(0).u8(0);
        quad(w, 0.0f, 0.0f, 13.0f, 7.0f, 0.3f, 0xFFFFFFFF, 0xFF000000);
        w.u8(kSetTexture).u8(0).u8(1);
        w.stageState(0, TextureStageState::MagFilter, static_cast<uint32_t>(display::TextureFilter::Linear));
        quad(w, 20.0f, 0.0f, 23.0f, 47.0f, 0.3f, 0xFFFFFFFF, 0xFF000000);
        programs.push_back({"odd-textures", w.bytes});
    }
    {  // Lines and points in the font layout into an R5G6B5 target.
        ProgramWriter w;
        w.u8(kMakeTarget).u8(0).u8(2).u8(1);  // 64 x 48 R5G6B5 with D24S8
        w.u8(kSetTarget).u8(1).u8(1);
        w.renderState(RenderState::ZFunc, static_cast<uint32_t>(display::Cmp::Always));
        w.u8(kDraw).u8(1).u8(1).u8(2);  // three lines, font layout
        const float ends[6][2] = {{0, 0}, {63, 47}, {10.5f, 40}, {50, 2.25f}, {5, 5}, {5, 40}};
        for (const auto& e : ends) {
            w.fine(e[0], kXLow, kXHigh).fine(e[1], kYLow, kYHigh).fine(0.5f, kZLow, kZHigh).fine(1, kRhwLow, kRhwHigh);
            w.u32(0xFF80FF40).fine(0.5f, kUvLow, kUvHigh).fine(0.5f, kUvLow, kUvHigh);
        }
        w.u8(kDraw).u8(0).u8(0).u8(1);  // two points
        screenVertex(w, 0.5f, 0.5f, 0, 1, 0xFFFFFFFF, 0xFF000000, 0, 0);
        screenVertex(w, 63.5f, 47.5f, 1, 1, 0xFFFFFFFF, 0x00000000, 0, 0);
        // A corner of the target copied into a 13 x 7 R5G6B5 texture, drawn on the screen.
        w.u8(kMakeTexture).u8(2).u8(2).u8(kFillSolid).u32(0xFF000000);
        w.u8(kCopy).u8(1).u8(2).u8(0).u8(0).u8(13).u8(7).u8(0).u8(0);
        w.u8(kSetTarget).u8(0).u8(1);
        w.u8(kSetTexture).u8(0).u8(0);
        quad(w, 8.0f, 8.0f, 34.0f, 22.0f, 0.5f, 0xFFFFFFFF, 0xFF000000);
        programs.push_back({"lines-points-copy", w.bytes});
    }
    {  // Vertices that are not finite or far out: they are dropped or clipped.
        ProgramWriter w;
        w.u8(kShowDefaults);
        w.u8(kDraw).u8(2).u8(0).u8(2);
        const int specials[9][4] = {{0, 10, 10, 11}, {1, 7, 10, 11}, {3, 4, 10, 11},
                                    {5, 5, 5, 5},    {12, 13, 14, 9}, {6, 10, 15, 11},
                                    {8, 7, 6, 11},   {2, 10, 10, 9},  {11, 11, 11, 11}};
        for (const auto& v : specials) {
            for (int c : v) w.special(c);
            w.u32(0xFFFFFFFF).u32(0xFF000000).special(3).special(0);
        }
        w.u8(kDraw).u8(2).u8(0).u8(0);
        w.raw(-1e30f).raw(-1e30f).raw(0.5f).raw(1.0f).u32(0xFF00FFFF).u32(0xFF000000).raw(1e-40f).raw(-1e6f);
        w.raw(1e30f).raw(24.0f).raw(0.5f).raw(1.0f).u32(0xFF00FFFF).u32(0xFF000000).raw(2e6f).raw(0.0f);
        w.raw(32.0f).raw(1e30f).raw(0.5f).raw(1.0f).u32(0xFF00FFFF).u32(0xFF000000).raw(0.5f).raw(0.5f);
        programs.push_back({"far-and-special-vertices", w.bytes});
    }
    return programs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer CORPUS-FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    write(root / "object" / "small.lwo", text(smallfiles::object()));
    write(root / "scene" / "small.lws", smallfiles::scene());
    write(root / "key_map" / "small.txt", smallfiles::keyMap());
    write(root / "script" / "small.script", smallfiles::script());
    write(root / "script" / "built-in.script", builtInScript());
    write(root / "image" / "small.png", text(smallfiles::png()));
    write(root / "image" / "small.jpg", text(smallfiles::jpeg()));
    for (const auto& [name, program] : rasterPrograms()) write(root / "raster" / name, program);
    return 0;
}
