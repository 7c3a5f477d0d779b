// A texture's level 0 filtered at one fixed sub-texel offset, for bilinear spans that show the
// texture at its own size: one texel per pixel and the same fraction at every pixel, as a
// full-screen picture of the screen's size has. Such a span reads each filtered texel
// directly instead of mixing four texels per pixel every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace display {

struct TextureView;

class ShiftedTexels {
public:
    // The texels of level 0 (`generation` tells when they change) and the texture's size.
    void prepare(uint64_t generation, int width, int height);
    uint64_t preparedFor() const { return generation_; }

    // The filtered texels whose top-left texel lies in raw row y0 (-1 .. height - 1, before
    // addressing) at fractions fx, fy (0..255): entry x0 + 1 holds the bilinear filter of the
    // texel at raw column x0 (-1 .. width - 1) and its neighbours, the same value bit for bit
    // as the quad filter gives. Rows are filtered when first asked for and kept until the
    // texels, the fractions or the addressing change. Null when the texture is too wide.
    const uint32_t* row(const TextureView& t, int y0, int fx, int fy);

    // Works `count` filtered texels into as many derived values (a multiple of four).
    using Derive = void (*)(const uint32_t* texels, uint32_t* out, int count, const void* context);

    // The filtered row `row` gives, each entry passed through `derive` (the span loops: each
    // texel's share of an additive blend under one draw's states). `key` names what `derive`
    // works out: rows are derived when first asked for and kept until the key, the texels or
    // the fractions change. Null when row() is.
    const uint32_t* derivedRow(const TextureView& t, int y0, int fx, int fy, uint64_t key, Derive derive, const void* context);

private:
    void filterRow(const TextureView& t, int y0, uint32_t* out) const;
    std::size_t stride() const;

    uint64_t generation_ = 0;
    int width_ = 0, height_ = 0;
    int fx_ = -1, fy_ = -1;
    int addressing_ = -1;                // clamped in u (1) and in v (2)
    uint32_t stamp_ = 1;                 // rows filtered with the present texels and fractions
    std::vector<uint32_t> rowStamps_;    // per row: the stamp it was filtered under
    std::vector<uint32_t> texels_;       // (width + 1) x (height + 1)
    // Derived rows, laid out as the filtered ones; per row the stamp and key they were
    // derived under.
    std::vector<uint32_t> derived_;
    std::vector<uint32_t> derivedStamps_;
    std::vector<uint64_t> derivedKeys_;
};

}  // namespace display
