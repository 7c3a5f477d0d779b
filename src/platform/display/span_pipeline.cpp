// The choice of span and line loops per draw.
#include "platform/display/span_pipeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace display {

namespace {

bool fastSource(StageSource s) {
    return s == StageSource::Diffuse || s == StageSource::Texel || s == StageSource::TexelDiffuse || s == StageSource::One;
}

bool fastBlendMode(const RasterState& s, BlendMode& mode) {
    if (!s.blend) {
        mode = BlendMode::Off;
        return true;
    }
    struct Pair {
        Blend src, dst;
        BlendMode mode;
    };
    static constexpr Pair pairs[] = {{Blend::One, Blend::Zero, BlendMode::Off},
                                     {Blend::SrcAlpha, Blend::InvSrcAlpha, BlendMode::AlphaInvAlpha},
                                     {Blend::One, Blend::One, BlendMode::OneOne},
                                     {Blend::SrcAlpha, Blend::One, BlendMode::AlphaOne},
                                     {Blend::SrcColor, Blend::One, BlendMode::ColourOne}};
    for (const Pair& p : pairs)
        if (p.src == s.srcBlend && p.dst == s.destBlend) {
            mode = p.mode;
            return true;
        }
    return false;
}

}  // namespace

bool processorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool parseRasterPath(const char* word, RasterPath& path) {
    static constexpr RasterPath all[] = {RasterPath::Auto, RasterPath::Reference, RasterPath::Baseline, RasterPath::Avx2};
    if (!word) return false;
    for (RasterPath p : all)
        if (std::strcmp(word, rasterPathName(p)) == 0) {
            path = p;
            return true;
        }
    return false;
}

const char* rasterPathName(RasterPath path) {
    switch (path) {
        case RasterPath::Auto: return "auto";
        case RasterPath::Reference: return "reference";
        case RasterPath::Baseline: return "baseline";
        case RasterPath::Avx2: return "avx2";
    }
    return "auto";
}

RasterPath resolveRasterPath(RasterPath requested) {
    if (requested == RasterPath::Auto) {
        const char* word = std::getenv("SHOWREEL_RASTER");
        if (word && *word && !parseRasterPath(word, requested))
            std::fprintf(stderr, "showreel: SHOWREEL_RASTER=%s is not auto, reference, baseline or avx2; drawing with auto\n", word);
    }
    if (requested == RasterPath::Auto) requested = processorHasAvx2() ? RasterPath::Avx2 : RasterPath::Baseline;
    if (requested == RasterPath::Avx2 && !processorHasAvx2()) requested = RasterPath::Baseline;
    return requested;
}

void chooseFastPath(RasterState& s, RasterPath path) {
    s.spans[0][0] = s.spans[0][1] = s.spans[1][0] = s.spans[1][1] = nullptr;
    s.line = nullptr;
    if (path != RasterPath::Baseline && path != RasterPath::Avx2) return;
    const bool target32 = s.format == Format::X8R8G8B8 || s.format == Format::A8R8G8B8;
    BlendMode blend = BlendMode::Off;
    if (!target32 || s.alphaTest || !fastSource(s.colourSource) || !fastSource(s.alphaSource) || !fastBlendMode(s, blend))
        return;
    s.writeMask = s.format == Format::X8R8G8B8 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    const SpanTable& table = path == RasterPath::Avx2 ? spanTableAvx2() : spanTableSse2();
    const int tex = !s.sampling ? 0 : (s.texture.linear ? 2 : 1);
    const int depth = !s.depthTest ? 0 : (s.depthWrite ? 2 : 1);
    for (int gouraud = 0; gouraud < 2; ++gouraud)
        for (int persp = 0; persp < 2; ++persp)
            s.spans[gouraud][persp] = table[static_cast<size_t>(
                spanTableIndex(tex, gouraud, persp, s.fog ? 1 : 0, depth, static_cast<int>(blend)))].first;
    s.line = table[static_cast<size_t>(spanTableIndex(tex, 1, 0, s.fog ? 1 : 0, depth, static_cast<int>(blend)))].second;
}

}  // namespace display
