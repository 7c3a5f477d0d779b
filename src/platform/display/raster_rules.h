// The device's rules for one pixel, in the fixed-point form every path follows:
// how an interpolated value becomes a whole colour step, a texel coordinate or
// a stored depth, how texels are addressed and filtered, and how stage 0, fog,
// the alpha test, the depth test and the blend combine whole 8-bit channels.
// The reference path (reference_path.cpp) is these rules applied pixel by
// pixel; the fast loops work on several pixels at once and must give exactly
// the same bits.
//
// Conversions follow the processor's vector instructions, so that a lane and a
// scalar agree on every input: a limit of v to [lo, hi] is (v > lo ? v : lo),
// then (v < hi ? v : hi), which sends NaN to lo; float to int rounds to
// nearest, ties to even.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "platform/display/pixel_formats.h"
#include "platform/display/raster_state.h"
#include "platform/display/span_inline.h"

namespace display::rules {

// v limited below by lo (NaN gives lo) and above by hi, as the vector max and
// min do.
SHOWREEL_INLINE float atLeast(float v, float lo) { return v > lo ? v : lo; }
SHOWREEL_INLINE float atMost(float v, float hi) { return v < hi ? v : hi; }
SHOWREEL_INLINE float limited(float v, float lo, float hi) { return atMost(atLeast(v, lo), hi); }

// Rounds to nearest, ties to even.
SHOWREEL_INLINE int roundToInt(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }

// An interpolated colour channel or fog factor held at 0..255 and rounded to a
// whole step, as an 8-bit iterator holds it.
SHOWREEL_INLINE int wholeStep(float v) { return roundToInt(limited(v, 0.0f, 255.0f)); }

// Texel coordinates (in texels) are kept within +-4e6 texels and rounded to
// 1/256 texel, so a coordinate on a texel boundary resolves the same way every
// time.
constexpr float kTexelCoordinateLimit = 4.0e6f;
SHOWREEL_INLINE int texelCoordinate(float texels) {
    return roundToInt(limited(texels, -kTexelCoordinateLimit, kTexelCoordinateLimit) * 256.0f);
}

// Depth in stored units (z times the format's largest value), limited and
// rounded.
SHOWREEL_INLINE float storedDepth(float scaled, float largest) {
    return static_cast<float>(roundToInt(limited(scaled, 0.0f, largest)));
}

// A plane's value at the j-th pixel of a span whose first pixel has `base`.
SHOWREEL_INLINE float planeAt(float base, float step, int j) { return base + step * static_cast<float>(j); }

// A texel index after addressing: clamp to the edges, or wrap (by mask for
// powers of two).
SHOWREEL_INLINE int addressTexel(int k, int size, int wrapMask, bool clamp) {
    if (clamp) return k < 0 ? 0 : (k >= size ? size - 1 : k);
    if (wrapMask >= 0) return k & wrapMask;
    const int m = k % size;
    return m < 0 ? m + size : m;
}

// Mixes two ARGB words with weight w (0..256) on the second, each channel
// truncated.
SHOWREEL_INLINE uint32_t lerpArgb(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t ag =
        (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// The filtered texel at s, t in 1/256 texel units: the texel holding the point,
// or the four around it weighed by the fractions of (s - 1/2, t - 1/2), down
// each column first, then across.
SHOWREEL_INLINE uint32_t texelAt(const TextureView &t, int s, int r) {
    if (!t.linear) {
        const int x = addressTexel(s >> 8, t.width, t.wrapMaskU, t.clampU);
        const int y = addressTexel(r >> 8, t.height, t.wrapMaskV, t.clampV);
        return t
            .texels[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)];
    }
    const int sx = s - 128, sy = r - 128;
    const int x0 = sx >> 8, y0 = sy >> 8;
    const uint32_t fx = static_cast<uint32_t>(sx & 255), fy = static_cast<uint32_t>(sy & 255);
    const int xa = addressTexel(x0, t.width, t.wrapMaskU, t.clampU),
              xb = addressTexel(x0 + 1, t.width, t.wrapMaskU, t.clampU);
    const int ya = addressTexel(y0, t.height, t.wrapMaskV, t.clampV),
              yb = addressTexel(y0 + 1, t.height, t.wrapMaskV, t.clampV);
    const uint32_t *rowA = t.texels + static_cast<size_t>(ya) * static_cast<size_t>(t.width);
    const uint32_t *rowB = t.texels + static_cast<size_t>(yb) * static_cast<size_t>(t.width);
    return lerpArgb(lerpArgb(rowA[xa], rowB[xa], fy), lerpArgb(rowA[xb], rowB[xb], fy), fx);
}

// round(t / 255) for t >= 0 (the quotient of a whole number by 255 is never
// half way).
SHOWREEL_INLINE int divideBy255(int t) { return (t + 127) / 255; }

// Stage 0's value of one channel from whole texel and diffuse channels.
SHOWREEL_INLINE int stageChannel(StageSource source, int texel, int diffuse) {
    switch (source) {
        case StageSource::Diffuse:
            return diffuse;
        case StageSource::Texel:
            return texel;
        case StageSource::TexelDiffuse:
            return divideBy255(texel * diffuse);
        case StageSource::TexelTexel:
            return divideBy255(texel * texel);
        case StageSource::DiffuseDiffuse:
            return divideBy255(diffuse * diffuse);
        case StageSource::One:
            return 255;
    }
    return diffuse;
}

// A colour channel c fogged by the whole factor f (255: no fog) towards the fog
// channel.
SHOWREEL_INLINE int foggedChannel(int c, int f, int fogChannel) {
    return divideBy255(c * f + fogChannel * (255 - f));
}

SHOWREEL_INLINE bool compare(Cmp func, float value, float reference) {
    switch (func) {
        case Cmp::Never:
            return false;
        case Cmp::Less:
            return value < reference;
        case Cmp::Equal:
            return value == reference;
        case Cmp::LessEqual:
            return value <= reference;
        case Cmp::Greater:
            return value > reference;
        case Cmp::NotEqual:
            return value != reference;
        case Cmp::GreaterEqual:
            return value >= reference;
        case Cmp::Always:
            return true;
    }
    return true;
}

// A blend factor for one channel as a whole weight out of 255; `src` and `dst`
// are the channel's values, `srcAlpha` and `dstAlpha` the alphas. An unknown
// factor weighs as one.
inline int blendWeight(Blend factor, int src, int srcAlpha, int dst, int dstAlpha) {
    switch (factor) {
        case Blend::Zero:
            return 0;
        case Blend::One:
            return 255;
        case Blend::SrcColor:
            return src;
        case Blend::InvSrcColor:
            return 255 - src;
        case Blend::SrcAlpha:
            return srcAlpha;
        case Blend::InvSrcAlpha:
            return 255 - srcAlpha;
        case Blend::DestAlpha:
            return dstAlpha;
        case Blend::InvDestAlpha:
            return 255 - dstAlpha;
        case Blend::DestColor:
            return dst;
        case Blend::InvDestColor:
            return 255 - dst;
    }
    return 255;
}

// Whole channels, in memory order: blue, green, red, alpha.
struct Channels {
    int c[4];
};

SHOWREEL_INLINE Channels channelsOf(uint32_t argb) {
    return Channels{{static_cast<int>(argb & 255), static_cast<int>((argb >> 8) & 255),
                     static_cast<int>((argb >> 16) & 255), static_cast<int>(argb >> 24)}};
}

SHOWREEL_INLINE uint32_t packed(const Channels &v) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i)
        out |= static_cast<uint32_t>(v.c[i] < 0 ? 0 : (v.c[i] > 255 ? 255 : v.c[i])) << (8 * i);
    return out;
}

