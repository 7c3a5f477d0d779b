#include "yuv_frames.h"

#include <emmintrin.h>

namespace {

// BT.709 weights of red, green and blue, scaled to studio range (219/255 for Y, 224/255 for
// Cb and Cr) in units of 2^-14. Y's weights add up to 219/255 of a unit; Cb's and Cr's to 0,
// so every grey has chroma 128 exactly.
constexpr int kLuma[3] = {2991, 10064, 1016};
constexpr int kBlueDifference[3] = {-1649, -5547, 7196};
constexpr int kRedDifference[3] = {7196, -6536, -660};
// Luma per pixel; chroma from the sum of a block's four pixels, so two bits more to drop.
constexpr int kLumaShift = 14, kChromaShift = 16;
constexpr int kLumaOffset = (16 << kLumaShift) + (1 << (kLumaShift - 1));
constexpr int kChromaOffset = (128 << kChromaShift) + (1 << (kChromaShift - 1));

struct Planes {
    uint8_t* y;
    uint8_t* cb;
    uint8_t* cr;
    size_t lumaPitch, chromaPitch;
};

Planes planesOf(std::vector<uint8_t>& out, int width, int height) {
    out.resize(yuvFrameBytes(width, height));
    const size_t w = static_cast<size_t>(evenSide(width)), h = static_cast<size_t>(evenSide(height));
    uint8_t* y = out.data();
    uint8_t* cb = y + w * h;
    return Planes{y, cb, cb + (w / 2) * (h / 2), w, w / 2};
}

int channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }

int weighted(const int (&weights)[3], int r, int g, int b) { return weights[0] * r + weights[1] * g + weights[2] * b; }

uint8_t lumaOf(uint32_t pixel) {
    const int sum = weighted(kLuma, channel(pixel, 16), channel(pixel, 8), channel(pixel, 0));
    return static_cast<uint8_t>((sum + kLumaOffset) >> kLumaShift);
}

// The pixel at (x, y), black beyond the frame's own sides.
uint32_t pixelAt(const uint32_t* pixels, int width, int height, size_t pitch, int x, int y) {
    return x < width && y < height ? pixels[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)] : 0u;
}

// The block of two by two pixels whose top left pixel is (2 bx, 2 by).
void convertBlock(const uint32_t* pixels, int width, int height, size_t pitch, const Planes& p, int bx, int by) {
    int r = 0, g = 0, b = 0;
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            const int x = 2 * bx + dx, y = 2 * by + dy;
            const uint32_t pixel = pixelAt(pixels, width, height, pitch, x, y);
            p.y[static_cast<size_t>(y) * p.lumaPitch + static_cast<size_t>(x)] = lumaOf(pixel);
            r += channel(pixel, 16);
            g += channel(pixel, 8);
            b += channel(pixel, 0);
        }
    }
    const size_t at = static_cast<size_t>(by) * p.chromaPitch + static_cast<size_t>(bx);
    p.cb[at] = static_cast<uint8_t>((weighted(kBlueDifference, r, g, b) + kChromaOffset) >> kChromaShift);
    p.cr[at] = static_cast<uint8_t>((weighted(kRedDifference, r, g, b) + kChromaOffset) >> kChromaShift);
}

// Weights for _mm_madd_epi16 over pixels widened to 16 bits (blue, green, red, unused).
__m128i weightLanes(const int (&w)[3]) {
    const auto lane = [](int v) { return static_cast<short>(v); };
    return _mm_setr_epi16(lane(w[2]), lane(w[1]), lane(w[0]), 0, lane(w[2]), lane(w[1]), lane(w[0]), 0);
}

// From two madd results that hold each pixel's sum in two neighbouring 32-bit lanes, the four
// pixels' sums.
__m128i pairSums(__m128i low, __m128i high) {
    const __m128 l = _mm_castsi128_ps(low), h = _mm_castsi128_ps(high);
    return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1))));
}

