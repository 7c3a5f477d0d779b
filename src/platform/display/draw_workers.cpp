// The drawing pool, and how many threads draw.
#include "platform/display/draw_workers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

#include "platform/display/device.h"

namespace display {

namespace {

constexpr int kMostThreads = 256;
constexpr int kSpins = 4000;

int processorCount() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(std::min<unsigned>(count, kMostThreads));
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

DrawWorkers::DrawWorkers(int threads) {
    // Looking for work costs a processor only where each thread has one of its own.
    spin_ = threads <= static_cast<int>(std::thread::hardware_concurrency());
    for (int i = 1; i < threads; ++i) pool_.emplace_back([this, i] { serve(i); });
}

DrawWorkers::~DrawWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : pool_) t.join();
}

void DrawWorkers::start(int tasks, Task task) {
    join();
    if (tasks <= 0) return;
    task_ = std::move(task);
    tasks_ = tasks;
    next_.store(0, std::memory_order_relaxed);
    unfinished_.store(tasks, std::memory_order_relaxed);
    started_ = true;
    if (pool_.empty()) return;  // join() does them
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = static_cast<int>(pool_.size());
        ++job_;
    }
    wake_.notify_all();
}

void DrawWorkers::join() {
    if (!started_) return;
    work(0);
    if (!pool_.empty()) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
    }
    started_ = false;
    task_ = nullptr;
}

void DrawWorkers::work(int thread) {
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < tasks_; i = next_.fetch_add(1, std::memory_order_relaxed)) {
        task_(i, thread);
        unfinished_.fetch_sub(1, std::memory_order_release);
    }
}

void DrawWorkers::serve(int thread) {
    uint64_t seen = 0;
    for (;;) {
        // A frame's next job often comes soon after the last: look for it a while (about a
        // tenth of a millisecond) before sleeping, which takes far longer to wake from.
        for (int i = 0; spin_ && i < kSpins && job_.load(std::memory_order_acquire) == seen; ++i) _mm_pause();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || job_ != seen; });
            if (stopping_) return;
            seen = job_;
        }
        work(thread);
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            last = --busy_ == 0;
        }
        if (last) done_.notify_one();
    }
}

}  // namespace display
