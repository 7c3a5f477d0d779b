#include "platform/display/kept_shares.h"

#include <cstddef>

namespace display {

void KeptShares::grow(int rows) {
    if (!holds(rows)) rows_.resize(static_cast<size_t>(rows));
}

const uint32_t* KeptShares::find(int y, const KeptShareKey& key) {
    Row& row = rows_[static_cast<size_t>(y)];
    for (int i = 0; i < kWays; ++i) {
        Entry& e = row.entries[i];
        if (!(e.key == key)) continue;  // an empty entry matches no span: spans have lanes
        e.found = true;
        row.last = i;
        return e.shares.data();
    }
    return nullptr;
}

uint32_t* KeptShares::keep(int y, const KeptShareKey& key) {
    Row& row = rows_[static_cast<size_t>(y)];
    // An entry never found again (empty ones never were) comes first; of two alike, the older.
    int chosen = -1;
    for (int step = 1; step <= kWays && chosen < 0; ++step) {
        const int i = (row.last + step) % kWays;
        if (!row.entries[i].found) chosen = i;
    }
    if (chosen < 0) chosen = (row.last + 1) % kWays;
    Entry& e = row.entries[chosen];
    e.key = key;
    e.found = false;
    e.shares.resize(static_cast<size_t>(key.lanes));
    row.last = chosen;
    return e.shares.data();
}

}  // namespace display
