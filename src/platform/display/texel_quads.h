// Four pixels at a time in 16-bit lanes: texture fetch (point or bilinear) of level 0, as the
// span loops read it. A quad of colours is held in two registers, `lo` for pixels 0 and 1 and
// `hi` for pixels 2 and 3, each pixel as four 16-bit channels in memory order (blue, green,
// red, alpha), 0..255.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "platform/display/raster_state.h"
#include "platform/display/span_inline.h"

// Built into the span loops of each instruction set in a namespace of its own (span_inline.h).

namespace display {
inline namespace SHOWREEL_SPAN_ISA {

struct Quad16 {
    __m128i lo, hi;
};

// A texel index after addressing (wrap by mask for powers of two, else by modulo; clamp).
SHOWREEL_INLINE int addressLane(int k, int size, int wrapMask, bool clamp) {
    if (clamp) return k < 0 ? 0 : (k >= size ? size - 1 : k);
    if (wrapMask >= 0) return k & wrapMask;
    const int m = k % size;
    return m < 0 ? m + size : m;
}

// y width + x of four lanes inside the texture (the products are below 2^31): a shift when the
// width is a power of two.
SHOWREEL_INLINE __m128i texelIndex(const TextureView& t, __m128i x, __m128i y) {
    if (t.widthShift >= 0) return _mm_add_epi32(x, _mm_sll_epi32(y, _mm_cvtsi32_si128(t.widthShift)));
    const __m128i width = _mm_set1_epi32(t.width);
    const __m128i even = _mm_mul_epu32(y, width), odd = _mm_mul_epu32(_mm_srli_epi64(y, 32), width);
    return _mm_add_epi32(x, _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                               _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0))));
}

// Per-pixel weights of four lanes (int32, 0..255) spread over the channels of each pixel.
SHOWREEL_INLINE Quad16 spreadWeights(__m128i w32) {
    const __m128i w16 = _mm_packs_epi32(w32, w32);
    const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
    return Quad16{_mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)};
}

// (a (256 - w) + b w) >> 8 per channel, the truncating mix of the scalar filter. The exact sum
// lies in 0..65280, so the 16-bit wrap-around of the intermediate terms cancels out.
SHOWREEL_INLINE __m128i mix16(__m128i a, __m128i b, __m128i w) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), w)), 8);
}

// Left texels of pixels 0..3 in `left`, right texels in `right` (32-bit ARGB), to the layout
// mix16 wants: lo registers hold pixels 0-1, hi registers pixels 2-3.
SHOWREEL_INLINE void splitPairs(__m128i p0, __m128i p1, __m128i p2, __m128i p3, __m128i& left01,
                                              __m128i& right01, __m128i& left23, __m128i& right23) {
    const __m128i zero = _mm_setzero_si128();
    // Each p holds (left, right) in its low 64 bits.
    const __m128i a = _mm_shuffle_epi32(_mm_unpacklo_epi64(p0, p1), _MM_SHUFFLE(3, 1, 2, 0));  // L0 L1 R0 R1
    const __m128i b = _mm_shuffle_epi32(_mm_unpacklo_epi64(p2, p3), _MM_SHUFFLE(3, 1, 2, 0));  // L2 L3 R2 R3
    left01 = _mm_unpacklo_epi8(a, zero);
    right01 = _mm_unpackhi_epi8(a, zero);
    left23 = _mm_unpacklo_epi8(b, zero);
    right23 = _mm_unpackhi_epi8(b, zero);
}

SHOWREEL_INLINE __m128i texelPair(uint32_t left, uint32_t right) {
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(left)), _mm_cvtsi32_si128(static_cast<int>(right)));
}

