// The drawing pool, and how many threads draw.
#include "platform/display/draw_workers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>
#include <sched.h>

#include "platform/display/device.h"

namespace display {

namespace {

constexpr int kMostThreads = 256;
constexpr int kSpins = 4000;

// The processors this process may run on: fewer than the machine has under taskset or in a
// container limited to some of them.
int processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(count, 1, kMostThreads);
}

// SHOWREEL_THREADS as a count, or 0 when it is unset or names no count (with a warning).
int threadsFromEnvironment() {
    const char* word = std::getenv("SHOWREEL_THREADS");
    if (!word || !*word) return 0;
    int count = 0;
    const char* end = word + std::strlen(word);
    const auto [ptr, error] = std::from_chars(word, end, count);
    if (error == std::errc() && ptr == end && count >= 1 && count <= kMostThreads) return count;
    std::fprintf(stderr,
                 "showreel: SHOWREEL_THREADS=%s is not a whole number from 1 to %d; drawing with one thread per processor\n",
                 word, kMostThreads);
    return 0;
}

}  // namespace

int resolveThreadCount(int requested) {
    if (requested >= 1) return std::min(requested, kMostThreads);
    const int fromEnvironment = threadsFromEnvironment();
    return fromEnvironment > 0 ? fromEnvironment : processorCount();
}

DrawWorkers::DrawWorkers(int threads, Work work) : work_(std::move(work)) {
    // Looking for work costs a processor only where each thread has one of its own.
    spin_ = threads <= processorCount();
    for (int i = 1; i < threads; ++i) pool_.emplace_back([this, i] { serve(i); });
}

DrawWorkers::~DrawWorkers() {
    stopping_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
    }
    wake_.notify_all();
    for (std::thread& t : pool_) t.join();
}

void DrawWorkers::wake() {
    calls_.fetch_add(1);  // seq_cst: a thread that is about to sleep sees it, or is seen sleeping
    if (sleeping_.load() == 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
    }
    wake_.notify_all();
}

void DrawWorkers::serve(int thread) {
    while (!stopping_.load(std::memory_order_relaxed)) {
        // What wake() said before this look: a later call means there may be more.
        const uint64_t seen = calls_.load();
        if (work_(thread)) continue;
        idle_.fetch_add(1, std::memory_order_relaxed);
        // A frame's next work often comes soon: look for it a while (about a tenth of a
        // millisecond) before sleeping, which takes far longer to wake from.
        for (int i = 0; spin_ && i < kSpins && calls_.load(std::memory_order_relaxed) == seen; ++i) _mm_pause();
        if (calls_.load() == seen) {
            std::unique_lock<std::mutex> lock(mutex_);
            sleeping_.fetch_add(1);
            wake_.wait(lock, [&] { return stopping_.load() || calls_.load() != seen; });
            sleeping_.fetch_sub(1);
        }
        idle_.fetch_sub(1, std::memory_order_relaxed);
    }
}

}  // namespace display
