// The span and line loops, specialised at compile time for every combination of texture
// filter, colour interpolation, perspective, fog, depth mode and blend mode. Built twice, for the
// baseline instruction set and for AVX2 (span_loops_sse2.cpp, span_loops_avx2.cpp): each
// build has its own copy, private to it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/display/pixel_formats.h"
#include "platform/display/raster_rules.h"
#include "platform/display/shifted_texels.h"
#include "platform/display/span_lanes.h"
#include "platform/display/span_pipeline.h"
#include "platform/display/texel_quads.h"

namespace display {

namespace {

using rules::roundToInt;

// Interpolated colours and fog factors held at 0..255 and rounded to whole steps, as an
// 8-bit iterator holds them.
inline __m128i wholeStepsInt(__m128 v) {
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}
// s in texels to 1/256 texel units, as the rules round it.
inline int fixedTexel(float s) { return rules::texelCoordinate(s); }

template <TexMode Tex, bool Gouraud, bool Persp, bool Fog, DepthMode Depth, BlendMode Blend>
struct Pipeline {
    // Blend of one whole channel c of a source whose alpha is a over the target's channel d.
    [[gnu::always_inline]] static inline int blendChannel(int c, int a, int d) {
        if constexpr (Blend == BlendMode::AlphaInvAlpha) return rules::divideBy255(c * a + d * (255 - a));
        else if constexpr (Blend == BlendMode::OneOne) return c + d;
        else if constexpr (Blend == BlendMode::AlphaOne) return d + rules::divideBy255(c * a);
        else if constexpr (Blend == BlendMode::ColourOne) return d + rules::divideBy255(c * c);
        else return c;
    }

    // Blend of one pixel's source colour over the target, and write.
    [[gnu::always_inline]] static inline void writeSource(const RasterState& s, uint32_t* __restrict px, rules::Channels c) {
        if constexpr (Blend != BlendMode::Off) {
            const rules::Channels d = rules::channelsOf(*px | ~s.writeMask);
            const int a = c.c[3];
            for (int i = 0; i < 4; ++i) c.c[i] = blendChannel(c.c[i], a, d.c[i]);
        }
        *px = rules::packed(c) & s.writeMask;
    }

    // Texel fetch, stage 0, fog, blend and write of one pixel that passed the depth test.
    [[gnu::always_inline]] static inline void shadeAfterDepth(const RasterState& s, uint32_t* __restrict px, const rules::PixelValues& v) {
        uint32_t texel = 0xFFFFFFFFu;
        if constexpr (Tex != TexMode::None) {
            texel = rules::texelAt(s.texture, v.s, v.t);
            // A clear texel whose alpha reaches an alpha-weighted blend leaves the target as it was.
            if constexpr (kAlphaWeighted) {
                if ((texel >> 24) == 0 && usesTexel(s.alphaSource)) return;
            }
        }
        writeSource(s, px, rules::sourceColour(s, v, texel));
    }

    // Whole diffuse channels (blue, green, red, alpha) of interpolated ones.
    [[gnu::always_inline]] static inline rules::Channels wholeChannels(__m128 diffuse) {
        alignas(16) int c[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(c), wholeStepsInt(diffuse));
        return rules::Channels{{c[0], c[1], c[2], c[3]}};
    }

    // Depth test (LESSEQUAL or LESS) and write of four pixels; bit k of the result is set when
    // pixel k passed.
    // Lanes outside `valid` neither pass nor write.
    [[gnu::always_inline]] static inline int depthQuad(const RasterState& s, float* __restrict zp, __m128 z,
                                                       __m128 valid = _mm_castsi128_ps(_mm_set1_epi32(-1))) {
        const __m128 q = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(s.depthScale))));
        const __m128 stored = _mm_loadu_ps(zp);
        const __m128 pass = _mm_and_ps(valid, s.depthFunc == Cmp::LessEqual ? _mm_cmple_ps(q, stored) : _mm_cmplt_ps(q, stored));
        const int mask = _mm_movemask_ps(pass);
        if constexpr (Depth == DepthMode::TestWrite) {
            if (mask) _mm_storeu_ps(zp, _mm_or_ps(_mm_and_ps(pass, q), _mm_andnot_ps(pass, stored)));
        }
        return mask;
    }

    // Four pixels at a time: depth test, depth write and a solid colour under the pass mask.
    // Returns how many pixels it did (a multiple of four); the caller finishes the rest.
    static int solidDepthQuads(const RasterState& s, uint32_t* row, float* depthRow, int n, int room, float zBase,
                               float zStep, uint32_t solid) {
        if (s.depthFunc != Cmp::LessEqual && s.depthFunc != Cmp::Less && s.depthFunc != Cmp::Always) return 0;
        const __m128 steps = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
        const __m128 zStepV = _mm_set1_ps(zStep);
        const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(s.depthScale);
        const __m128i colourV = _mm_set1_epi32(static_cast<int>(solid));
        // The last, partial quad also goes four wide when its extra lanes stay inside the
        // row of both surfaces: they are read and written back unchanged.
        const int end = room >= ((n + 3) & ~3) ? n : (n & ~3);
        int j = 0;
        for (; j < end; j += 4) {
            const __m128 fj = _mm_add_ps(steps, _mm_set1_ps(static_cast<float>(j)));
            const __m128 z = _mm_add_ps(_mm_set1_ps(zBase), _mm_mul_ps(zStepV, fj));
            const __m128 q = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(z, zero), top)));
            const __m128 stored = _mm_loadu_ps(depthRow + j);
            __m128 pass;
            if (s.depthFunc == Cmp::LessEqual) pass = _mm_cmple_ps(q, stored);
            else if (s.depthFunc == Cmp::Less) pass = _mm_cmplt_ps(q, stored);
            else pass = _mm_castsi128_ps(_mm_set1_epi32(-1));
            if (j + 4 > n) pass = _mm_and_ps(pass, _mm_cmplt_ps(fj, _mm_set1_ps(static_cast<float>(n))));
            const int mask = _mm_movemask_ps(pass);
            if (mask == 0) continue;
            if constexpr (Depth == DepthMode::TestWrite)
                _mm_storeu_ps(depthRow + j, _mm_or_ps(_mm_and_ps(pass, q), _mm_andnot_ps(pass, stored)));
            if (mask == 0xF) {
                // All four pass: no need to wait for the old colours.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), colourV);
                continue;
            }
            const __m128i passI = _mm_castps_si128(pass);
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j),
                             _mm_or_si128(_mm_and_si128(passI, colourV), _mm_andnot_si128(passI, old)));
        }
        return std::min(j, n);
    }

    static constexpr bool kAlphaWeighted = Blend == BlendMode::AlphaInvAlpha || Blend == BlendMode::AlphaOne;

    // Writes the lanes of `colour` whose bit is set in `mask` (bit k for pixel k).
    [[gnu::always_inline]] static inline void storeUnderMask(__m128i* out, __m128i colour, int mask) {
        if (mask != 0xF) {
            const __m128i laneBits = _mm_set_epi32(8, 4, 2, 1);
            const __m128i pass = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(mask), laneBits), laneBits);
            colour = _mm_or_si128(_mm_and_si128(pass, colour), _mm_andnot_si128(pass, _mm_loadu_si128(out)));
        }
        _mm_storeu_si128(out, colour);
    }

    // Bases and steps of the scalar planes along one span.
    struct SpanPlanes {
        float z, zStep, w, wStep, fog, fogStep, s, sStep, t, tStep;
        float sStepInverse;  // 1 / sStep, for estimates only (0 when sStep is 0)
    };

    // A coordinate plane at the four pixels fj, in 1/256 texel units (rhw `inv` already divided in).
    [[gnu::always_inline]] static inline __m128i quadFixed(float base, float step, __m128 fj, __m128 inv) {
        const __m128 v = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(base), _mm_mul_ps(_mm_set1_ps(step), fj)), inv);
        return _mm_cvtps_epi32(_mm_mul_ps(_mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-4.0e6f)), _mm_set1_ps(4.0e6f)), _mm_set1_ps(256.0f)));
    }

    // What a quad loop knows of its rows' t at compile time: constant along the row (the texel
    // rows worked out once) or varying.
    enum class KnownRows { Constant, Varying };

    // s and t of the four pixels fj; on rows of constant t, s alone (ft is left as it is).
    template <KnownRows Known = KnownRows::Varying>
    [[gnu::always_inline]] static inline void quadTexelCoords(const SpanPlanes& pl, __m128 fj, __m128 inv, __m128i& fs, __m128i& ft) {
        fs = quadFixed(pl.s, pl.sStep, fj, inv);
        if constexpr (Known == KnownRows::Varying) ft = quadFixed(pl.t, pl.tStep, fj, inv);
    }

    // The pixels of the quad at j0 (lanes fj) that lie on the span and pass the depth test,
    // which also writes their depth: bit k for pixel k.
    [[gnu::always_inline]] static inline int quadCoverage(const RasterState& s, float* __restrict depthRow, const SpanPlanes& pl,
                                                          int n, int j0, __m128 fj) {
        const __m128 valid = j0 + 4 <= n ? _mm_castsi128_ps(_mm_set1_epi32(-1))
                                         : _mm_cmplt_ps(fj, _mm_set1_ps(static_cast<float>(n)));
        if constexpr (Depth != DepthMode::Off)
            return depthQuad(s, depthRow + j0, _mm_add_ps(_mm_set1_ps(pl.z), _mm_mul_ps(_mm_set1_ps(pl.zStep), fj)), valid);
        return _mm_movemask_ps(valid);
    }