// The filtered quad from each pixel's texel pairs of the upper (`top`) and lower (`bottom`)
// row: down each column first, then across, truncating after each step like the scalar
// filter. `wyLo` and `wyHi` weigh the rows of pixels 0-1 and 2-3.
SHOWREEL_INLINE Quad16 mixTexelPairs(const __m128i (&top)[4], const __m128i (&bottom)[4], __m128i wyLo,
                                                   __m128i wyHi, const Quad16& wx) {
    __m128i tl01, tr01, tl23, tr23, bl01, br01, bl23, br23;
    splitPairs(top[0], top[1], top[2], top[3], tl01, tr01, tl23, tr23);
    splitPairs(bottom[0], bottom[1], bottom[2], bottom[3], bl01, br01, bl23, br23);
    return Quad16{mix16(mix16(tl01, bl01, wyLo), mix16(tr01, br01, wyLo), wx.lo),
                  mix16(mix16(tl23, bl23, wyHi), mix16(tr23, br23, wyHi), wx.hi)};
}

// addressLane on four lanes, for clamping or wrapping by mask (not by modulo).
SHOWREEL_INLINE __m128i addressLanes(__m128i k, int size, int wrapMask, bool clamp) {
    if (!clamp) return _mm_and_si128(k, _mm_set1_epi32(wrapMask));
    const __m128i last = _mm_set1_epi32(size - 1);
    k = _mm_andnot_si128(_mm_cmplt_epi32(k, _mm_setzero_si128()), k);
    const __m128i over = _mm_cmpgt_epi32(k, last);
    return _mm_or_si128(_mm_andnot_si128(over, k), _mm_and_si128(over, last));
}

// bilinearQuad's lanes whose texels need addressing (a column or row past an edge): each
// texel index wrapped or clamped on its own. Kept out of line, away from the common path.
[[gnu::noinline]] inline Quad16 bilinearQuadAddressed(const TextureView& t, __m128i x0, __m128i y0, Quad16 wy, Quad16 wx) {
    // Each lane's texel index in the upper (a) and lower (b) row, left (a) and right (b) column.
    alignas(16) int aa[4], ab[4], ba[4], bb[4];
    if ((t.clampU || t.wrapMaskU >= 0) && (t.clampV || t.wrapMaskV >= 0)) {
        // Every column and row addressed four lanes at once.
        const __m128i one = _mm_set1_epi32(1);
        const __m128i xa = addressLanes(x0, t.width, t.wrapMaskU, t.clampU);
        const __m128i xb = addressLanes(_mm_add_epi32(x0, one), t.width, t.wrapMaskU, t.clampU);
        const __m128i ya = addressLanes(y0, t.height, t.wrapMaskV, t.clampV);
        const __m128i yb = addressLanes(_mm_add_epi32(y0, one), t.height, t.wrapMaskV, t.clampV);
        _mm_store_si128(reinterpret_cast<__m128i*>(aa), texelIndex(t, xa, ya));
        _mm_store_si128(reinterpret_cast<__m128i*>(ab), texelIndex(t, xb, ya));
        _mm_store_si128(reinterpret_cast<__m128i*>(ba), texelIndex(t, xa, yb));
        _mm_store_si128(reinterpret_cast<__m128i*>(bb), texelIndex(t, xb, yb));
    } else {
        alignas(16) int xs[4], ys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), x0);
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), y0);
        for (int k = 0; k < 4; ++k) {
            const int xa = addressLane(xs[k], t.width, t.wrapMaskU, t.clampU);
            const int xb = addressLane(xs[k] + 1, t.width, t.wrapMaskU, t.clampU);
            const int rowA = addressLane(ys[k], t.height, t.wrapMaskV, t.clampV) * t.width;
            const int rowB = addressLane(ys[k] + 1, t.height, t.wrapMaskV, t.clampV) * t.width;
            aa[k] = rowA + xa;
            ab[k] = rowA + xb;
            ba[k] = rowB + xa;
            bb[k] = rowB + xb;
        }
    }
    __m128i top[4], bottom[4];
    for (int k = 0; k < 4; ++k) {
        top[k] = texelPair(t.texels[aa[k]], t.texels[ab[k]]);
        bottom[k] = texelPair(t.texels[ba[k]], t.texels[bb[k]]);
    }
    return mixTexelPairs(top, bottom, wy.lo, wy.hi, wx);
}

