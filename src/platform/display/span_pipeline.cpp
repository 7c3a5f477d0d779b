// The choice of span and line loops per draw.
#include "platform/display/span_pipeline.h"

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

SpanIsa& chosenIsa() {
    static SpanIsa isa = processorHasAvx2() ? SpanIsa::Avx2 : SpanIsa::Sse2;
    return isa;
}

}  // namespace

bool processorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

SpanIsa spanIsa() { return chosenIsa(); }

bool setSpanIsa(SpanIsa isa) {
    if (isa == SpanIsa::Avx2 && !processorHasAvx2()) return false;
    chosenIsa() = isa;
    return true;
}

void chooseFastPath(RasterState& s) {
    s.spans[0][0] = s.spans[0][1] = s.spans[1][0] = s.spans[1][1] = nullptr;
    s.line = nullptr;
    const bool target32 = s.format == Format::X8R8G8B8 || s.format == Format::A8R8G8B8;
    BlendMode blend = BlendMode::Off;
    if (!target32 || s.alphaTest || !fastSource(s.colourSource) || !fastSource(s.alphaSource) || !fastBlendMode(s, blend))
        return;
    s.writeMask = s.format == Format::X8R8G8B8 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    const SpanTable& table = spanIsa() == SpanIsa::Avx2 ? spanTableAvx2() : spanTableSse2();
    const int tex = !s.sampling ? 0 : (s.texture.linear ? 2 : 1);
    const int depth = !s.depthTest ? 0 : (s.depthWrite ? 2 : 1);
    for (int gouraud = 0; gouraud < 2; ++gouraud)
        for (int persp = 0; persp < 2; ++persp)
            s.spans[gouraud][persp] = table[static_cast<size_t>(
                spanTableIndex(tex, gouraud, persp, s.fog ? 1 : 0, depth, static_cast<int>(blend)))].first;
    s.line = table[static_cast<size_t>(spanTableIndex(tex, 1, 0, s.fog ? 1 : 0, depth, static_cast<int>(blend)))].second;
}

}  // namespace display
