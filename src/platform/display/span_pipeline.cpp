// The choice of span and line loops per draw.
//
// Every draw on a 32-bit target without alpha test, whose stage 0 takes the texel, the diffuse
// colour, both multiplied, or a constant, and whose blend is one of the five below, gets the
// loops of its key; any other draw takes the reference path. Within a key's span loop, these
// fast paths are chosen per triangle or per row:
//
//   path                          precondition                                 serves
//   solid rows                    untextured, flat, unfogged, unblended         flat objects, fades
//   quads of four (eight, AVX2)   stage 0 in lanes; LESSEQUAL or LESS if depth  every textured and
//                                                                               Gouraud object
//   rows of constant t            no perspective, t the same texel row along     pictures, text,
//                                 the span (or moving by a sliver)              sprites
//   mixed columns                 bilinear row of constant t, columns not many  scaled pictures
//                                 more than its pixels
//   shifted texels                bilinear, one texel per pixel from a whole     pictures at their
//                                 1/256 texel, texture not too wide             own size
//   additive shares               shifted texels, flat, no fog or depth,         additive picture
//                                 an additive blend                             layers, flares
//   kept shares                   as additive shares, but at any scale: each     additive layers
//                                 span's shares kept by target row for the next  shown larger or
//                                 draw of the same span                         smaller, flares
//   ink trimming, clear runs      point-sampled row of constant t, blend by the  scroll text,
//                                 texel's alpha, no depth write                 glyph sheets
//   staged glyph rows             point-sampled, flat, no perspective, fog or    magnified glyphs
//                                 depth, rows repeating their texel row
//   pixel tail                    what the quads leave (row ends, other depth    everything
//                                 compares), one pixel at a time by the rules
//
// Lines have one loop per key (Gouraud, without perspective), walking pixels as the reference
// does, with a line of one colour shaded once.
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

namespace {

const LoopTables& loopTables(RasterPath path) {
    static const LoopTables baseline = [] {
        LoopTables tables;
        addBaselineLoops<TexMode::None>(tables);
        addBaselineLoops<TexMode::Point>(tables);
        addBaselineLoops<TexMode::Linear>(tables);
        return tables;
    }();
    static const LoopTables avx2 = [] {
        LoopTables tables;
        addAvx2Loops<TexMode::None>(tables);
        addAvx2Loops<TexMode::Point>(tables);
        addAvx2Loops<TexMode::Linear>(tables);
        return tables;
    }();
    return path == RasterPath::Avx2 ? avx2 : baseline;
}

}  // namespace

void chooseFastPath(RasterState& s, RasterPath path) {
    s.spans[0][0] = s.spans[0][1] = s.spans[1][0] = s.spans[1][1] = nullptr;
    s.line = nullptr;
    if (path != RasterPath::Baseline && path != RasterPath::Avx2) return;
    const bool target32 = s.format == Format::X8R8G8B8 || s.format == Format::A8R8G8B8;
    BlendMode blend = BlendMode::Off;
    if (!target32 || s.alphaTest || !fastSource(s.colourSource) || !fastSource(s.alphaSource) || !fastBlendMode(s, blend))
        return;
    s.writeMask = s.format == Format::X8R8G8B8 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    const LoopTables& tables = loopTables(path);
    SpanKey key;
    key.tex = !s.sampling ? TexMode::None : (s.texture.linear ? TexMode::Linear : TexMode::Point);
    key.depth = s.depthTest ? DepthMode::Test : DepthMode::Off;
    key.fog = s.fog;
    key.blend = blend;
    for (int gouraud = 0; gouraud < 2; ++gouraud)
        for (int persp = 0; persp < 2; ++persp) {
            key.gouraud = gouraud != 0;
            key.perspective = persp != 0;
            s.spans[gouraud][persp] = tables.spans[static_cast<size_t>(packKey(key))];
        }
    key.gouraud = true;
    key.perspective = false;
    s.line = tables.lines[static_cast<size_t>(packKey(key))];
}

}  // namespace display