// Bilinear filter of four pixels at s, t in 1/256 texel units; the same values, bit for bit,
// as the scalar filter of each pixel.
SHOWREEL_INLINE Quad16 bilinearQuad(const TextureView& t, __m128i fs, __m128i ft) {
    const __m128i half = _mm_set1_epi32(128), low8 = _mm_set1_epi32(255);
    const __m128i sx = _mm_sub_epi32(fs, half), sy = _mm_sub_epi32(ft, half);
    __m128i x0 = _mm_srai_epi32(sx, 8), y0 = _mm_srai_epi32(sy, 8);
    // Wrapping by mask first keeps repeated textures on the fast path below, except where
    // the two texels straddle the seam.
    if (!t.clampU && t.wrapMaskU >= 0) x0 = _mm_and_si128(x0, _mm_set1_epi32(t.wrapMaskU));
    if (!t.clampV && t.wrapMaskV >= 0) y0 = _mm_and_si128(y0, _mm_set1_epi32(t.wrapMaskV));
    const Quad16 wx = spreadWeights(_mm_and_si128(sx, low8));
    const Quad16 wy = spreadWeights(_mm_and_si128(sy, low8));
    const __m128i minusOne = _mm_set1_epi32(-1);
    const __m128i inside = _mm_and_si128(
        _mm_and_si128(_mm_cmpgt_epi32(x0, minusOne), _mm_cmplt_epi32(x0, _mm_set1_epi32(t.width - 1))),
        _mm_and_si128(_mm_cmpgt_epi32(y0, minusOne), _mm_cmplt_epi32(y0, _mm_set1_epi32(t.height - 1))));
    if (_mm_movemask_epi8(inside) == 0xFFFF) {
        __m128i top[4], bottom[4];
        // Both columns and both rows lie inside the texture: two adjacent texels per row, at
        // index y0 width + x0 (worked out four lanes at once; the products are below 2^31).
        alignas(16) int at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), texelIndex(t, x0, y0));
        const uint32_t* p0 = t.texels + at[0];
        const uint32_t* p1 = t.texels + at[1];
        const uint32_t* p2 = t.texels + at[2];
        const uint32_t* p3 = t.texels + at[3];
        top[0] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0));
        top[1] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1));
        top[2] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p2));
        top[3] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p3));
        bottom[0] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + t.width));
        bottom[1] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + t.width));
        bottom[2] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p2 + t.width));
        bottom[3] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p3 + t.width));
        return mixTexelPairs(top, bottom, wy.lo, wy.hi, wx);
    }
    return bilinearQuadAddressed(t, x0, y0, wy, wx);
}

// The two texel rows and the vertical weight of a span whose t does not change along it (a
// screen-aligned quad without perspective): worked out once per span instead of per quad.
struct BilinearRow {
    const uint32_t* rowA;
    const uint32_t* rowB;
    __m128i wy;
};

inline BilinearRow bilinearRow(const TextureView& t, int ft) {
    const int sy = ft - 128;
    const int y0 = sy >> 8;
    const int ya = addressLane(y0, t.height, t.wrapMaskV, t.clampV);
    const int yb = addressLane(y0 + 1, t.height, t.wrapMaskV, t.clampV);
    return BilinearRow{t.texels + ya * t.width, t.texels + yb * t.width, _mm_set1_epi16(static_cast<short>(sy & 255))};
}