#if defined(SHOWREEL_LANES_AVX2)
    // Eight pixels' planes at once in 256-bit floats: every lane works out exactly what the
    // four-pixel forms above work out for its pixel.

    // depthQuad for the eight pixels from zp on: bit k of the result for pixel k.
    [[gnu::always_inline]] static inline int depthEight(const RasterState& s, float* __restrict zp, __m256 z, __m256 valid) {
        const __m256 q = _mm256_cvtepi32_ps(
            _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(z, _mm256_setzero_ps()), _mm256_set1_ps(s.depthScale))));
        const __m256 stored = _mm256_loadu_ps(zp);
        const __m256 pass = _mm256_and_ps(valid, s.depthFunc == Cmp::LessEqual ? _mm256_cmp_ps(q, stored, _CMP_LE_OS)
                                                                               : _mm256_cmp_ps(q, stored, _CMP_LT_OS));
        const int mask = _mm256_movemask_ps(pass);
        if constexpr (Depth == DepthMode::TestWrite) {
            if (mask) _mm256_storeu_ps(zp, _mm256_blendv_ps(stored, q, pass));
        }
        return mask;
    }

    // quadCoverage for the eight pixels from j0 (lanes fj).
    [[gnu::always_inline]] static inline int eightCoverage(const RasterState& s, float* __restrict depthRow, const SpanPlanes& pl, int n,
                                                           int j0, __m256 fj) {
        const __m256 valid = j0 + 8 <= n ? _mm256_castsi256_ps(_mm256_set1_epi32(-1))
                                         : _mm256_cmp_ps(fj, _mm256_set1_ps(static_cast<float>(n)), _CMP_LT_OS);
        if constexpr (Depth != DepthMode::Off)
            return depthEight(s, depthRow + j0, _mm256_add_ps(_mm256_set1_ps(pl.z), _mm256_mul_ps(_mm256_set1_ps(pl.zStep), fj)), valid);
        return _mm256_movemask_ps(valid);
    }

    // base + step fj, times `inv`.
    [[gnu::always_inline]] static inline __m256 planeEight(float base, float step, __m256 fj, __m256 inv) {
        return _mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(base), _mm256_mul_ps(_mm256_set1_ps(step), fj)), inv);
    }

    // quadFixed for eight pixels.
    [[gnu::always_inline]] static inline __m256i fixedEight(float base, float step, __m256 fj, __m256 inv) {
        const __m256 v = planeEight(base, step, fj, inv);
        return _mm256_cvtps_epi32(
            _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-4.0e6f)), _mm256_set1_ps(4.0e6f)), _mm256_set1_ps(256.0f)));
    }

    // wholeStepsInt for eight values.
    [[gnu::always_inline]] static inline __m256i wholeStepsEight(__m256 v) {
        return _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
    }

    [[gnu::always_inline]] static inline __m128i lowHalf(__m256i v) { return _mm256_castsi256_si128(v); }
    [[gnu::always_inline]] static inline __m128i highHalf(__m256i v) { return _mm256_extracti128_si256(v, 1); }

    // quadDiffuse for the two quads from fj's first pixel on.
    [[gnu::always_inline]] static inline void diffuseEight(const float (&base)[4], const float (&step)[4], __m256 fj, __m256 inv,
                                                           Lanes (&out)[2]) {
        __m128i lo[4], hi[4];
        for (int c = 0; c < 4; ++c) {
            __m256 v = _mm256_add_ps(_mm256_set1_ps(base[c]), _mm256_mul_ps(_mm256_set1_ps(step[c]), fj));
            if constexpr (Persp) v = _mm256_mul_ps(v, inv);
            const __m256i whole = wholeStepsEight(v);
            lo[c] = lowHalf(whole);
            hi[c] = highHalf(whole);
        }
        out[0] = channelsToPixels(lo);
        out[1] = channelsToPixels(hi);
    }
