// A texture's level 0 filtered at one fixed sub-texel offset, for bilinear spans that show the
// texture at its own size: one texel per pixel and the same fraction at every pixel, as a
// full-screen picture of the screen's size has. Such a span reads each filtered texel
// directly instead of mixing four texels per pixel every frame.
#pragma once

#include <cstdint>
#include <vector>

namespace display {

struct TextureView;

class ShiftedTexels {
public:
    // The texels of level 0 (`generation` tells when they change) and the texture's size.
    void prepare(uint64_t generation, int width, int height);

    // The filtered texels whose top-left texel lies in raw row y0 (-1 .. height - 1, before
    // addressing) at fractions fx, fy (0..255): entry x0 + 1 holds the bilinear filter of the
    // texel at raw column x0 (-1 .. width - 1) and its neighbours, the same value bit for bit
    // as the quad filter gives. Rows are filtered when first asked for and kept until the
    // texels or the fractions change. Null when the texture is too wide.
    const uint32_t* row(const TextureView& t, int y0, int fx, int fy);

private:
    void filterRow(const TextureView& t, int y0, uint32_t* out) const;

    uint64_t generation_ = 0;
    int width_ = 0, height_ = 0;
    int fx_ = -1, fy_ = -1;
    uint32_t stamp_ = 1;                 // rows filtered with the present texels and fractions
    std::vector<uint32_t> rowStamps_;    // per row: the stamp it was filtered under
    std::vector<uint32_t> texels_;       // (width + 1) x (height + 1)
};

}  // namespace display
