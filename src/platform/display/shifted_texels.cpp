#include "platform/display/shifted_texels.h"

#include <algorithm>

#include "platform/display/texel_quads.h"

namespace display {

namespace {

// Room past the last entry of a row, so that a row is filtered in whole quads.
constexpr int kRowSlack = 4;

MixedColumns& scratchColumns() {
    static thread_local MixedColumns columns;
    return columns;
}

}  // namespace

void ShiftedTexels::prepare(uint64_t generation, int width, int height) {
    if (generation == generation_ && width == width_ && height == height_) return;
    generation_ = generation;
    width_ = width;
    height_ = height;
    texels_.clear();
    derived_.clear();
    rowStamps_.assign(static_cast<size_t>(height) + 1, 0);
    derivedStamps_.assign(static_cast<size_t>(height) + 1, 0);
    derivedKeys_.assign(static_cast<size_t>(height) + 1, 0);
    ++stamp_;
}

size_t ShiftedTexels::stride() const { return static_cast<size_t>(width_) + 1 + kRowSlack; }

const uint32_t* ShiftedTexels::row(const TextureView& t, int y0, int fx, int fy) {
    // A row of mixed columns holds every column the filter reads, one spare each side.
    if (width_ + 2 * kRowSlack > MixedColumns::kMost || y0 < -1 || y0 >= height_) return nullptr;
    if (texels_.empty()) texels_.resize(stride() * (static_cast<size_t>(height_) + 1));
    // Rows filtered under other fractions or other addressing (which decides the texels past
    // each edge) are stale.
    const int addressing = (t.clampU ? 1 : 0) | (t.clampV ? 2 : 0);
    if (fx != fx_ || fy != fy_ || addressing != addressing_) {
        fx_ = fx;
        fy_ = fy;
        addressing_ = addressing;
        if (++stamp_ == 0) {
            std::fill(rowStamps_.begin(), rowStamps_.end(), 0);
            std::fill(derivedStamps_.begin(), derivedStamps_.end(), 0);
            stamp_ = 1;
        }
    }
    uint32_t* out = texels_.data() + static_cast<size_t>(y0 + 1) * stride();
    uint32_t& rowStamp = rowStamps_[static_cast<size_t>(y0 + 1)];
    if (rowStamp != stamp_) {
        filterRow(t, y0, out);
        rowStamp = stamp_;
    }
    return out;
}

const uint32_t* ShiftedTexels::derivedRow(const TextureView& t, int y0, int fx, int fy, uint64_t key, Derive derive,
                                          const void* context) {
    const uint32_t* texels = row(t, y0, fx, fy);
    if (!texels) return nullptr;
    if (derived_.empty()) derived_.resize(texels_.size());
    const size_t r = static_cast<size_t>(y0 + 1);
    uint32_t* out = derived_.data() + r * stride();
    if (derivedStamps_[r] != stamp_ || derivedKeys_[r] != key) {
        // Every entry filterRow writes: whole quads over the row's width + 1 entries.
        derive(texels, out, (width_ + 1 + 3) & ~3, context);
        derivedStamps_[r] = stamp_;
        derivedKeys_[r] = key;
    }
    return out;
}

// The row through the same mixing the span loop does for a row of constant t: columns mixed
// down first, then each pair across.
void ShiftedTexels::filterRow(const TextureView& t, int y0, uint32_t* out) const {
    MixedColumns& columns = scratchColumns();
    const BilinearRow rows = bilinearRow(t, y0 * 256 + fy_ + 128);
    const int entries = width_ + 1;  // raw columns -1 .. width - 1
    mixColumns(t, rows, -1, entries + kRowSlack + 1, columns);
    const __m128i steps = _mm_set_epi32(768, 512, 256, 0);
    for (int i = 0; i < entries; i += 4) {
        const __m128i fs = _mm_add_epi32(_mm_set1_epi32((i - 1) * 256 + 128 + fx_), steps);
        const Quad16 q = bilinearQuadMixed(columns, fs);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(q.lo, q.hi));
    }
}

}  // namespace display