// bilinearQuad for four pixels sharing the rows of `row`; the same values, bit for bit.
SHOWREEL_INLINE Quad16 bilinearQuadInRow(const TextureView& t, const BilinearRow& row, __m128i fs) {
    const __m128i sx = _mm_sub_epi32(fs, _mm_set1_epi32(128));
    __m128i x0 = _mm_srai_epi32(sx, 8);
    if (!t.clampU && t.wrapMaskU >= 0) x0 = _mm_and_si128(x0, _mm_set1_epi32(t.wrapMaskU));
    const Quad16 wx = spreadWeights(_mm_and_si128(sx, _mm_set1_epi32(255)));
    const __m128i inside =
        _mm_and_si128(_mm_cmpgt_epi32(x0, _mm_set1_epi32(-1)), _mm_cmplt_epi32(x0, _mm_set1_epi32(t.width - 1)));
    alignas(16) int xs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), x0);
    __m128i top[4], bottom[4];
    if (_mm_movemask_epi8(inside) == 0xFFFF) {
        for (int k = 0; k < 4; ++k) {
            top[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.rowA + xs[k]));
            bottom[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.rowB + xs[k]));
        }
    } else {
        for (int k = 0; k < 4; ++k) {
            const int xa = addressLane(xs[k], t.width, t.wrapMaskU, t.clampU);
            const int xb = addressLane(xs[k] + 1, t.width, t.wrapMaskU, t.clampU);
            top[k] = texelPair(row.rowA[xa], row.rowA[xb]);
            bottom[k] = texelPair(row.rowB[xa], row.rowB[xb]);
        }
    }
    return mixTexelPairs(top, bottom, row.wy, row.wy, wx);
}

// The texel columns a span of constant t reads, mixed down once per span: entry i holds, in
// 16-bit lanes, the vertical mix of the column that raw index first + i addresses. Each pixel
// then only mixes two neighbouring entries across, with the same values as bilinearQuadInRow.
struct MixedColumns {
    static constexpr int kMost = 2048;
    int first = 0;
    int count = 0;
    alignas(16) uint16_t lanes[(kMost + 2) * 4];
};

// Fills `out` with the columns first .. first + count - 1 of `row`; false when there are too many.
inline bool mixColumns(const TextureView& t, const BilinearRow& row, int first, int count, MixedColumns& out) {
    if (count < 2 || count > MixedColumns::kMost) return false;
    out.first = first;
    out.count = count;
    const __m128i zero = _mm_setzero_si128();
    const bool inside = first >= 0 && first + count <= t.width;  // no addressing needed
    int i = 0;
    if (inside) {
        for (; i + 4 <= count; i += 4) {
            const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.rowA + first + i));
            const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.rowB + first + i));
            _mm_store_si128(reinterpret_cast<__m128i*>(out.lanes + i * 4),
                            mix16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero), row.wy));
            _mm_store_si128(reinterpret_cast<__m128i*>(out.lanes + i * 4 + 8),
                            mix16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero), row.wy));
        }
    }
    for (; i < count; i += 2) {
        __m128i top, bottom;
        if (inside && i + 1 < count) {
            top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.rowA + first + i));
            bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.rowB + first + i));
        } else {
            const int a = addressLane(first + i, t.width, t.wrapMaskU, t.clampU);
            const int b = addressLane(first + i + 1, t.width, t.wrapMaskU, t.clampU);
            top = texelPair(row.rowA[a], row.rowA[b]);
            bottom = texelPair(row.rowB[a], row.rowB[b]);
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(out.lanes + i * 4),
                        mix16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero), row.wy));
    }
    return true;
}

