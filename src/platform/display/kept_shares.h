// Additive pictures drawn larger or smaller than their texture: each span's shares of the
// blend (additive_shares.h) kept from one frame to the next, so that a picture that stays
// where it is adds what it added before instead of filtering its texels again.
//
// Shares are kept by the target row they were drawn on, a few to a row, so the memory stays
// within a few targets' worth whatever is drawn. Only the thread drawing a target row ever
// touches that row's entries: bands never share a row, and one batch is drawn at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace display {

// Everything a span's shares depend on.
struct KeptShareKey {
    // The bits of `flags`.
    static constexpr uint32_t kClampU = 1, kClampV = 2, kSkipClear = 4;

    uint64_t generation = 0;  // the texels' (never reused, by any texture)
    uint64_t states = 0;      // the draw's colour, stage sources, blend and write mask
    uint32_t s = 0, sStep = 0;  // the span's s plane, as the bits of its floats
    int32_t t = 0;            // the span's t, in 1/256 texel units
    int32_t lanes = 0;        // shares kept: the span's quads, four to a quad (0 in an empty entry)
    uint32_t flags = 0;       // addressing, and whether clear texels write nothing
    bool operator==(const KeptShareKey&) const = default;
};

class KeptShares {
public:
    static constexpr int kWays = 2;

    // Whether target rows 0 .. rows - 1 have room; grow() gives it, while no draw is in flight.
    bool holds(int rows) const { return rows <= static_cast<int>(rows_.size()); }
    void grow(int rows);

    // The shares kept for `key` on target row y, or null.
    const uint32_t* find(int y, const KeptShareKey& key);
    // Room for the `key.lanes` shares of `key` on target row y, taken from an entry that was
    // never found again if there is one, else from the one found least recently.
    uint32_t* keep(int y, const KeptShareKey& key);

private:
    struct Entry {
        KeptShareKey key;
        std::vector<uint32_t> shares;
        bool found = false;  // found again since it was kept
    };
    struct Row {
        Entry entries[kWays];
        int last = 0;  // the entry kept or found last
    };
    std::vector<Row> rows_;
};

}  // namespace display