// out = src Fs + dst Fd per channel, rounded and limited to 255.
inline Channels blended(const RasterState &s, const Channels &src, const Channels &dst) {
    Channels out;
    for (int i = 0; i < 4; ++i) {
        const int fs = blendWeight(s.srcBlend, src.c[i], src.c[3], dst.c[i], dst.c[3]);
        const int fd = blendWeight(s.destBlend, src.c[i], src.c[3], dst.c[i], dst.c[3]);
        out.c[i] = divideBy255(src.c[i] * fs + dst.c[i] * fd);
    }
    return out;
}

// Whether a texel's alpha of 0 leaves the pixel as it was: its alpha reaches a
// blend weighed by source alpha that keeps or adds to the target. Such pixels
// are not written at all.
inline bool clearTexelsKeepTheTarget(const RasterState &s) {
    return s.sampling && usesTexel(s.alphaSource) && s.blend && s.srcBlend == Blend::SrcAlpha &&
           (s.destBlend == Blend::InvSrcAlpha || s.destBlend == Blend::One);
}

// What one pixel's interpolation gives: depth in stored units (not yet
// rounded), whole diffuse channels, the whole fog factor and the texel
// coordinates in 1/256 texel.
struct PixelValues {
    float z;
    Channels diffuse;
    int fog;
    int s, t;
};

// Stage 0 and fog of one pixel whose filtered texel is `texel` (ignored when
// nothing samples).
SHOWREEL_INLINE Channels sourceColour(const RasterState &s, const PixelValues &v, uint32_t texel) {
    const Channels tex = channelsOf(s.sampling ? texel : 0xFFFFFFFFu);
    Channels c;
    for (int i = 0; i < 3; ++i) c.c[i] = stageChannel(s.colourSource, tex.c[i], v.diffuse.c[i]);
    c.c[3] = stageChannel(s.alphaSource, tex.c[3], v.diffuse.c[3]);
    if (s.fog) {
        const int fogColour[3] = {roundToInt(s.fogColour[2]), roundToInt(s.fogColour[1]),
                                  roundToInt(s.fogColour[0])};
        for (int i = 0; i < 3; ++i) c.c[i] = foggedChannel(c.c[i], v.fog, fogColour[i]);
    }
    return c;
}