#endif

    // Stage 0 in 16-bit lanes: which lanes take the texel, texel x diffuse, the diffuse colour
    // or 255 (the colour lanes as the colour source says, the alpha lane as the alpha source).
    // Every value is a whole number, so the quad loop's integer arithmetic gives exactly what
    // the one-pixel float path does.
    struct IntegerStage {
        bool usable = false;         // the quad loop's depth test can run this draw's
        bool plainTexel = false;     // every lane the texel's
        bool modulates = false;      // some lane takes texel x diffuse
        bool readsDiffuse = false;   // some lane takes the interpolated diffuse colour (Gouraud)
        Lanes texel, modulated, diffuse;
        Lanes constant;              // the lanes of constant value, with it; zero elsewhere
    };

    // `flat` is a flat triangle's whole diffuse colour in two pixels' lanes. Its colour is one
    // constant: texel x white is the texel, and the diffuse colour alone a constant.
    static IntegerStage integerStage(const RasterState& s, __m128i flat) {
        IntegerStage k;
        if constexpr (Depth != DepthMode::Off) {
            if (s.depthFunc != Cmp::LessEqual && s.depthFunc != Cmp::Less) return k;
        }
        const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        const __m128i colourLanes = _mm_andnot_si128(alphaLanes, _mm_set1_epi32(-1));
        StageSource colour = s.colourSource, alpha = s.alphaSource;
        if constexpr (!Gouraud) {
            alignas(16) int16_t d[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(d), flat);
            if (colour == StageSource::TexelDiffuse && d[0] == 255 && d[1] == 255 && d[2] == 255) colour = StageSource::Texel;
            if (alpha == StageSource::TexelDiffuse && d[3] == 255) alpha = StageSource::Texel;
        }
        const auto sourceLanes = [&](StageSource source) {
            return _mm_or_si128(colour == source ? colourLanes : _mm_setzero_si128(), alpha == source ? alphaLanes : _mm_setzero_si128());
        };
        k.usable = true;
        k.texel = lanesRepeating(sourceLanes(StageSource::Texel));
        k.modulated = lanesRepeating(sourceLanes(StageSource::TexelDiffuse));
        k.diffuse = lanesRepeating(Gouraud ? sourceLanes(StageSource::Diffuse) : _mm_setzero_si128());
        __m128i constant = _mm_and_si128(sourceLanes(StageSource::One), _mm_set1_epi16(255));
        if constexpr (!Gouraud) constant = _mm_or_si128(constant, _mm_and_si128(sourceLanes(StageSource::Diffuse), flat));
        k.constant = lanesRepeating(constant);
        k.plainTexel = colour == StageSource::Texel && alpha == StageSource::Texel;
        k.modulates = colour == StageSource::TexelDiffuse || alpha == StageSource::TexelDiffuse;
        k.readsDiffuse = Gouraud && (k.modulates || colour == StageSource::Diffuse || alpha == StageSource::Diffuse);
        return k;
    }

    // Stage 0 of four pixels from their whole texel and diffuse channels.
    [[gnu::always_inline]] static inline Lanes stageLanes(const IntegerStage& k, Lanes texel, Lanes diffuse) {
        if (k.plainTexel) return texel;
        Lanes v = (k.texel & texel) | k.constant;
        if constexpr (Gouraud) v = v | (k.diffuse & diffuse);
        if (k.modulates) v = v | (k.modulated & divideBy255(texel * diffuse));
        return v;
    }

    // The whole diffuse colours of the quad at fj: each channel base + step fj (times `inv`
    // with perspective), rounded, in 16-bit lanes.
    [[gnu::always_inline]] static inline Lanes quadDiffuse(const float (&base)[4], const float (&step)[4], __m128 fj, __m128 inv) {
        __m128i ch[4];
        for (int c = 0; c < 4; ++c) {
            __m128 v = _mm_add_ps(_mm_set1_ps(base[c]), _mm_mul_ps(_mm_set1_ps(step[c]), fj));
            if constexpr (Persp) v = _mm_mul_ps(v, inv);
            ch[c] = wholeStepsInt(v);
        }
        return channelsToPixels(ch);
    }

    // Four pixels of one channel per register (blue, green, red, alpha) to the pixels' lanes.
    [[gnu::always_inline]] static inline Lanes channelsToPixels(const __m128i (&ch)[4]) {
        const __m128i bg = _mm_packs_epi32(ch[0], ch[1]), ra = _mm_packs_epi32(ch[2], ch[3]);
        const __m128i br = _mm_unpacklo_epi16(bg, ra), ga = _mm_unpackhi_epi16(bg, ra);
        return lanesOf(_mm_unpacklo_epi16(br, ga), _mm_unpackhi_epi16(br, ga));
    }

    // Where a span reads its row of filtered texels: the raw texel row and fractions the row is
    // filtered at, and the entry of the span's first pixel.
    struct ShiftedPlace {
        int y0, fx, fy, first;
    };

    // The texel rows of a span whose t does not change along it (no perspective, t constant
    // along x, as on screen-aligned quads): worked out once per span instead of per quad.
    struct SpanRows {
        bool constant = false;
        BilinearRow bilinear{nullptr, nullptr, _mm_setzero_si128()};
        const uint32_t* point = nullptr;
        int pointY = 0;  // the point row's index
        const MixedColumns* mixed = nullptr;  // the bilinear row's columns, mixed down
        const uint32_t* shifted = nullptr;    // the filtered texel of each pixel, from pixel 0 on
        ShiftedPlace place{};                 // where `shifted` lies in the texture's filtered rows
        bool byEight = false;  // the texels of eight pixels are fetched at once (eightTexelsAt)
        const uint32_t* shares = nullptr;  // each pixel's share of an additive blend, from pixel 0 on
    };

    // s in 1/256 texel units at pixel j of a span without perspective, as the quad loops
    // work it out.
    static int fixedS(const SpanPlanes& pl, int j) { return fixedTexel(pl.s + pl.sStep * static_cast<float>(j)); }

    // Scratch room for one span's mixed columns, kept off the stack of every span call.
    static MixedColumns& mixedColumnsOfThisThread() {
        static thread_local MixedColumns columns;
        return columns;
    }

    // `lanes` is how many pixels the quad loop fetches for (a multiple of four).
    [[gnu::always_inline]] static inline SpanRows spanRows(const TextureView& t, const SpanPlanes& pl, int lanes) {
        // With perspective, t is never constant along a row: nothing to work out.
        if constexpr (Tex == TexMode::None || Persp) return SpanRows{};
        if (pl.tStep != 0.0f && !sameRowsAlong(pl, lanes)) return SpanRows{};
        return constantRows(t, pl, lanes, mixedColumnsOfThisThread());
    }

    // Whether t, which changes along the span, still reads the same texel rows (the same t in
    // 1/256 texel units for a bilinear filter) at every one of its `lanes` pixels, as on a
    // clipped upright quad whose planes came out with a sliver of a slope. t in 1/256 texel
    // units never decreases or never increases along a row without perspective, so its two
    // ends tell.
    static bool sameRowsAlong(const SpanPlanes& pl, int lanes) {
        if (lanes <= 0) return true;
        const int first = fixedTexel(pl.t), last = fixedTexel(pl.t + pl.tStep * static_cast<float>(lanes - 1));
        return Tex == TexMode::Point ? (first >> 8) == (last >> 8) : first == last;
    }

    // A row of constant t. A bilinear span whose columns are not many more than its pixels gets
    // them mixed down into `storage`.
    static SpanRows constantRows(const TextureView& t, const SpanPlanes& pl, int lanes, MixedColumns& storage) {
        SpanRows rows;
        rows.constant = true;
        const int ft = fixedTexel(pl.t);
        if constexpr (Tex == TexMode::Linear) {
            rows.shifted = shiftedRow(t, pl, ft, lanes, rows.place);
            rows.byEight = rows.shifted != nullptr;
            if (rows.shifted) return rows;
            rows.bilinear = bilinearRow(t, ft);
            if (lanes > 0) {
                // s is monotonic along the span: its ends bound every column, one spare each side.
                const int a = (fixedS(pl, 0) - 128) >> 8, b = (fixedS(pl, lanes - 1) - 128) >> 8;
                const int first = std::min(a, b) - 1, count = std::max(a, b) - std::min(a, b) + 4;
                if (count <= 2 * lanes + 8 && mixColumns(t, rows.bilinear, first, count, storage)) rows.mixed = &storage;
            }
        } else {
            rows.pointY = addressLane(ft >> 8, t.height, t.wrapMaskV, t.clampV);
            rows.point = t.texels + rows.pointY * t.width;
#if defined(SHOWREEL_LANES_AVX2)
            // Up to two texels per pixel: eight pixels' columns mostly lie within sixteen texels.
            rows.byEight = pl.sStep >= 0.0f && pl.sStep <= 2.0f;
#endif
        }
        return rows;
    }

    // The filtered texels of a bilinear row of constant t shown at the texture's own size: one
    // texel per pixel (s grows by exactly one texel, from a whole 1/256 of one), the same
    // fractions everywhere. Null for other rows, and for short spans of wide textures, which
    // would filter more of a row than they read. `at` tells where the row was found.
    static const uint32_t* shiftedRow(const TextureView& t, const SpanPlanes& pl, int ft, int lanes, ShiftedPlace& at) {
        if (!shiftedPlace(t, pl, ft, lanes, at)) return nullptr;
        const uint32_t* row = t.shifted->row(t, at.y0, at.fx, at.fy);
        return row ? row + at.first : nullptr;
    }

    static bool shiftedPlace(const TextureView& t, const SpanPlanes& pl, int ft, int lanes, ShiftedPlace& at) {
        if (!t.shifted || pl.sStep != 1.0f || lanes <= 0 || lanes < t.width / 4) return false;
        if (!(std::fabs(pl.s) < 16384.0f)) return false;
        const int fs0 = fixedS(pl, 0);
        if (static_cast<float>(fs0) != pl.s * 256.0f) return false;  // then s + j is exact at every pixel
        const int sx = fs0 - 128, sy = ft - 128;
        const int x0 = sx >> 8;
        if (x0 < -1 || x0 + lanes - 1 > t.width - 1) return false;
        at = {sy >> 8, sx & 255, sy & 255, x0 + 1};
        return true;
    }

    // Pipelines whose blend adds to the target a share that depends on the texel alone: bilinear,
    // flat, without perspective, fog or depth. Over a row of filtered texels, their shares are
    // worked out once and kept with the row (`shares`).
    static constexpr bool kAdditiveShares = Tex == TexMode::Linear && !Gouraud && !Persp && !Fog && Depth == DepthMode::Off &&
                                            (Blend == BlendMode::OneOne || Blend == BlendMode::AlphaOne ||
                                             Blend == BlendMode::ColourOne);

    // The states a row of shares is worked out under. On a target that keeps no alpha, the
    // shares' alpha byte is a flag (see addShares): the blend leaves that byte 0 in every pixel
    // it writes, and clear texels (`skipClear`) write nothing.
    struct ShareStates {
        const IntegerStage* stage;
        Lanes flatDiffuse;
        uint32_t flags;  // ~writeMask: the alpha byte where the target keeps no alpha, else 0
        bool skipClear;
    };

    // Names the shares a draw's states give: its whole flat colour, stage sources, blend and
    // write mask.
    static uint64_t shareKey(const RasterState& s, __m128i flatWhole16) {
        const uint64_t colour = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(flatWhole16, flatWhole16)));
        return colour | static_cast<uint64_t>(s.colourSource) << 32 | static_cast<uint64_t>(s.alphaSource) << 40 |
               static_cast<uint64_t>(Blend) << 48 | static_cast<uint64_t>(s.writeMask != 0xFFFFFFFFu) << 56;
    }

    // Each filtered texel's share of the blend: stage 0, then what the blend adds to the target.
    static void deriveShares(const uint32_t* texels, uint32_t* out, int count, const void* context) {
        const ShareStates& states = *static_cast<const ShareStates*>(context);
        const __m128i flags = _mm_set1_epi32(static_cast<int>(states.flags));
        for (int i = 0; i < count; i += 4) {
            const __m128i texel = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
            Lanes c = widen(texel);
            if (!states.stage->plainTexel) c = stageLanes(*states.stage, c, states.flatDiffuse);
            __m128i share = narrow(additiveShare(c));
            if (states.flags) {
                const __m128i written = states.skipClear ? _mm_andnot_si128(clearTexelLanes(texel), flags) : flags;
                share = _mm_or_si128(_mm_andnot_si128(flags, share), written);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), share);
        }
    }

    // The row of shares of a span whose filtered texels lie at `at`, or null.
    static const uint32_t* shareRow(const TextureView& t, const ShiftedPlace& at, uint64_t key, const ShareStates& states) {
        const uint32_t* row = t.shifted->derivedRow(t, at.y0, at.fx, at.fy, key, &deriveShares, &states);
        return row ? row + at.first : nullptr;
    }

    // The texels of the quad at j0 (lanes fj, rhw `inv` of each), in 16-bit lanes. Rows of
    // constant t read their texel rows as worked out for the span; a row of filtered texels
    // needs no coordinates at all.
    template <KnownRows Known>
    [[gnu::always_inline]] static inline Lanes quadTexelsAt(const TextureView& t, const SpanRows& rows, const SpanPlanes& pl, __m128 fj,
                                                            __m128 inv, int j0) {
        if constexpr (Tex == TexMode::Linear && Known == KnownRows::Constant) {
            if (rows.shifted) return widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.shifted + j0)));
        }
        __m128i fs, ft = _mm_setzero_si128();
        quadTexelCoords<Known>(pl, fj, inv, fs, ft);
        if constexpr (Known == KnownRows::Varying) return quadTexels(t, fs, ft);
        if constexpr (Tex == TexMode::Linear) {
            const Quad16 q = rows.mixed ? bilinearQuadMixed(*rows.mixed, fs) : bilinearQuadInRow(t, rows.bilinear, fs);
            return lanesOf(q.lo, q.hi);
        } else {
            return widen(pointTexelsInRow(t, rows.point, fs));
        }
    }

    // The texels of four pixels at s, t in 1/256 texel units, in 16-bit lanes.
    [[gnu::always_inline]] static inline Lanes quadTexels(const TextureView& t, __m128i fs, __m128i ft) {
        if constexpr (Tex == TexMode::Linear) {
            const Quad16 q = bilinearQuad(t, fs, ft);
            return lanesOf(q.lo, q.hi);
        } else {
            return widen(pointTexels(t, fs, ft));
        }
    }

    // The texels of the eight pixels from j0 on, in a row of constant t fetched eight at a time
    // (`rows.byEight`). False when they cannot be: the caller then fetches each half on its own.
    [[gnu::always_inline]] static inline bool eightTexelsAt(const TextureView& t, const SpanRows& rows, const SpanPlanes& pl, int j0,
                                                            __m128i& lo, __m128i& hi) {
        if constexpr (Tex == TexMode::Linear) {
            lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.shifted + j0));
            hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.shifted + j0 + 4));
            return true;
        } else {
#if defined(SHOWREEL_LANES_AVX2)
            // The same s as quadTexelCoords works out for each half.
            const __m256 fj = _mm256_add_ps(_mm256_set_ps(7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f),
                                            _mm256_set1_ps(static_cast<float>(j0)));
            const __m256 v = _mm256_add_ps(_mm256_set1_ps(pl.s), _mm256_mul_ps(_mm256_set1_ps(pl.sStep), fj));
            const __m256i fs = _mm256_cvtps_epi32(
                _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-4.0e6f)), _mm256_set1_ps(4.0e6f)), _mm256_set1_ps(256.0f)));
            return pointTexelsInWindow(rows.point, t.width, _mm256_srai_epi32(fs, 8), lo, hi);
