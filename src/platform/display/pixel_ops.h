// The per-pixel operations in their fixed order: texture stage 0, fog, alpha test, depth
// test and write, blending, and the write in the target's format.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/display/pixel_formats.h"
#include "platform/display/raster_state.h"
#include "platform/display/sampler.h"

namespace display {

inline bool compare(Cmp func, float value, float reference) {
    switch (func) {
        case Cmp::Never: return false;
        case Cmp::Less: return value < reference;
        case Cmp::Equal: return value == reference;
        case Cmp::LessEqual: return value <= reference;
        case Cmp::Greater: return value > reference;
        case Cmp::NotEqual: return value != reference;
        case Cmp::GreaterEqual: return value >= reference;
        case Cmp::Always: return true;
    }
    return true;
}

struct Rgba {
    float r, g, b, a;
};

inline Rgba unpack(uint32_t argb) {
    return Rgba{static_cast<float>((argb >> 16) & 255), static_cast<float>((argb >> 8) & 255),
                static_cast<float>(argb & 255), static_cast<float>(argb >> 24)};
}

// Colours pass from one operation to the next in whole 8-bit steps, as a fixed-function
// pipeline holds them: the iterated diffuse colour, stage 0's result and the fogged colour are
// each rounded to a whole number. Every product of two whole channels divided by 255 lies at
// least 1/255 away from a half, so the float arithmetic here rounds it as exactly as integers do.
inline float wholeChannel(float c) { return std::nearbyint(std::min(std::max(c, 0.0f), 255.0f)); }

// Stage 0's value of one channel from whole texel and diffuse channels.
inline float channelOf(StageSource source, float texel, float diffuse) {
    switch (source) {
        case StageSource::Diffuse: return diffuse;
        case StageSource::Texel: return texel;
        case StageSource::TexelDiffuse: return std::nearbyint(texel * diffuse * (1.0f / 255.0f));
        case StageSource::TexelTexel: return std::nearbyint(texel * texel * (1.0f / 255.0f));
        case StageSource::DiffuseDiffuse: return std::nearbyint(diffuse * diffuse * (1.0f / 255.0f));
        case StageSource::One: return 255.0f;
    }
    return diffuse;
}

// Blend factor for one channel; `src` and `dst` are the channel values, As and Ad the alphas.
inline float blendFactor(Blend factor, float src, float srcAlpha, float dst, float dstAlpha) {
    constexpr float k = 1.0f / 255.0f;
    switch (factor) {
        case Blend::Zero: return 0.0f;
        case Blend::One: return 1.0f;
        case Blend::SrcColor: return src * k;
        case Blend::InvSrcColor: return 1.0f - src * k;
        case Blend::SrcAlpha: return srcAlpha * k;
        case Blend::InvSrcAlpha: return 1.0f - srcAlpha * k;
        case Blend::DestAlpha: return dstAlpha * k;
        case Blend::InvDestAlpha: return 1.0f - dstAlpha * k;
        case Blend::DestColor: return dst * k;
        case Blend::InvDestColor: return 1.0f - dst * k;
    }
    return 1.0f;
}

inline uint32_t toByte(float c) {
    c = std::min(std::max(c, 0.0f), 255.0f);
    return static_cast<uint32_t>(c + 0.5f);
}

// Runs one fragment at pixel (x, y) through every pixel operation. The pixel lies inside the
// viewport; `frag.z` is the quantised depth.
inline void shadeFragment(const RasterState& s, const Fragment& frag, int x, int y) {
    Rgba texel{255.0f, 255.0f, 255.0f, 255.0f};
    if (s.sampling) texel = unpack(sampleTexture(s.texture, frag.u, frag.v));
    float r = channelOf(s.colourSource, texel.r, wholeChannel(frag.r));
    float g = channelOf(s.colourSource, texel.g, wholeChannel(frag.g));
    float b = channelOf(s.colourSource, texel.b, wholeChannel(frag.b));
    float a = channelOf(s.alphaSource, texel.a, wholeChannel(frag.a));

    if (s.fog) {
        // The factor in whole 1/255 steps, as an 8-bit fog iterator holds it.
        const float f = std::nearbyint(std::min(std::max(frag.fog, 0.0f), 255.0f)) * (1.0f / 255.0f);
        r = std::nearbyint(f * r + (1.0f - f) * s.fogColour[0]);
        g = std::nearbyint(f * g + (1.0f - f) * s.fogColour[1]);
        b = std::nearbyint(f * b + (1.0f - f) * s.fogColour[2]);
    }

    if (s.alphaTest && !compare(s.alphaFunc, std::floor(a + 0.5f), static_cast<float>(s.alphaRef))) return;

    if (s.depth && s.depthTest) {
        float* stored = s.depth + static_cast<size_t>(y) * static_cast<size_t>(s.depthStride) + x;
        if (!compare(s.depthFunc, frag.z, *stored)) return;
        if (s.depthWrite) *stored = frag.z;
    }

    uint8_t* pixel = s.colour + static_cast<size_t>(y) * static_cast<size_t>(s.pitch) +
                     static_cast<size_t>(x) * static_cast<size_t>(bytesPerPixel(s.format));
    if (s.blend) {
        const Rgba dst = unpack(decodeColour(s.format, pixel));
        r = r * blendFactor(s.srcBlend, r, a, dst.r, dst.a) + dst.r * blendFactor(s.destBlend, r, a, dst.r, dst.a);
        g = g * blendFactor(s.srcBlend, g, a, dst.g, dst.a) + dst.g * blendFactor(s.destBlend, g, a, dst.g, dst.a);
        b = b * blendFactor(s.srcBlend, b, a, dst.b, dst.a) + dst.b * blendFactor(s.destBlend, b, a, dst.b, dst.a);
        a = a * blendFactor(s.srcBlend, a, a, dst.a, dst.a) + dst.a * blendFactor(s.destBlend, a, a, dst.a, dst.a);
    }
    encodePixel(s.format, pixel, (toByte(a) << 24) | (toByte(r) << 16) | (toByte(g) << 8) | toByte(b));
}

// Depth as stored: z limited to [0, 1], scaled to the format's range and rounded.
inline float quantiseDepth(const RasterState& s, float z) {
    return std::nearbyint(std::min(std::max(z, 0.0f), 1.0f) * s.depthScale);
}

}  // namespace display