// The blend and write of a source colour to `pixel`, whose depth test passed.
// `texel` is the filtered texel the colour came from.
inline void writeColour(const RasterState &s, const Channels &src, uint32_t texel, uint8_t *pixel) {
    if ((texel >> 24) == 0 && clearTexelsKeepTheTarget(s)) return;
    const Channels out = s.blend ? blended(s, src, channelsOf(decodeColour(s.format, pixel))) : src;
    encodePixel(s.format, pixel, packed(out));
}

// The depth test of a pixel whose depth in stored units is `z` (not yet
// rounded), and the write of its depth when it passes.
SHOWREEL_INLINE bool depthPasses(const RasterState &s, float *stored, float z) {
    const float q = storedDepth(z, s.depthScale);
    if (!compare(s.depthFunc, q, *stored)) return false;
    if (s.depthWrite) *stored = q;
    return true;
}

// Every pixel operation on pixel (x, y), which lies inside the viewport: texel
// fetch, stage 0, fog, alpha test, depth test and write, blend and the write in
// the target's format.
inline void shadePixel(const RasterState &s, const PixelValues &v, int x, int y) {
    const uint32_t texel = s.sampling ? texelAt(s.texture, v.s, v.t) : 0xFFFFFFFFu;
    const Channels src = sourceColour(s, v, texel);
    if (s.alphaTest &&
        !compare(s.alphaFunc, static_cast<float>(src.c[3]), static_cast<float>(s.alphaRef)))
        return;
    if (s.depth && s.depthTest) {
        float *stored = s.depth + static_cast<size_t>(y) * static_cast<size_t>(s.depthStride) +
                        static_cast<size_t>(x);
        if (!depthPasses(s, stored, v.z)) return;
    }
    writeColour(s, src, texel,
                s.colour + static_cast<size_t>(y) * static_cast<size_t>(s.pitch) +
                    static_cast<size_t>(x) * static_cast<size_t>(bytesPerPixel(s.format)));
}

// The minor coordinate of step k of a line, before it becomes a whole number (its ceiling).
SHOWREEL_INLINE double lineMinor(const LineSteps &st, int k) { return st.minor0 + st.dMinor * k - 0.5; }

// The pixel of step k whose minor coordinate lineMinor gave as v, which linePixel has let
// through.
SHOWREEL_INLINE void linePixelAt(const LineSteps &st, int k, double v, int &x, int &y) {
    int m = static_cast<int>(v);
    if (m < v) ++m;
    const int major = st.major0 + k;
    x = st.xMajor ? major : m;
    y = st.xMajor ? m : major;
}

// The pixel of step k of a line: false when it lands outside the viewport or
// on a row this call does not write. The minor coordinate is tested before it
// becomes a whole number, so a line far off the target is safe.
SHOWREEL_INLINE bool linePixel(const RasterState &s, const LineSteps &st, int k, int &x, int &y) {
    const double lo = st.xMajor ? s.viewport.top : s.viewport.left;
    const double hi = st.xMajor ? s.viewport.bottom : s.viewport.right;
    // The minor coordinate is ceil(v); it lies in [lo, hi) exactly when v lies in
    // (lo - 1, hi - 1], where v is small enough to become a whole number.
    const double v = lineMinor(st, k);
    if (!(v > lo - 1.0 && v <= hi - 1.0)) return false;
    linePixelAt(st, k, v, x, y);
    return y >= s.rowTop && y < s.rowBottom;
}

// The steps k in [begin, end) are those linePixel lets through, and no others: v only grows
// or only shrinks with k (every operation of lineMinor rounds monotonically), so each bound
// on it holds on one run of steps, found by halving. A bound on the row of an x-major line
// is a bound on v: ceil(v) >= top exactly when v > top - 1, ceil(v) < bottom when
// v <= bottom - 1.
struct LineRun {
    int begin, end;
};

LineRun lineRun(const RasterState &s, const LineSteps &st);

// The line parameter of step k, limited to [0, 1].
SHOWREEL_INLINE float lineParameter(const LineSteps &st, int k) {
    const double t = st.t0 + st.dt * k;
    return static_cast<float>(t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0);
}

// What step k of a line from a to b gives: every attribute mixed linearly by
// its parameter.
SHOWREEL_INLINE PixelValues lineValues(const RasterState &s, const RasterVertex &a, const RasterVertex &b,
                              float t) {
    PixelValues v;
    v.z = (a.z + (b.z - a.z) * t) * s.depthScale;
    const float from[4] = {a.b, a.g, a.r, a.a}, to[4] = {b.b, b.g, b.r, b.a};
    for (int i = 0; i < 4; ++i) v.diffuse.c[i] = wholeStep(from[i] + (to[i] - from[i]) * t);
    v.fog = wholeStep(a.fog + (b.fog - a.fog) * t);
    v.s = texelCoordinate((a.u + (b.u - a.u) * t) * static_cast<float>(s.texture.width));
    v.t = texelCoordinate((a.v + (b.v - a.v) * t) * static_cast<float>(s.texture.height));
    return v;
}

}  // namespace display::rules