#else
            // The baseline build has no way to rearrange eight texels: its point-sampled rows
            // never come eight at a time (constantRows).
            (void)t, (void)rows, (void)pl, (void)j0, (void)lo, (void)hi;
            return false;
#endif
        }
    }

    // The first pixel of a span without perspective (from 0 to n) whose texel column reaches
    // `column`, when s grows along the span.
    static int firstPixelReaching(const SpanPlanes& pl, int n, int column) {
        const float estimate = (static_cast<float>(column) - pl.s) * pl.sStepInverse - 1.0f;
        int j = estimate <= 0.0f ? 0 : (estimate >= static_cast<float>(n) ? n : static_cast<int>(estimate));
        while (j < n && (fixedS(pl, j) >> 8) < column) ++j;
        while (j > 0 && (fixedS(pl, j - 1) >> 8) >= column) --j;
        return j;
    }

    // Narrows the quad loop of a point-sampled row of constant t, whose clear texels leave
    // their pixels as they are, to the pixels whose texels lie within the row's ink: `j0` (a
    // multiple of four) moves up to the quad holding the first, `stop` down to just past the
    // last (and `done` says so). Quads stay on the row's grid of four: one starting between two
    // of its points could reach past the room the loop's end leaves. Rows without an ink table,
    // with s not growing, or with columns that addressing would move, stay whole.
    static void trimToInk(const TextureView& t, const SpanRows& rows, const SpanPlanes& pl, int n, int& j0, int& stop,
                          bool& done) {
        if (!t.rowInk || !(pl.sStep > 0.0f) || n <= 0) return;
        const int firstColumn = fixedS(pl, 0) >> 8, lastColumn = fixedS(pl, n - 1) >> 8;
        if (firstColumn < 0 || lastColumn >= t.width) return;
        const InkSpan ink = t.rowInk[rows.pointY];
        int from = 0, to = n;
        if (ink.first > ink.last || ink.first > lastColumn || ink.last < firstColumn) {
            from = to = 0;
        } else {
            if (ink.first > firstColumn) from = firstPixelReaching(pl, n, ink.first);
            if (ink.last < lastColumn) to = firstPixelReaching(pl, n, ink.last + 1);
        }
        j0 = std::max(j0, from & ~3);
        if (to < stop) {
            stop = to;
            done = true;
        }
    }

    // The lanes (all ones) whose texel has alpha 0.
    [[gnu::always_inline]] static inline __m128i clearTexelLanes(__m128i texels) {
        return _mm_cmpeq_epi32(_mm_srli_epi32(texels, 24), _mm_setzero_si128());
    }

    // Lanes (bit k for pixel k) whose texel has alpha 0.
    [[gnu::always_inline]] static inline int clearTexels(__m128i texels) {
        return _mm_movemask_ps(_mm_castsi128_ps(clearTexelLanes(texels)));
    }

    // After a quad at j0 whose four texels are all clear, on a point-sampled span of constant
    // t: the texels that follow in the row are looked at directly, and the quads that could
    // only meet clear ones are passed over. Returns the j0 the quad loop goes on from (before
    // its own step of four), so the next quad it draws is the first that may show something.
    static int passClearTexels(const TextureView& t, const SpanRows& rows, const SpanPlanes& pl, int j0, int end) {
        const int lastQuad = ((end + 3) & ~3) - 4;
        if (pl.sStep == 0.0f) return std::max(j0, lastQuad);  // one texel for the whole span
        if (!(pl.sStep > 0.0f)) return j0;
        const int next = (fixedS(pl, j0 + 3) >> 8) + 1;
        if (next < 0 || next >= t.width || (rows.point[next] >> 24) != 0) return j0;
        // Look no further than the span's own last texel.
        const int stop = std::min(t.width, (fixedS(pl, lastQuad + 3) >> 8) + 1);
        int r = next;
        // Four texels at a time, then one by one.
        for (; r + 4 <= stop; r += 4) {
            const int clear = clearTexels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.point + r)));
            if (clear != 0xF) {
                r += std::countr_one(static_cast<unsigned>(clear));
                break;
            }
        }
        while (r < stop && (rows.point[r] >> 24) == 0) ++r;
        // Every pixel whose texel index lies below r is clear: s grows along the span, so the
        // pixels before the first one reaching r are. Estimate it from below, then check.
        const float reach = std::min((static_cast<float>(r) - pl.s) * pl.sStepInverse, static_cast<float>(end + 8));
        const int skipTo = (static_cast<int>(reach) - 2) & ~3;
        if (skipTo <= j0 + 4) return j0;
        if ((fixedS(pl, skipTo - 1) >> 8) >= r) return j0;
        return std::min(skipTo - 4, lastQuad);
    }

    // Rows whose colours before the blend depend on their texel row alone: point-sampled, no
    // perspective, no Gouraud colour, no fog, no depth.
    static constexpr bool kRowsRepeat = Tex == TexMode::Point && !Persp && !Gouraud && !Fog && Depth == DepthMode::Off;

    // A quad whose stage 0 is done, its blend and write to come.
    struct StagedQuad {
        Lanes colour;
        __m128i keep;  // lanes (all ones) whose pixels stay as they are
        int at;        // the quad's first pixel
    };

    // The staged quads of a row, kept for the rows after it (of the same triangle) that read the
    // same texel row over the same pixels: a magnified glyph repeats each of its texel rows over
    // several rows of pixels, which then only blend.
    struct StagedRow {
        bool valid = false;
        int pointY = 0, n = 0, end = 0;  // the texel row; the span's pixels and the quad loop's end
        float s = 0.0f;                  // s at the span's first pixel
        int done = 0;                    // the pixels the quads do (as quads returns)
        int count = 0;                   // staged quads, those that write some pixel
        StagedQuad* quads = nullptr;     // room for `room` of them
        size_t room = 0;

        StagedRow() = default;
        StagedRow(const StagedRow&) = delete;
        StagedRow& operator=(const StagedRow&) = delete;
        ~StagedRow() { release(); }

        // Room for at least `wanted` quads (kept, not cleared), aligned as the quads' lanes want.
        void makeRoom(size_t wanted) {
            if (wanted <= room) return;
            release();
            quads = static_cast<StagedQuad*>(::operator new(wanted * sizeof(StagedQuad), std::align_val_t{alignof(StagedQuad)}));
            room = wanted;
        }
        void release() {
            if (quads) ::operator delete(quads, std::align_val_t{alignof(StagedQuad)});
            quads = nullptr;
            room = 0;
        }

        bool holds(int y, int pixels, int stop, float s0) const {
            return valid && pointY == y && n == pixels && end == stop && s == s0;
        }
    };

    static StagedRow& stagedRowOfThisThread() {
        static thread_local StagedRow row;
        return row;
    }

    // Whether a triangle's rows are likely to repeat their texel rows often enough to stage
    // them: a texel row over two rows of pixels or more, t constant along rows and s constant
    // down columns, or nearly so, as on a clipped upright quad. Each row tells whether it does
    // (spanRows, StagedRow::holds).
    static bool rowsRepeat(const Planes& p) {
        constexpr float kSliver = 1.0f / 4096.0f;  // of a texel per pixel
        return std::fabs(p.dx[kAttrT]) <= kSliver && std::fabs(p.dy[kAttrS]) <= kSliver && std::fabs(p.dy[kAttrT]) <= 0.5f;
    }

    // Runs a quad loop over a span in one of two copies, for rows of constant t (the texel rows
    // worked out once, t not interpolated) and for the others. Point-sampled rows of constant t
    // start and stop at their texel row's ink when clear texels change nothing (`skipClear`) and
    // no depth is written. `quad(j0, known, stop)` draws the quad at j0 (KnownRows in `known`)
    // and may move j0 on; on rows whose texels come eight at a time, without depth, `eight(j0)`
    // draws the eight pixels from j0 the same way, or returns false having drawn nothing. In the
    // AVX2 build, other rows go eight pixels at a time through `eightVarying(j0)`, which leaves
    // the pixels past the span's end as they are. Returns how many pixels are done: a multiple
    // of four, or all.
    template <typename Quad, typename Eight, typename EightVarying>
    [[gnu::always_inline]] static inline int quadLoop(const TextureView& t, const SpanRows& rows, const SpanPlanes& pl, int n,
                                                      int end, bool skipClear, Quad&& quad, Eight&& eight,
                                                      EightVarying&& eightVarying) {
        int j0 = 0;
        bool inkDone = false;  // the pixels past the loop's stop meet clear texels only
        auto run = [&](auto known) __attribute__((always_inline)) {
            constexpr KnownRows kRows = decltype(known)::value;
            int stop = end;
            if constexpr (kRows == KnownRows::Constant && Tex == TexMode::Point && Depth != DepthMode::TestWrite) {
                if (skipClear) trimToInk(t, rows, pl, n, j0, stop, inkDone);
            }
            if constexpr (kRows == KnownRows::Constant && Depth == DepthMode::Off) {
                if (rows.byEight) {
                    while (j0 + 8 <= stop) {
                        if (eight(j0)) {
                            j0 += 8;
                        } else {
                            quad(j0, known, stop);
                            j0 += 4;
                        }
                    }
                }
            }
#if defined(SHOWREEL_LANES_AVX2)
            if constexpr (kRows == KnownRows::Varying) {
                for (; j0 + 8 <= stop; j0 += 8) eightVarying(j0);
                // More than a quad left: the last eight reach past the span's end, as far as the
                // last quad would (the loop's end is then the span's, and the room is there).
                if (stop - j0 > 4) {
                    eightVarying(j0);
                    j0 += 8;
                }
            }
#else
            (void)eightVarying;
#endif
            for (; j0 < stop; j0 += 4) quad(j0, known, stop);
        };
        if constexpr (!Persp && Tex != TexMode::None) {
            if (rows.constant) {
                run(std::integral_constant<KnownRows, KnownRows::Constant>{});
                return inkDone ? n : std::min(j0, n);
            }
        }
        run(std::integral_constant<KnownRows, KnownRows::Varying>{});
        return std::min(j0, n);
    }

    // Four pixels at a time through fetch, stage 0, fog, depth, blend and write in 16-bit
    // lanes. Returns how many pixels it did (a multiple of four, or all).
    // `staged`, for triangles whose rows repeat (kRowsRepeat, rowsRepeat), keeps the last row's
    // staged quads.
    static int quads(const RasterState& s, uint32_t* __restrict row, float* __restrict depthRow, int n, int room,
                     const SpanPlanes& pl, const IntegerStage& stage, Lanes fogColour, Lanes flatDiffuse, __m128 cBase,
                     __m128 cStep, StagedRow* staged, uint64_t shareKey) {
        const __m128 steps = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
        const __m128i keepTop = _mm_set1_epi32(static_cast<int>(~s.writeMask));
        const __m128i writeMask = _mm_set1_epi32(static_cast<int>(s.writeMask));
        const Lanes alphaLanes = lanesRepeating(_mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0));
        const Lanes alpha255 = alphaLanes & lanesOfValue(255);
        alignas(16) float base[4], step[4];
        _mm_store_ps(base, cBase);
        _mm_store_ps(step, cStep);
        // A texel of alpha 0 whose alpha reaches an alpha-weighted blend leaves its pixel as it was.
        const bool skipClear = Tex != TexMode::None && kAlphaWeighted && usesTexel(s.alphaSource);
        // The last, partial quad also goes four wide when its extra lanes stay inside the row
        // of both surfaces; those lanes fetch (addressed, so valid) texels but write nothing.
        const int end = room >= ((n + 3) & ~3) ? n : (n & ~3);
        SpanRows rows = spanRows(s.texture, pl, ((end + 3) & ~3));
        if constexpr (kAdditiveShares) {
            const ShareStates shareStates{&stage, flatDiffuse, ~s.writeMask, skipClear};
            if (rows.shifted) rows.shares = shareRow(s.texture, rows.place, shareKey, shareStates);
        }
        // Stage 0 and fog of a quad whose texels are `texel`, whose whole diffuse colours are
        // `diffuse` (read only where they vary) and whose whole fog factors are `fog`.
        const auto stageWith = [&](Lanes texel, Lanes diffuse, __m128i fog) __attribute__((always_inline)) {
            Lanes c = texel;
            if (!stage.plainTexel) c = stageLanes(stage, texel, diffuse);
            if constexpr (Fog) {
                // round((c f + F (255 - f)) / 255) per colour channel; alpha keeps weight 255.
                const Lanes f = andNot(alphaLanes, spreadPixelWeights(fog)) | alpha255;
                c = divideBy255(c * f + fogColour * (lanesOfValue(255) - f));
            }
            return c;
        };
        // Stage 0 and fog of the quad at j0 (lanes fj, rhw `inv` of each), whose texels are `texel`.
        const auto stageAndFog = [&](__m128 fj, __m128 inv, Lanes texel) __attribute__((always_inline)) {
            Lanes diffuse = flatDiffuse;
            if constexpr (Gouraud) {
                if (stage.readsDiffuse) diffuse = quadDiffuse(base, step, fj, inv);
            }
            __m128i fog = _mm_setzero_si128();
            if constexpr (Fog)
                fog = wholeStepsInt(_mm_mul_ps(_mm_add_ps(_mm_set1_ps(pl.fog), _mm_mul_ps(_mm_set1_ps(pl.fogStep), fj)), inv));
            return stageWith(texel, diffuse, fog);
        };
        // Blend and write of the pixels in `mask` (bit k for pixel k) of the quad at j0, staged as `c`.
        const auto blendAndStore = [&](int j0, int mask, Lanes c) __attribute__((always_inline)) {
            __m128i* out = reinterpret_cast<__m128i*>(row + j0);
            if constexpr (Blend != BlendMode::Off) c = blendLanes(c, widen(_mm_or_si128(_mm_loadu_si128(out), keepTop)));
            storeUnderMask(out, _mm_and_si128(narrow(c), writeMask), mask);
        };
        const auto shade = [&](int j0, __m128 fj, __m128 inv, int mask, Lanes texel) __attribute__((always_inline)) {
            blendAndStore(j0, mask, stageAndFog(fj, inv, texel));
        };
        // Blend and write of a whole quad of staged colours `c` whose pixels `keep` (a lane
        // mask) stay as they are.
        const auto writeWhole = [&](int j0, __m128i keep, Lanes c) __attribute__((always_inline)) {
            __m128i* out = reinterpret_cast<__m128i*>(row + j0);
            const __m128i old = _mm_loadu_si128(out);
            if constexpr (Blend != BlendMode::Off) c = blendLanes(c, widen(_mm_or_si128(old, keepTop)));
            const __m128i written = _mm_and_si128(narrow(c), writeMask);
            _mm_storeu_si128(out, _mm_or_si128(_mm_andnot_si128(keep, written), _mm_and_si128(keep, old)));
        };
        // Stage 0, fog, blend and write of a whole quad.
        const auto shadeWhole = [&](int j0, __m128 fj, __m128i keep, __m128i texels) __attribute__((always_inline)) {
            writeWhole(j0, keep, stageAndFog(fj, _mm_set1_ps(1.0f), widen(texels)));
        };
        const auto quad = [&](int& j0, auto known, int stop) __attribute__((always_inline)) {
            constexpr KnownRows kRows = decltype(known)::value;
            const __m128 fj = _mm_add_ps(steps, _mm_set1_ps(static_cast<float>(j0)));
            int mask = quadCoverage(s, depthRow, pl, n, j0, fj);
            if (mask == 0) return;
            __m128 inv = _mm_set1_ps(1.0f);
            if constexpr (Persp) inv = _mm_div_ps(inv, _mm_add_ps(_mm_set1_ps(pl.w), _mm_mul_ps(_mm_set1_ps(pl.wStep), fj)));
            Lanes texel = lanesOfValue(0);
            if constexpr (Tex != TexMode::None) {
                texel = quadTexelsAt<kRows>(s.texture, rows, pl, fj, inv, j0);
                if (skipClear) {
                    const int clear = clearTexels(narrow(texel));
                    mask &= ~clear;
                    if (mask == 0) {
                        // Clear runs are looked for only where more than one quad is left, and
                        // only where no depth is written (a clear texel's pixel still writes it).
                        if (Tex == TexMode::Point && Depth != DepthMode::TestWrite && kRows == KnownRows::Constant &&
                            clear == 0xF && stop - j0 > 8)
                            j0 = passClearTexels(s.texture, rows, pl, j0, stop);
                        return;
                    }
                }
            }
            shade(j0, fj, inv, mask, texel);
        };
        // Eight whole pixels of a row of constant t without perspective or depth, as two quads.
        const auto eight = [&](int j0) __attribute__((always_inline)) {
            if constexpr (kAdditiveShares) {
                if (rows.shares) {
                    addShares(row + j0, rows.shares + j0, ~s.writeMask);
                    return true;
                }
            }
            __m128i lo, hi;
            if (!eightTexelsAt(s.texture, rows, pl, j0, lo, hi)) return false;
            __m128i keepLo = _mm_setzero_si128(), keepHi = _mm_setzero_si128();
            if (skipClear) {
                keepLo = clearTexelLanes(lo);
                keepHi = clearTexelLanes(hi);
            }
            const __m128 fj = _mm_add_ps(steps, _mm_set1_ps(static_cast<float>(j0)));
            if (_mm_movemask_epi8(keepLo) != 0xFFFF) shadeWhole(j0, fj, keepLo, lo);
            if (_mm_movemask_epi8(keepHi) != 0xFFFF) shadeWhole(j0 + 4, _mm_add_ps(fj, _mm_set1_ps(4.0f)), keepHi, hi);
            return true;
        };
        // Eight pixels of a row whose texel rows vary along it, from j0 on, as two quads whose
        // planes are worked out eight pixels at a time.
        const auto eightVarying = [&](int j0) __attribute__((always_inline)) {
#if defined(SHOWREEL_LANES_AVX2)
            const __m256 fj = _mm256_add_ps(_mm256_set_ps(7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f),
                                            _mm256_set1_ps(static_cast<float>(j0)));
            int mask = eightCoverage(s, depthRow, pl, n, j0, fj);
            if (mask == 0) return;
            __m256 inv = _mm256_set1_ps(1.0f);
            if constexpr (Persp)
                inv = _mm256_div_ps(inv, _mm256_add_ps(_mm256_set1_ps(pl.w), _mm256_mul_ps(_mm256_set1_ps(pl.wStep), fj)));
            Lanes texel[2] = {lanesOfValue(0), lanesOfValue(0)};
            if constexpr (Tex != TexMode::None) {
                const __m256i fs = fixedEight(pl.s, pl.sStep, fj, inv), ft = fixedEight(pl.t, pl.tStep, fj, inv);
                if constexpr (Tex == TexMode::Linear) {
                    bilinearEight(s.texture, fs, ft, texel);
                } else {
                    if (mask & 0xF) texel[0] = quadTexels(s.texture, lowHalf(fs), lowHalf(ft));
                    if (mask >> 4) texel[1] = quadTexels(s.texture, highHalf(fs), highHalf(ft));
                }
                if (skipClear) {
                    mask &= ~(clearTexels(narrow(texel[0])) | clearTexels(narrow(texel[1])) << 4);
                    if (mask == 0) return;
                }
            }
            Lanes diffuse[2] = {flatDiffuse, flatDiffuse};
            if constexpr (Gouraud) {
                if (stage.readsDiffuse) diffuseEight(base, step, fj, inv, diffuse);
            }
            __m256i fog = _mm256_setzero_si256();
            if constexpr (Fog) fog = wholeStepsEight(planeEight(pl.fog, pl.fogStep, fj, inv));
            if (mask & 0xF) blendAndStore(j0, mask & 0xF, stageWith(texel[0], diffuse[0], lowHalf(fog)));
            if (mask >> 4) blendAndStore(j0 + 4, mask >> 4, stageWith(texel[1], diffuse[1], highHalf(fog)));
#else
            (void)j0;  // the baseline build's loops go four pixels at a time
#endif
        };
        if constexpr (kRowsRepeat) {
            if (staged && rows.constant) {
                if (!staged->holds(rows.pointY, n, end, pl.s)) stageRow(s.texture, rows, pl, n, end, skipClear, *staged, stageAndFog);
                const StagedQuad* quad = staged->quads;
                for (int q = 0; q < staged->count; ++q, ++quad) writeWhole(quad->at, quad->keep, quad->colour);
                return staged->done;
            }
        }
        const int done = quadLoop(s.texture, rows, pl, n, end, skipClear, quad, eight, eightVarying);
        return done;
    }

    // Stages the quads of a point-sampled row of constant t into `out`, as the quad loop would
    // fetch and stage them: trimmed to the row's ink where clear texels change nothing, eight
    // texels at a time where they come so. Only quads that write some pixel are kept.
    // `stageAndFog(fj, inv, texels)` stages one quad.
    template <typename StageAndFog>
    static void stageRow(const TextureView& t, const SpanRows& rows, const SpanPlanes& pl, int n, int end, bool skipClear,
                         StagedRow& out, const StageAndFog& stageAndFog) {
        const __m128 steps = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), one = _mm_set1_ps(1.0f);
        int j0 = 0, stop = end;
        bool inkDone = false;
        if (skipClear) trimToInk(t, rows, pl, n, j0, stop, inkDone);
        out.makeRoom(static_cast<size_t>(std::max(stop - j0, 0) / 4 + 2));
        StagedQuad* next = out.quads;
        const auto push = [&](int j, __m128i texels) __attribute__((always_inline)) {
            const __m128 fj = _mm_add_ps(steps, _mm_set1_ps(static_cast<float>(j)));
            __m128i keep = skipClear ? clearTexelLanes(texels) : _mm_setzero_si128();
            // Lanes past the span's last pixel.
            if (j + 4 > n) keep = _mm_or_si128(keep, _mm_castps_si128(_mm_cmpge_ps(fj, _mm_set1_ps(static_cast<float>(n)))));
            if (_mm_movemask_epi8(keep) == 0xFFFF) return;  // nothing to write
            next->keep = keep;
            next->colour = stageAndFog(fj, one, widen(texels));
            next->at = j;
            ++next;
        };
        while (j0 < stop) {
            __m128i lo, hi;
            if (rows.byEight && j0 + 8 <= stop && eightTexelsAt(t, rows, pl, j0, lo, hi)) {
                push(j0, lo);
                push(j0 + 4, hi);
                j0 += 8;
                continue;
            }
            const __m128 fj = _mm_add_ps(steps, _mm_set1_ps(static_cast<float>(j0)));
            push(j0, narrow(quadTexelsAt<KnownRows::Constant>(t, rows, pl, fj, one, j0)));
            j0 += 4;
        }
        out.count = static_cast<int>(next - out.quads);
        out.done = inkDone ? n : std::min(j0, n);
        out.pointY = rows.pointY;
        out.n = n;
        out.end = end;
        out.s = pl.s;
        out.valid = true;
    }

    // The blend of four whole source pixels over four destination pixels, rounded as the
    // one-pixel float path rounds it (saturated when narrowed).
    [[gnu::always_inline]] static inline Lanes blendLanes(Lanes c, Lanes d) {
        if constexpr (Blend == BlendMode::AlphaInvAlpha) return blendAlphaInvAlpha(c, d);
        else if constexpr (Blend == BlendMode::Off) return c;
        else return d + additiveShare(c);
    }

    // What an additive blend adds to the target for the source colour `c` (whole channels, at
    // most 255 each).
    [[gnu::always_inline]] static inline Lanes additiveShare(Lanes c) {
        if constexpr (Blend == BlendMode::AlphaOne) return divideBy255(c * alphaEverywhere(c));
        else if constexpr (Blend == BlendMode::ColourOne) return divideBy255(c * c);
        else return c;
    }

    // What every row of one triangle shares, worked out once for all of them.
    struct TriangleConstants {
        IntegerStage stage;         // stage 0 in the quad loop's lanes
        Lanes flatDiffuse;          // the whole diffuse colour of a flat triangle in every pixel's lanes
        uint32_t solid = 0;         // the colour of an untextured, flat, unfogged, unblended triangle
        Lanes fogColour;            // the fog colour in every pixel's colour lanes (alpha lane 0)
        int rowPixels = 0;          // pixels in a row of both the target and the depth surface
        float sStepInverse = 0.0f;  // 1 / the step of s along a row, for the estimates of the ink and clear runs
        StagedRow* staged = nullptr;  // the staged quads of the last row, where rows repeat
        uint64_t shareKey = 0;        // names the additive shares of this triangle's states (kAdditiveShares)
    };

    static TriangleConstants triangleConstants(const RasterState& s, const Planes& p) {
        TriangleConstants k;
        k.rowPixels = Depth != DepthMode::Off ? std::min(s.depthStride, s.pitch / 4) : s.pitch / 4;
        if (p.dx[kAttrS] != 0.0f) k.sStepInverse = 1.0f / p.dx[kAttrS];
        // A flat triangle's colour planes have no gradients: every row's base is colourAt0.
        const __m128 diffuse = _mm_load_ps(p.colourAt0);
        if constexpr (Tex == TexMode::None && !Gouraud && !Fog && Blend == BlendMode::Off) {
            rules::PixelValues v{};
            v.diffuse = wholeChannels(diffuse);
            k.solid = rules::packed(rules::sourceColour(s, v, 0xFFFFFFFFu)) & s.writeMask;
        }
        const __m128i whole = wholeStepsInt(diffuse);
        const __m128i whole16 = _mm_packs_epi32(whole, whole);
        k.flatDiffuse = lanesRepeating(whole16);
        k.stage = integerStage(s, whole16);
        if constexpr (kAdditiveShares) k.shareKey = shareKey(s, whole16);
        const auto fogByte = [&](int i) { return static_cast<short>(roundToInt(s.fogColour[i])); };
        k.fogColour = lanesRepeating(_mm_set_epi16(0, fogByte(0), fogByte(1), fogByte(2), 0, fogByte(0), fogByte(1), fogByte(2)));
        return k;
    }

    static void span(const RasterState& s, const Planes& p, const SpanRow* rows, int count) {
        TriangleConstants k = triangleConstants(s, p);
        if constexpr (kRowsRepeat) {
            if (rowsRepeat(p)) {
                k.staged = &stagedRowOfThisThread();
                k.staged->valid = false;  // staged by another triangle, or another draw
            }
        }
        for (int i = 0; i < count; ++i) rowSpan(s, p, k, rows[i].y, rows[i].x0, rows[i].x1);
    }

    // One row's covered pixels x0 .. x1.
    [[gnu::always_inline]] static inline void rowSpan(const RasterState& s, const Planes& p, const TriangleConstants& k, int y,
                                                      int x0, int x1) {
        const float fy = static_cast<float>(y) - p.y0;
        const float fx = static_cast<float>(x0) - p.x0;
        // z, rhw, fog and s four at once (each at0 + dy fy + dx fx, as for one), then t.
        alignas(16) float bases[4];
        _mm_store_ps(bases, _mm_add_ps(_mm_add_ps(_mm_loadu_ps(p.at0), _mm_mul_ps(_mm_loadu_ps(p.dy), _mm_set1_ps(fy))),
                                       _mm_mul_ps(_mm_loadu_ps(p.dx), _mm_set1_ps(fx))));
        const float zBase = bases[kAttrZ], zStep = p.dx[kAttrZ];
        const float wBase = bases[kAttrW], wStep = p.dx[kAttrW];
        const float fogBase = bases[kAttrFog], fogStep = p.dx[kAttrFog];
        const float sBase = bases[kAttrS], sStep = p.dx[kAttrS];
        const float tBase = p.at0[kAttrT] + p.dy[kAttrT] * fy + p.dx[kAttrT] * fx, tStep = p.dx[kAttrT];
        const __m128 cStep = _mm_load_ps(p.colourDx);
        const __m128 cBase = _mm_add_ps(_mm_load_ps(p.colourAt0),
                                        _mm_add_ps(_mm_mul_ps(_mm_load_ps(p.colourDy), _mm_set1_ps(fy)),
                                                   _mm_mul_ps(cStep, _mm_set1_ps(fx))));
        uint32_t* row = reinterpret_cast<uint32_t*>(s.colour + static_cast<size_t>(y) * static_cast<size_t>(s.pitch)) + x0;
        float* depthRow = Depth != DepthMode::Off ? s.depth + static_cast<size_t>(y) * static_cast<size_t>(s.depthStride) + x0 : nullptr;
        const int n = x1 - x0 + 1;
        // Pixels from x0 to the end of the row in both the target and the depth surface.
        const int room = k.rowPixels - x0;
        const SpanPlanes planes{zBase, zStep, wBase, wStep, fogBase, fogStep, sBase, sStep, tBase, tStep, k.sStepInverse};
        if constexpr (Tex == TexMode::None && !Gouraud && !Fog && Blend == BlendMode::Off) {
            // One colour for the whole triangle, worked out once.
            const uint32_t solid = k.solid;
            int j = 0;
            if constexpr (Depth != DepthMode::Off) j = solidDepthQuads(s, row, depthRow, n, room, zBase, zStep, solid);
            for (; j < n; ++j) {
                if constexpr (Depth != DepthMode::Off) {
                    if (!rules::depthPasses(s, depthRow + j, rules::planeAt(zBase, zStep, j))) continue;
                }
                row[j] = solid;
            }
            return;
        }
        const int done = k.stage.usable ? quads(s, row, depthRow, n, room, planes, k.stage, k.fogColour, k.flatDiffuse, cBase, cStep, k.staged, k.shareKey) : 0;
        if constexpr (Tex != TexMode::None) {
            // Coordinates, rhw and fog of four pixels at once, then each pixel on its own.
            const __m128 steps = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
            alignas(16) int fs[4], ft[4];
            alignas(16) float inv4[4], fog4[4];
            for (int j0 = done; j0 < n; j0 += 4) {
                const __m128 fj = _mm_add_ps(steps, _mm_set1_ps(static_cast<float>(j0)));
                __m128 inv = _mm_set1_ps(1.0f);
                if constexpr (Persp)
                    inv = _mm_div_ps(inv, _mm_add_ps(_mm_set1_ps(wBase), _mm_mul_ps(_mm_set1_ps(wStep), fj)));
                __m128i fsv, ftv;
                quadTexelCoords(planes, fj, inv, fsv, ftv);
                _mm_store_si128(reinterpret_cast<__m128i*>(fs), fsv);
                _mm_store_si128(reinterpret_cast<__m128i*>(ft), ftv);
                _mm_store_ps(inv4, inv);
                if constexpr (Fog)
                    _mm_store_ps(fog4, _mm_mul_ps(_mm_add_ps(_mm_set1_ps(fogBase), _mm_mul_ps(_mm_set1_ps(fogStep), fj)), inv));
                const int count = std::min(4, n - j0);
                int passMask = 0xF;
                bool depthDone = false;
                if constexpr (Depth != DepthMode::Off) {
                    if (count == 4 && (s.depthFunc == Cmp::LessEqual || s.depthFunc == Cmp::Less)) {
                        passMask = depthQuad(s, depthRow + j0, _mm_add_ps(_mm_set1_ps(zBase), _mm_mul_ps(_mm_set1_ps(zStep), fj)));
                        depthDone = true;
                    }
                }
                for (int k = 0; k < count; ++k) {
                    const int j = j0 + k;
                    if constexpr (Depth != DepthMode::Off) {
                        if (depthDone) {
                            if (!(passMask & (1 << k))) continue;
                        } else if (!rules::depthPasses(s, depthRow + j, rules::planeAt(zBase, zStep, j))) {
                            continue;
                        }
                    }
                    __m128 diffuse = cBase;
                    if constexpr (Gouraud) {
                        diffuse = _mm_add_ps(cBase, _mm_mul_ps(cStep, _mm_set1_ps(static_cast<float>(j))));
                        if constexpr (Persp) diffuse = _mm_mul_ps(diffuse, _mm_set1_ps(inv4[k]));
                    }
                    rules::PixelValues v;
                    v.diffuse = wholeChannels(diffuse);
                    v.fog = Fog ? rules::wholeStep(fog4[k]) : 255;
                    v.s = fs[k];
                    v.t = ft[k];
                    shadeAfterDepth(s, row + j, v);
                }
            }
            return;
        }
        // Untextured pixels the quads did not do, each on its own.
        for (int j = done; j < n; ++j) {
            const float fj = static_cast<float>(j);
            if constexpr (Depth != DepthMode::Off) {
                if (!rules::depthPasses(s, depthRow + j, rules::planeAt(zBase, zStep, j))) continue;
            }
            float inv = 1.0f;
            if constexpr (Persp) inv = 1.0f / (wBase + wStep * fj);
            __m128 diffuse = cBase;
            if constexpr (Gouraud) {
                diffuse = _mm_add_ps(cBase, _mm_mul_ps(cStep, _mm_set1_ps(fj)));
                if constexpr (Persp) diffuse = _mm_mul_ps(diffuse, _mm_set1_ps(inv));
            }
            rules::PixelValues v{};
            v.diffuse = wholeChannels(diffuse);
            v.fog = Fog ? rules::wholeStep((fogBase + fogStep * fj) * inv) : 255;
            shadeAfterDepth(s, row + j, v);
        }
    }

    // The depth test (and write) of a line's pixel x, y whose values are v.
    [[gnu::always_inline]] static inline bool lineDepthPasses(const RasterState& s, int x, int y, float z) {
        if constexpr (Depth == DepthMode::Off) {
            return true;
        } else {
            return rules::depthPasses(s, s.depth + static_cast<size_t>(y) * static_cast<size_t>(s.depthStride) + x, z);
        }
    }

    static uint64_t line(const RasterState& s, const RasterVertex& a, const RasterVertex& b, const LineSteps& st) {
        const auto pixelAt = [&](int x, int y) {
            return reinterpret_cast<uint32_t*>(s.colour + static_cast<size_t>(y) * static_cast<size_t>(s.pitch)) + x;
        };
        uint64_t lit = 0;
        if constexpr (Tex == TexMode::None && !Fog) {
            // Both ends of one colour: every pixel has the same source colour, worked out once.
            if (a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) {
                const rules::Channels c = rules::sourceColour(s, rules::lineValues(s, a, b, 0.0f), 0xFFFFFFFFu);
                for (int k = 0, x, y; k < st.count; ++k) {
                    if (!rules::linePixel(s, st, k, x, y)) continue;
                    ++lit;
                    if (lineDepthPasses(s, x, y, (a.z + (b.z - a.z) * rules::lineParameter(st, k)) * s.depthScale))
                        writeSource(s, pixelAt(x, y), c);
                }
                return lit;
            }
        }
        for (int k = 0, x, y; k < st.count; ++k) {
            if (!rules::linePixel(s, st, k, x, y)) continue;
            ++lit;
            const rules::PixelValues v = rules::lineValues(s, a, b, rules::lineParameter(st, k));
            if (lineDepthPasses(s, x, y, v.z)) shadeAfterDepth(s, pixelAt(x, y), v);
        }
        return lit;
    }
};

template <int I>
constexpr std::pair<SpanFn, LineFn> entryFor() {
    constexpr int blend = I % kBlendModes;
    constexpr int depth = (I / kBlendModes) % kDepthModes;
    constexpr int fog = (I / (kBlendModes * kDepthModes)) % 2;
    constexpr int persp = (I / (kBlendModes * kDepthModes * 2)) % 2;
    constexpr int gouraud = (I / (kBlendModes * kDepthModes * 4)) % 2;
    constexpr int tex = I / (kBlendModes * kDepthModes * 8);
    using P = Pipeline<static_cast<TexMode>(tex), gouraud != 0, persp != 0, fog != 0, static_cast<DepthMode>(depth),
                       static_cast<BlendMode>(blend)>;
    return {&P::span, &P::line};
}

template <int... I>
constexpr SpanTable makeTable(std::integer_sequence<int, I...>) {
    return {entryFor<I>()...};
}

const SpanTable kSpanTable = makeTable(std::make_integer_sequence<int, kSpanTableSize>{});

}  // namespace

}  // namespace display