// bilinearQuadInRow from the mixed columns: every lane's column and the next lie in `m`.
SHOWREEL_INLINE Quad16 bilinearQuadMixed(const MixedColumns& m, __m128i fs) {
    const __m128i sx = _mm_sub_epi32(fs, _mm_set1_epi32(128));
    // One texel per pixel with the same fraction (a picture shown at its own size): the four
    // lanes read four neighbouring entries with one weight, so no gather is needed.
    const int sx0 = _mm_cvtsi128_si32(sx);
    const __m128i stepped = _mm_add_epi32(_mm_set1_epi32(sx0), _mm_set_epi32(768, 512, 256, 0));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sx, stepped)) == 0xFFFF) {
        const uint16_t* p = m.lanes + ((sx0 >> 8) - m.first) * 4;
        const __m128i w = _mm_set1_epi16(static_cast<short>(sx0 & 255));
        const __m128i c01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i c12 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
        const __m128i c23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        const __m128i c34 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
        return Quad16{mix16(c01, c12, w), mix16(c23, c34, w)};
    }
    const __m128i index = _mm_sub_epi32(_mm_srai_epi32(sx, 8), _mm_set1_epi32(m.first));
    const Quad16 wx = spreadWeights(_mm_and_si128(sx, _mm_set1_epi32(255)));
    alignas(16) int at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    // Each load holds a lane's column and the next one.
    const __m128i q0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.lanes + at[0] * 4));
    const __m128i q1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.lanes + at[1] * 4));
    const __m128i q2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.lanes + at[2] * 4));
    const __m128i q3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.lanes + at[3] * 4));
    return Quad16{mix16(_mm_unpacklo_epi64(q0, q1), _mm_unpackhi_epi64(q0, q1), wx.lo),
                  mix16(_mm_unpacklo_epi64(q2, q3), _mm_unpackhi_epi64(q2, q3), wx.hi)};
}

// Lanes whose index lies in 0..size-1, as a byte mask (0xFFFF when all four do).
SHOWREEL_INLINE int insideLanes(__m128i k, int size) {
    return _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi32(k, _mm_set1_epi32(-1)), _mm_cmplt_epi32(k, _mm_set1_epi32(size))));
}

SHOWREEL_INLINE __m128i gatherTexels(const uint32_t* base, const int (&at)[4]) {
    return _mm_unpacklo_epi64(texelPair(base[at[0]], base[at[1]]), texelPair(base[at[2]], base[at[3]]));
}

// Point filter of four pixels at s, t in 1/256 texel units: four 0xAARRGGBB texels.
SHOWREEL_INLINE __m128i pointTexels(const TextureView& t, __m128i fs, __m128i ft) {
    __m128i x = _mm_srai_epi32(fs, 8), y = _mm_srai_epi32(ft, 8);
    if (!t.clampU && t.wrapMaskU >= 0) x = _mm_and_si128(x, _mm_set1_epi32(t.wrapMaskU));
    if (!t.clampV && t.wrapMaskV >= 0) y = _mm_and_si128(y, _mm_set1_epi32(t.wrapMaskV));
    alignas(16) int xs[4], ys[4];
    if ((insideLanes(x, t.width) & insideLanes(y, t.height)) == 0xFFFF) {
        // Every lane inside the texture: index y width + x, four lanes at once.
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), texelIndex(t, x, y));
        return gatherTexels(t.texels, xs);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
    _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
    for (int k = 0; k < 4; ++k)
        xs[k] = addressLane(ys[k], t.height, t.wrapMaskV, t.clampV) * t.width +
                addressLane(xs[k], t.width, t.wrapMaskU, t.clampU);
    return gatherTexels(t.texels, xs);
}

// pointTexels for four pixels of one texel row.
SHOWREEL_INLINE __m128i pointTexelsInRow(const TextureView& t, const uint32_t* row, __m128i fs) {
    __m128i x = _mm_srai_epi32(fs, 8);
    if (!t.clampU && t.wrapMaskU >= 0) x = _mm_and_si128(x, _mm_set1_epi32(t.wrapMaskU));
    alignas(16) int xs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
    if (insideLanes(x, t.width) != 0xFFFF)
        for (int k = 0; k < 4; ++k) xs[k] = addressLane(xs[k], t.width, t.wrapMaskU, t.clampU);
    return gatherTexels(row, xs);
}

}  // namespace SHOWREEL_SPAN_ISA
}  // namespace display
