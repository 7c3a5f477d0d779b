// The integer lanes the span loops shade with against the rules one pixel follows, over every
// input: the rounding of a division by 255 and the source-alpha blend.
#include <gtest/gtest.h>

#include <emmintrin.h>

#include <cstdint>

#include "platform/display/raster_rules.h"
#include "platform/display/span_lanes.h"

using namespace display;

namespace {

// The lanes of four pixels, widened from words (this file is built for the baseline lanes).
Lanes lanesOfWords(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // _mm_set_epi32 takes the highest lane first, so the reversed order puts a in the lowest lane
    // and a later store writes the pixels back in the order they were passed.
    return widen(_mm_set_epi32(static_cast<int>(d), static_cast<int>(c), static_cast<int>(b), static_cast<int>(a)));
}

TEST(LaneRules, DivisionBy255RoundsAsTheRulesDoForEveryProductOfTwoChannels) {
    int differing = 0;
    // The largest product is 255 * 255 = 65025, and the last step starts at 65024. That group
    // holds 65024 and 65025, and its other six places are filled with 0.
    for (int t = 0; t <= 255 * 255; t += 8) {
        alignas(16) uint16_t in[8], got[8];
        for (int i = 0; i < 8; ++i) in[i] = static_cast<uint16_t>(t + i <= 255 * 255 ? t + i : 0);
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(in));
        // The same eight words go into both arguments, and the comparison below reads lo alone.
        const Lanes quotient = divideBy255(lanesOf(v, v));
        _mm_store_si128(reinterpret_cast<__m128i*>(got), quotient.lo);
        for (int i = 0; i < 8; ++i)
            if (got[i] != rules::divideBy255(in[i]) && differing++ < 3) ADD_FAILURE() << in[i] << " / 255 gives " << got[i];
    }
    EXPECT_EQ(differing, 0);
}

TEST(LaneRules, SourceAlphaBlendMatchesTheRulesForEveryColourAlphaAndTarget) {
    int differing = 0;
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            for (int d = 0; d < 256; d += 4) {
                uint32_t source[4], target[4];
                for (int i = 0; i < 4; ++i) {
                    // The channels are a, c, 255 - c and 7, so red and green run in opposite
                    // directions and a mix-up of channels would show.
                    source[i] = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(c) << 16 | static_cast<uint32_t>(255 - c) << 8 | 7u;
                    // The multiplication copies d + i into all four bytes. With d in steps of 4
                    // and i from 0 to 3, the target takes each value from 0 to 255.
                    target[i] = static_cast<uint32_t>(d + i) * 0x01010101u;
                }
                alignas(16) uint32_t out[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(out),
                                narrow(blendAlphaInvAlpha(lanesOfWords(source[0], source[1], source[2], source[3]),
                                                          lanesOfWords(target[0], target[1], target[2], target[3]))));
                for (int i = 0; i < 4; ++i) {
                    const rules::Channels s = rules::channelsOf(source[i]), t = rules::channelsOf(target[i]);
                    rules::Channels want;
                    // Both products are summed before the one division, so rounding happens once.
                    // The sum never exceeds 255 * 255: s = 255, t = 0 and a = 128 give 32640 / 255
                    // = 128. Alpha is blended by the same factors as the colours.
                    for (int k = 0; k < 4; ++k) want.c[k] = rules::divideBy255(s.c[k] * a + t.c[k] * (255 - a));
                    if (out[i] != rules::packed(want) && differing++ < 3)
                        ADD_FAILURE() << std::hex << source[i] << " over " << target[i] << " gives " << out[i];
                }
            }
    EXPECT_EQ(differing, 0);
}

}  // namespace