// The weighted sums of four pixels (or of four blocks' channel sums) in 16-bit lanes, two
// registers of two each.
__m128i weightedFour(__m128i firstTwo, __m128i lastTwo, __m128i weights) {
    return pairSums(_mm_madd_epi16(firstTwo, weights), _mm_madd_epi16(lastTwo, weights));
}

// Y of four pixels, as 32-bit lanes.
__m128i lumaFour(__m128i four, __m128i weights) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i sums = weightedFour(_mm_unpacklo_epi8(four, zero), _mm_unpackhi_epi8(four, zero), weights);
    return _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(kLumaOffset)), kLumaShift);
}

// The channel sums of the two blocks over four pixels of a row and the four below them.
__m128i blockSums(__m128i top, __m128i bottom) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
    const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
    return _mm_unpacklo_epi64(_mm_add_epi16(left, _mm_srli_si128(left, 8)), _mm_add_epi16(right, _mm_srli_si128(right, 8)));
}

__m128i chromaFour(__m128i blocks01, __m128i blocks23, __m128i weights) {
    return _mm_srai_epi32(_mm_add_epi32(weightedFour(blocks01, blocks23, weights), _mm_set1_epi32(kChromaOffset)), kChromaShift);
}

__m128i load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Eight pixels of rows `top` and `bottom` from column x: their sixteen Y and four blocks.
void convertEight(const uint32_t* top, const uint32_t* bottom, const Planes& p, size_t row, int x) {
    const __m128i lumaWeights = weightLanes(kLuma);
    const __m128i t0 = load(top + x), t1 = load(top + x + 4), b0 = load(bottom + x), b1 = load(bottom + x + 4);
    const auto storeLuma = [&](__m128i first, __m128i second, size_t y) {
        const __m128i words = _mm_packs_epi32(lumaFour(first, lumaWeights), lumaFour(second, lumaWeights));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p.y + y * p.lumaPitch + static_cast<size_t>(x)), _mm_packus_epi16(words, words));
    };
    storeLuma(t0, t1, 2 * row);
    storeLuma(b0, b1, 2 * row + 1);

    const __m128i blocks01 = blockSums(t0, b0), blocks23 = blockSums(t1, b1);
    const __m128i words = _mm_packs_epi32(chromaFour(blocks01, blocks23, weightLanes(kBlueDifference)),
                                          chromaFour(blocks01, blocks23, weightLanes(kRedDifference)));
    const __m128i bytes = _mm_packus_epi16(words, words);
    const size_t at = row * p.chromaPitch + static_cast<size_t>(x / 2);
    const int cb = _mm_cvtsi128_si32(bytes), cr = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 4));
    for (int i = 0; i < 4; ++i) {
        p.cb[at + static_cast<size_t>(i)] = static_cast<uint8_t>(cb >> (8 * i));
        p.cr[at + static_cast<size_t>(i)] = static_cast<uint8_t>(cr >> (8 * i));
    }
}

}  // namespace

void toYuv420ByBlocks(const uint32_t* pixels, int width, int height, size_t pitch, std::vector<uint8_t>& out) {
    const Planes p = planesOf(out, width, height);
    for (int by = 0; by < evenSide(height) / 2; ++by)
        for (int bx = 0; bx < evenSide(width) / 2; ++bx) convertBlock(pixels, width, height, pitch, p, bx, by);
}

void toYuv420(const uint32_t* pixels, int width, int height, size_t pitch, std::vector<uint8_t>& out) {
    const Planes p = planesOf(out, width, height);
    // The row below an odd height's last row is black.
    const std::vector<uint32_t> black(height % 2 != 0 ? static_cast<size_t>(width) : 0, 0u);
    for (int by = 0; by < evenSide(height) / 2; ++by) {
        const int y = 2 * by;
        const uint32_t* top = pixels + static_cast<size_t>(y) * pitch;
        const uint32_t* bottom = y + 1 < height ? top + pitch : black.data();
        int x = 0;
        for (; x + 8 <= width; x += 8) convertEight(top, bottom, p, static_cast<size_t>(by), x);
        for (int bx = x / 2; bx < evenSide(width) / 2; ++bx) convertBlock(pixels, width, height, pitch, p, bx, by);
    }
}
