// Texture sampling of level 0: point or linear filter, WRAP or CLAMP per axis, with s and t
// rounded to 1/256 texel so coordinates on a texel boundary resolve the same way every time.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/display/raster_state.h"

namespace display {

// s = u x size in 1/256 texel units, rounded to nearest, limited so that it fits an int.
inline int fixedTexelCoord(float u, int size) {
    float s = u * static_cast<float>(size) * 256.0f;
    s = std::fmin(std::fmax(s, -1.0e9f), 1.0e9f);
    return static_cast<int>(std::floor(s + 0.5f));
}

inline int addressTexel(int k, int size, bool clamp) {
    if (clamp) return k < 0 ? 0 : (k >= size ? size - 1 : k);
    int m = k % size;
    return m < 0 ? m + size : m;
}

// Mixes two ARGB words with weight w (0..256) on the second.
inline uint32_t lerpArgb(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w)) & 0xFF00FF00u;
    return rb | ag;
}

inline uint32_t sampleTexture(const TextureView& t, float u, float v) {
    const int s = fixedTexelCoord(u, t.width);
    const int r = fixedTexelCoord(v, t.height);
    if (!t.linear) {
        const int x = addressTexel(s >> 8, t.width, t.clampU);
        const int y = addressTexel(r >> 8, t.height, t.clampV);
        return t.texels[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)];
    }
    const int sx = s - 128, sy = r - 128;
    const int x0 = sx >> 8, y0 = sy >> 8;
    const uint32_t fx = static_cast<uint32_t>(sx & 255), fy = static_cast<uint32_t>(sy & 255);
    const int xa = addressTexel(x0, t.width, t.clampU), xb = addressTexel(x0 + 1, t.width, t.clampU);
    const int ya = addressTexel(y0, t.height, t.clampV), yb = addressTexel(y0 + 1, t.height, t.clampV);
    const uint32_t* rowA = t.texels + static_cast<size_t>(ya) * static_cast<size_t>(t.width);
    const uint32_t* rowB = t.texels + static_cast<size_t>(yb) * static_cast<size_t>(t.width);
    // Down each column first, then across, truncating after each step.
    const uint32_t left = lerpArgb(rowA[xa], rowB[xa], fy);
    const uint32_t right = lerpArgb(rowA[xb], rowB[xb], fy);
    return lerpArgb(left, right, fx);
}

}  // namespace display
